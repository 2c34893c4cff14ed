#pragma once
// Helpers of the tests (and benchmarks) over the real ENet back end: the factory installed for
// a test (127.0.0.1, short timeouts), the port a host listens on, and a pump
// that delivers queued packages until a condition holds.

#include <chrono>
#include <functional>
#include <initializer_list>
#include <thread>

#include "Source/net/netIoInterface.h"
#include "platform/dplay8/enet_factory.h"

namespace nettest {

inline dplay8::EnetSettings loopbackSettings()
{
    dplay8::EnetSettings settings;
    settings.bindHost = "127.0.0.1";
    settings.peerTimeoutMs = 1000;
    settings.handshakeTimeoutMs = 1000;
    settings.enumRetryMs = 100;
    return settings;
}

// Installs the ENet back end as the layer's factory for its lifetime and
// remembers the last server it made (owned by whoever asked for it).
class LoopbackFactory : public dplay8::Factory {
public:
    explicit LoopbackFactory(dplay8::EnetSettings settings = loopbackSettings()) : real_(std::move(settings))
    {
        dplay8::setFactory(this);
    }
    ~LoopbackFactory() override { dplay8::setFactory(nullptr); }
    std::unique_ptr<dplay8::Server> createServer(dplay8::HRESULT& result) override
    {
        auto server = real_.createServer(result);
        lastServer = server.get();
        return server;
    }
    std::unique_ptr<dplay8::Client> createClient(dplay8::HRESULT& result) override
    {
        return real_.createClient(result);
    }
    // The port the last server hosts on; 0 when it hosts nothing.
    uint32_t hostedPort() const
    {
        dplay8::Address address;
        uint32_t port = 0;
        if (lastServer && lastServer->GetLocalHostAddresses(address, 0) == dplay8::DPN_OK) {
            address.GetComponent("port", port);
        }
        return port;
    }

    dplay8::Server* lastServer = nullptr;

private:
    dplay8::EnetFactory real_;
};

// Delivers the queues of `interfaces` until `done` holds; false after
// `seconds` without it.
inline bool pumpUntil(std::initializer_list<net::netIoInterface*> interfaces, const std::function<bool()>& done,
                      double seconds = 10.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        for (net::netIoInterface* io : interfaces) io->processAll();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace nettest
