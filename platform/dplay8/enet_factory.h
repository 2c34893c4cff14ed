#pragma once
// The real back end of the DirectPlay stand-in: sessions over ENet (one
// reliable ordered channel, a password proof made with libsodium) and host
// enumeration by a small UDP query answered on the session's own port.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dplay8/dplay8.h"

namespace dplay8 {

struct EnetSettings {
    // Interface the host listens on; empty: every interface.
    std::string bindHost;
    // A peer that acknowledges nothing for this long is lost; time in which
    // this program did not run (stopped, suspended) does not count.
    uint32_t peerTimeoutMs = 10000;
    // A connection whose handshake has not finished by then is dropped (on
    // the host) or fails (on the client).
    uint32_t handshakeTimeoutMs = 5000;
    // Default time between two enumeration queries.
    uint32_t enumRetryMs = 1000;
};

class EnetFactory : public Factory {
public:
    explicit EnetFactory(EnetSettings settings = {});
    // Waits for the goodbyes of the servers and clients closed before (a
    // second at most), so a program that ends with its factory has said them.
    ~EnetFactory() override;
    // Servers and clients are made with a running service thread; null with
    // E_FAIL when ENet or libsodium cannot start.
    std::unique_ptr<Server> createServer(HRESULT& result) override;
    std::unique_ptr<Client> createClient(HRESULT& result) override;

private:
    EnetSettings settings_;
};

// Where an enumeration without a host address goes: CORVANE_ENUM_TARGET
// ("address" or "address:port") when set, else the local network's broadcast
// address on the session port. False (and E_FAIL-worthy) when the variable
// names no usable address; `broadcast` tells the caller to allow broadcasts.
bool enumTarget(std::string& host, uint16_t& port, bool& broadcast);

}  // namespace dplay8
