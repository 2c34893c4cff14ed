#pragma once
// The server side of a session: owns the transport's server object and its
// device address, hosts, sends to one player or all, manages player groups
// and turns every server event into a package on the queue.

#include <cstdint>
#include <memory>
#include <string>

#include "Source/net/netTransport.h"
#include "platform/dplay8/dplay8.h"

namespace net {

class netHost : public netTransport {
public:
    netHost();
    ~netHost() override;

    // Releases any objects, then makes the server (with the message handler)
    // and the TCP/IP device address, with the net system's port when it is
    // not 0. Answers the first failure (E_NOTIMPL when TCP/IP cannot be set).
    dplay8::HRESULT init();
    // Hosts the session with the net system's name, players, GUID and
    // password. False without a server or when the session cannot start.
    bool host();
    // The transport's answer to the last host(); DPN_OK before any.
    dplay8::HRESULT lastHostResult() const { return lastHostResult_; }
    // The port the hosted session listens on; 0 when unknown or not hosting.
    uint32_t hostedPort() const;
    // Closes and forgets the server and the device; init must run again.
    void close();

    void send(netPackage& package, uint32_t* asyncHandle, uint32_t context) override;
    // Synchronous without `asyncHandle`; otherwise a netSendComplete
    // addressed to `context` reports the end. Player 0 is every player.
    void sendTo(uint32_t playerId, netPackage& package, uint32_t* asyncHandle, uint32_t context) override;
    void cancelAll() override;
    void cancel(uint32_t asyncHandle) override;
    // One-way time to the player in seconds; 0 when unknown.
    float latencyTo(uint32_t playerId) override;

    // Group calls are synchronous: their event is queued before they return.
    // createGroup's netCreateGroup carries `groupContext` as its target id.
    dplay8::HRESULT createGroup(const std::string& name, uint32_t groupContext);
    dplay8::HRESULT destroyGroup(uint32_t groupId);
    dplay8::HRESULT addPlayerToGroup(uint32_t groupId, uint32_t playerId);
    dplay8::HRESULT removePlayerFromGroup(uint32_t groupId, uint32_t playerId);

private:
    dplay8::HRESULT onEnumHostsQuery(netMessage& message);
    dplay8::HRESULT onCreatePlayer(netMessage& message);
    dplay8::HRESULT onDestroyPlayer(netMessage& message);
    dplay8::HRESULT onIndicateConnect(netMessage& message);
    dplay8::HRESULT onIndicatedConnectAborted(netMessage& message);
    dplay8::HRESULT onReturnBuffer(netMessage& message);
    dplay8::HRESULT onClientInfo(netMessage& message);
    dplay8::HRESULT onCreateGroup(netMessage& message);
    dplay8::HRESULT onDestroyGroup(netMessage& message);
    dplay8::HRESULT onAddPlayerToGroup(netMessage& message);
    dplay8::HRESULT onRemovePlayerFromGroup(netMessage& message);
    template <class Event>
    dplay8::HRESULT queueGroupEvent(const dplay8::DPNMSG_GROUP& m);
    template <class Event>
    dplay8::HRESULT queueMemberEvent(const dplay8::DPNMSG_GROUP_MEMBER& m);

    std::unique_ptr<dplay8::Server> server_;
    std::unique_ptr<dplay8::Address> device_;
    dplay8::HRESULT lastHostResult_ = dplay8::DPN_OK;
};

}  // namespace net
