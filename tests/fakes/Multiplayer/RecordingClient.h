#pragma once

#include <cstdint>

#include "Source/net/netClient.h"
#include "tests/fakes/support/CallLog.h"

// The session client the fake connection manager hands out: it opens no
// transport and records every registration, send and direct delivery in the
// given log (not owned). Registered handlers stay real, so a package handed to
// deliver still reaches them.
class RecordingClient : public net::netClient {
public:
    explicit RecordingClient(CallLog& log) : log_(log) {}

    // Records "send" (type id, target id, asynchronous, context).
    void send(net::netPackage& package, std::uint32_t* asyncHandle, std::uint32_t context) override;
    // Records "sendTo" (player id, type id, target id, asynchronous, context).
    void sendTo(std::uint32_t playerId, net::netPackage& package, std::uint32_t* asyncHandle,
                std::uint32_t context) override;
    // Records "deliver" (type id, target id), then hands the package to its handlers.
    void deliver(net::netPackage& package) override;

protected:
    // Records "addHandler" (type id, target id, owner).
    void handlerAdded(std::uint32_t typeId, std::uint32_t targetId, const void* owner) override;

private:
    CallLog& log_;
};
