#pragma once
// The client side of a session: owns the transport's client object, the
// local device address and the host address; searches for hosts, connects,
// sends to the server and turns the client events into packages.

#include <cstdint>
#include <memory>
#include <string>

#include "Source/net/netTransport.h"
#include "platform/dplay8/dplay8.h"

namespace net {

class netEnumHostResponse;

class netClient : public netTransport {
public:
    netClient();
    ~netClient() override;

    // Closes any existing objects first, then makes the client (with the
    // message handler), the device and the host address. Answers the first
    // failure and then leaves no object behind.
    dplay8::HRESULT create();
    // Starts a host search; each answer arrives as a netEnumHostResponse
    // whose target id is `context`. Without `asyncHandle` it is synchronous
    // and an endless count becomes the default. False without a client.
    bool findServers(uint32_t context, uint32_t* asyncHandle, uint32_t count, netPackage* package);
    // Connects to `address` at the net system's port. True when the
    // transport accepted the call (a synchronous connect has then
    // succeeded); an asynchronous one ends with a netConnectionComplete
    // whose target id is `context`.
    bool connect(const std::string& address, uint32_t context, uint32_t* asyncHandle, netPackage* package);
    // The same with a search result's address and port.
    bool connect(const netEnumHostResponse& host, uint32_t context, uint32_t* asyncHandle, netPackage* package);
    void close();

    void send(netPackage& package, uint32_t* asyncHandle, uint32_t context) override;
    // A client only reaches its server: the player id is ignored.
    void sendTo(uint32_t playerId, netPackage& package, uint32_t* asyncHandle, uint32_t context) override;
    void cancelAll() override;
    void cancel(uint32_t asyncHandle) override;
    // One-way time to the server in seconds; 0 when unknown.
    float latency() override;

private:
    bool connectTo(const std::string& host, uint32_t port, uint32_t context, uint32_t* asyncHandle,
                   netPackage* package);

    dplay8::HRESULT onEnumHostsResponse(netMessage& message);
    dplay8::HRESULT onConnectComplete(netMessage& message);
    dplay8::HRESULT onTerminateSession(netMessage& message);

    std::unique_ptr<dplay8::Client> client_;
    std::unique_ptr<dplay8::Address> device_;
    std::unique_ptr<dplay8::Address> hostAddress_;
};

}  // namespace net
