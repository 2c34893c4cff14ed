#include "Source/net/netHost.h"

#include <cstring>

#include "Source/net/netEvents.h"
#include "Source/net/netPassword.h"
#include "Source/net/netSystem.h"

namespace net {

namespace {

// Lengths of the texts handed to the transport, terminator included.
constexpr size_t kSessionNameUnits = 499 - 1;
constexpr size_t kGroupNameUnits = 511;

dplay8::GUID guidOf(const netSystem& system)
{
    dplay8::GUID guid;
    std::memcpy(guid.bytes, system.applicationGuid.data(), 16);
    return guid;
}

}  // namespace

netHost::netHost()
{
    name_ = "netHost";
    messageTable_.registerCallback(dplay8::DPN_MSGID_ENUM_HOSTS_QUERY, this, &netHost::onEnumHostsQuery);
    messageTable_.registerCallback(dplay8::DPN_MSGID_CREATE_PLAYER, this, &netHost::onCreatePlayer);
    messageTable_.registerCallback(dplay8::DPN_MSGID_DESTROY_PLAYER, this, &netHost::onDestroyPlayer);
    messageTable_.registerCallback(dplay8::DPN_MSGID_INDICATE_CONNECT, this, &netHost::onIndicateConnect);
    messageTable_.registerCallback(dplay8::DPN_MSGID_INDICATED_CONNECT_ABORTED, this,
                                   &netHost::onIndicatedConnectAborted);
    messageTable_.registerCallback(dplay8::DPN_MSGID_RETURN_BUFFER, this, &netHost::onReturnBuffer);
    messageTable_.registerCallback(dplay8::DPN_MSGID_CLIENT_INFO, this, &netHost::onClientInfo);
    messageTable_.registerCallback(dplay8::DPN_MSGID_CREATE_GROUP, this, &netHost::onCreateGroup);
    messageTable_.registerCallback(dplay8::DPN_MSGID_DESTROY_GROUP, this, &netHost::onDestroyGroup);
    messageTable_.registerCallback(dplay8::DPN_MSGID_ADD_PLAYER_TO_GROUP, this, &netHost::onAddPlayerToGroup);
    messageTable_.registerCallback(dplay8::DPN_MSGID_REMOVE_PLAYER_FROM_GROUP, this, &netHost::onRemovePlayerFromGroup);
}

netHost::~netHost() { close(); }

dplay8::HRESULT netHost::init()
{
    close();
    dplay8::Factory* factory = dplay8::factory();
    if (!factory) return dplay8::E_NOTIMPL;
    dplay8::HRESULT result = dplay8::DPN_OK;
    server_ = factory->createServer(result);
    if (!server_) return result ? result : dplay8::E_FAIL;
    result = server_->Initialize(&messageTable_, &netMessageHandler, 0);
    if (result != dplay8::DPN_OK) {
        server_.reset();
        return result;
    }
    device_ = factory->createAddress(result);
    if (!device_) {
        close();
        return result ? result : dplay8::E_FAIL;
    }
    if (device_->SetSP(dplay8::CLSID_DP8SP_TCPIP) != dplay8::DPN_OK) {
        close();
        return dplay8::E_NOTIMPL;
    }
    const netSystem* system = netSystem::instance();
    if (system && system->port != 0) {
        result = device_->AddComponent("port", system->port);
        if (result != dplay8::DPN_OK) return result;
    }
    return dplay8::DPN_OK;
}

bool netHost::host()
{
    const netSystem* system = netSystem::instance();
    if (!server_ || !device_ || !system) {
        lastHostResult_ = dplay8::E_FAIL;
        return false;
    }
    dplay8::DPN_APPLICATION_DESC description;
    description.dwFlags = dplay8::DPNSESSION_CLIENT_SERVER;
    description.guidApplication = guidOf(*system);
    description.dwMaxPlayers = system->maxPlayers;
    description.sessionName = dplay8::widen(system->hostName(), kSessionNameUnits);
    if (!system->password.empty()) {
        description.dwFlags |= dplay8::DPNSESSION_REQUIREPASSWORD;
        description.password = dplay8::widen(system->password, kPasswordUnits);
    }
    // A session that cannot start (its port is taken, say) is reported.
    lastHostResult_ = server_->Host(description, *device_);
    return lastHostResult_ == dplay8::DPN_OK;
}

uint32_t netHost::hostedPort() const
{
    if (!server_) return 0;
    dplay8::Address address;
    uint32_t port = 0;
    if (server_->GetLocalHostAddresses(address, 0) != dplay8::DPN_OK) return 0;
    return address.GetComponent("port", port) ? port : 0;
}

void netHost::close()
{
    if (server_) server_->Close(0);
    server_.reset();
    device_.reset();
}

void netHost::send(netPackage& package, uint32_t* asyncHandle, uint32_t context)
{
    sendTo(dplay8::DPNID_ALL_PLAYERS_GROUP, package, asyncHandle, context);
}

void netHost::sendTo(uint32_t playerId, netPackage& package, uint32_t* asyncHandle, uint32_t context)
{
    if (!server_) return;
    uint32_t flags = package.sendFlags;
    if (!asyncHandle) flags |= dplay8::DPNSEND_SYNC;
    netBuffer spare;
    const netBuffer& message = writeOutgoing(package, spare);
    countSent(message.size());
    server_->SendTo(playerId, message.data(), message.size(), 0, context, asyncHandle, flags);
}

void netHost::cancelAll()
{
    if (server_) server_->CancelAsyncOperation(0, dplay8::DPNCANCEL_ALL_OPERATIONS);
}

void netHost::cancel(uint32_t asyncHandle)
{
    if (server_) server_->CancelAsyncOperation(asyncHandle, 0);
}

float netHost::latencyTo(uint32_t playerId)
{
    if (!server_) return 0.0f;
    dplay8::DPN_CONNECTION_INFO info;
    if (server_->GetConnectionInfo(playerId, info, 0) != dplay8::DPN_OK) return 0.0f;
    return static_cast<float>(info.dwRoundTripLatencyMS * 0.5 * 0.001);
}

dplay8::HRESULT netHost::createGroup(const std::string& name, uint32_t groupContext)
{
    if (!server_) return dplay8::DPNERR_NOCONNECTION;
    return server_->CreateGroup(dplay8::widen(name, kGroupNameUnits), groupContext, nullptr,
                                dplay8::DPNCREATEGROUP_SYNC);
}

dplay8::HRESULT netHost::destroyGroup(uint32_t groupId)
{
    if (!server_) return dplay8::DPNERR_NOCONNECTION;
    return server_->DestroyGroup(groupId, 0, nullptr, dplay8::DPNDESTROYGROUP_SYNC);
}

dplay8::HRESULT netHost::addPlayerToGroup(uint32_t groupId, uint32_t playerId)
{
    if (!server_) return dplay8::DPNERR_NOCONNECTION;
    return server_->AddPlayerToGroup(groupId, playerId, 0, nullptr, dplay8::DPNADDPLAYERTOGROUP_SYNC);
}

dplay8::HRESULT netHost::removePlayerFromGroup(uint32_t groupId, uint32_t playerId)
{
    if (!server_) return dplay8::DPNERR_NOCONNECTION;
    return server_->RemovePlayerFromGroup(groupId, playerId, 0, nullptr, dplay8::DPNREMOVEPLAYERFROMGROUP_SYNC);
}

dplay8::HRESULT netHost::onEnumHostsQuery(netMessage& message)
{
    auto& m = *static_cast<dplay8::DPNMSG_ENUM_HOSTS_QUERY*>(message.data);
    // The query's own data is never queued: anyone who can reach the port
    // could otherwise inject packages. Nothing in the game sends any.
    const std::string name = netSystem::instance() ? netSystem::instance()->hostName() : std::string();
    auto* answer = new (std::nothrow) uint8_t[name.size() + 1];
    if (!answer) return dplay8::DPN_OK;
    std::memcpy(answer, name.c_str(), name.size() + 1);
    m.pvResponseData = answer;
    m.dwResponseDataSize = static_cast<uint32_t>(name.size() + 1);
    return dplay8::DPN_OK;
}

dplay8::HRESULT netHost::onReturnBuffer(netMessage& message)
{
    delete[] static_cast<dplay8::DPNMSG_RETURN_BUFFER*>(message.data)->pvBuffer;
    return dplay8::DPN_OK;
}

dplay8::HRESULT netHost::onCreatePlayer(netMessage& message)
{
    const auto& m = *static_cast<dplay8::DPNMSG_CREATE_PLAYER*>(message.data);
    netCreatePlayer event;
    event.playerId = m.dpnidPlayer;
    queueEvent(*this, event, 0, m.dpnidPlayer);
    return dplay8::DPN_OK;
}

dplay8::HRESULT netHost::onDestroyPlayer(netMessage& message)
{
    const auto& m = *static_cast<dplay8::DPNMSG_DESTROY_PLAYER*>(message.data);
    netDestroyPlayer event;
    event.playerId = m.dpnidPlayer;
    event.reason = m.dwReason >= 1 && m.dwReason <= 4 ? m.dwReason : 1;
    queueEvent(*this, event, 0, m.dpnidPlayer);
    return dplay8::DPN_OK;
}

dplay8::HRESULT netHost::onIndicateConnect(netMessage&)
{
    // Accepted without reply data; connect data is never queued (see
    // onEnumHostsQuery).
    return dplay8::DPN_OK;
}

dplay8::HRESULT netHost::onIndicatedConnectAborted(netMessage&) { return dplay8::DPN_OK; }

dplay8::HRESULT netHost::onClientInfo(netMessage& message)
{
    const auto& m = *static_cast<dplay8::DPNMSG_CLIENT_INFO*>(message.data);
    if (!server_) return dplay8::DPN_OK;
    dplay8::DPN_PLAYER_INFO info;
    if (server_->GetClientInfo(m.dpnidClient, info, 0) != dplay8::DPN_OK) return dplay8::DPN_OK;
    if (!info.name.empty()) {
        netClientInfo event;
        event.playerName = dplay8::narrow(info.name, 255);
        queueEvent(*this, event, 0, m.dpnidClient);
    }
    if (!info.data.empty()) {
        queueReceived(*this, reinterpret_cast<const uint8_t*>(info.data.data()),
                      static_cast<uint32_t>(info.data.size()), m.dpnidClient);
    }
    return dplay8::DPN_OK;
}

dplay8::HRESULT netHost::onCreateGroup(netMessage& message)
{
    return queueGroupEvent<netCreateGroup>(*static_cast<dplay8::DPNMSG_GROUP*>(message.data));
}

dplay8::HRESULT netHost::onDestroyGroup(netMessage& message)
{
    return queueGroupEvent<netDestroyGroup>(*static_cast<dplay8::DPNMSG_GROUP*>(message.data));
}

dplay8::HRESULT netHost::onAddPlayerToGroup(netMessage& message)
{
    return queueMemberEvent<netAddPlayerToGroup>(*static_cast<dplay8::DPNMSG_GROUP_MEMBER*>(message.data));
}

dplay8::HRESULT netHost::onRemovePlayerFromGroup(netMessage& message)
{
    return queueMemberEvent<netRemovePlayerFromGroup>(*static_cast<dplay8::DPNMSG_GROUP_MEMBER*>(message.data));
}

template <class Event>
dplay8::HRESULT netHost::queueGroupEvent(const dplay8::DPNMSG_GROUP& m)
{
    Event event;
    event.groupId = m.dpnidGroup;
    queueEvent(*this, event, m.pvGroupContext, 0);
    return dplay8::DPN_OK;
}

template <class Event>
dplay8::HRESULT netHost::queueMemberEvent(const dplay8::DPNMSG_GROUP_MEMBER& m)
{
    Event event;
    event.groupId = m.dpnidGroup;
    event.playerId = m.dpnidPlayer;
    queueEvent(*this, event, m.pvGroupContext, 0);
    return dplay8::DPN_OK;
}

}  // namespace net
