#include "platform/dplay8/enet_server.h"

#include <algorithm>

namespace dplay8 {

namespace {

// Connections from one address that may be in their handshake at once.
constexpr int kMaxPendingPerAddress = 4;
// Peer slots beyond the player limit, for handshakes in progress.
constexpr size_t kSpareSlots = 16;
constexpr size_t kMaxSlots = 4095;

}  // namespace

EnetServer::EnetServer(const EnetSettings& settings) : EnetEndpoint(settings) {}

EnetServer::~EnetServer() { stop(); }

HRESULT EnetServer::Initialize(void* userContext, MessageHandler handler, uint32_t)
{
    return initialize(userContext, handler);
}

HRESULT EnetServer::Host(const DPN_APPLICATION_DESC& description, const Address& device)
{
    if (hosting_) return DPNERR_ALREADYCONNECTED;
    ENetAddress bind{};
    bind.host = ENET_HOST_ANY;
    if (!settings_.bindHost.empty() && !resolveText(settings_.bindHost, 0, bind)) return DPNERR_INVALIDHOSTADDRESS;
    uint32_t port = 0;
    device.GetComponent("port", port);
    if (port > 0xFFFF) return DPNERR_INVALIDPARAM;
    bind.port = static_cast<uint16_t>(port);
    // A session closed here just before may still be saying goodbye from
    // this port (a second at most); hosting again waits for it.
    if (bind.port != 0) awaitGoodbyes(bind.port);

    description_ = description;
    // Only the key a proof is checked with is kept, never the password.
    key_ = wire::passwordKey(description.password);
    std::fill(description_.password.begin(), description_.password.end(), u'\0');
    description_.password.clear();
    hostId_ = newId();
    const size_t slots = description.dwMaxPlayers ? std::min<size_t>(description.dwMaxPlayers + kSpareSlots, kMaxSlots)
                                                  : size_t{256};
    const HRESULT result = start(&bind, slots);
    if (result != DPN_OK) return result;
    port_ = host_->address.port;
    hosting_ = true;
    return DPN_OK;
}

HRESULT EnetServer::GetLocalHostAddresses(Address& address, uint32_t)
{
    if (!hosting_) return DPNERR_NOTHOST;
    address.SetSP(CLSID_DP8SP_TCPIP);
    address.AddComponent("hostname", widen(settings_.bindHost.empty() ? "0.0.0.0" : settings_.bindHost, 255));
    address.AddComponent("port", uint32_t{port_});
    return DPN_OK;
}

bool EnetServer::targets(DPNID target, std::vector<ENetPeer*>& peers) const
{
    if (target == DPNID_ALL_PLAYERS_GROUP) {
        for (const auto& [id, peer] : players_) peers.push_back(peer);
        return true;
    }
    if (const auto player = players_.find(target); player != players_.end()) {
        peers.push_back(player->second);
        return true;
    }
    if (const auto group = groups_.find(target); group != groups_.end()) {
        for (DPNID member : group->second.members) peers.push_back(players_.at(member));
        return true;
    }
    return target == hostId_;  // the host's own player has no connection
}

HRESULT EnetServer::SendTo(DPNID player, const uint8_t* bytes, uint32_t size, uint32_t, Context context,
                           DPNHANDLE* asyncHandle, uint32_t flags)
{
    return queueSend(bytes, size, context, asyncHandle, flags, [this, player](std::vector<ENetPeer*>& peers) {
        return targets(player, peers) ? DPN_OK : DPNERR_DOESNOTEXIST;
    });
}

HRESULT EnetServer::CancelAsyncOperation(DPNHANDLE handle, uint32_t flags)
{
    return call(
        [&] {
            if (flags & DPNCANCEL_ALL_OPERATIONS) return endSends(0, DPNERR_USERCANCEL), DPN_OK;
            return handle != 0 && endSends(handle, DPNERR_USERCANCEL) ? DPN_OK : DPNERR_INVALIDHANDLE;
        },
        DPNERR_INVALIDHANDLE);
}

HRESULT EnetServer::GetConnectionInfo(DPNID player, DPN_CONNECTION_INFO& info, uint32_t)
{
    return call(
        [&] {
            const auto it = players_.find(player);
            if (it == players_.end()) return DPNERR_DOESNOTEXIST;
            info.dwRoundTripLatencyMS = it->second->roundTripTime;
            return DPN_OK;
        },
        DPNERR_NOCONNECTION);
}

HRESULT EnetServer::CreateGroup(const std::u16string&, Context groupContext, DPNHANDLE* asyncHandle, uint32_t)
{
    if (asyncHandle) *asyncHandle = 0;
    return call(
        [&] {
            const DPNID id = newId();
            groups_[id].context = groupContext;
            DPNMSG_GROUP m{id, groupContext};
            raise(DPN_MSGID_CREATE_GROUP, &m);
            return DPN_OK;
        },
        DPNERR_NOTHOST);
}

HRESULT EnetServer::DestroyGroup(DPNID group, Context, DPNHANDLE* asyncHandle, uint32_t)
{
    if (asyncHandle) *asyncHandle = 0;
    return call(
        [&] {
            const auto it = groups_.find(group);
            if (it == groups_.end()) return DPNERR_DOESNOTEXIST;
            DPNMSG_GROUP m{group, it->second.context};
            groups_.erase(it);
            raise(DPN_MSGID_DESTROY_GROUP, &m);
            return DPN_OK;
        },
        DPNERR_NOTHOST);
}

HRESULT EnetServer::AddPlayerToGroup(DPNID group, DPNID player, Context, DPNHANDLE* asyncHandle, uint32_t)
{
    if (asyncHandle) *asyncHandle = 0;
    return call(
        [&] {
            const auto it = groups_.find(group);
            if (it == groups_.end() || !players_.count(player)) return DPNERR_DOESNOTEXIST;
            if (!it->second.members.insert(player).second) return DPN_OK;
            DPNMSG_GROUP_MEMBER m{group, player, it->second.context};
            raise(DPN_MSGID_ADD_PLAYER_TO_GROUP, &m);
            return DPN_OK;
        },
        DPNERR_NOTHOST);
}

HRESULT EnetServer::RemovePlayerFromGroup(DPNID group, DPNID player, Context, DPNHANDLE* asyncHandle, uint32_t)
{
    if (asyncHandle) *asyncHandle = 0;
    return call(
        [&] {
            const auto it = groups_.find(group);
            if (it == groups_.end() || !it->second.members.erase(player)) return DPNERR_DOESNOTEXIST;
            DPNMSG_GROUP_MEMBER m{group, player, it->second.context};
            raise(DPN_MSGID_REMOVE_PLAYER_FROM_GROUP, &m);
            return DPN_OK;
        },
        DPNERR_NOTHOST);
}

HRESULT EnetServer::GetClientInfo(DPNID client, DPN_PLAYER_INFO& info, uint32_t)
{
    return call(
        [&] {
            if (!players_.count(client)) return DPNERR_DOESNOTEXIST;
            info = DPN_PLAYER_INFO{};
            return DPN_OK;
        },
        DPNERR_NOCONNECTION);
}

HRESULT EnetServer::Close(uint32_t)
{
    stop();
    hosting_ = false;
    return DPN_OK;
}

DPNID EnetServer::newId()
{
    // Ids are never 0 (every player) nor 0xFFFFFFFF.
    if (nextId_ == 0 || nextId_ == 0xFFFFFFFF) nextId_ = 0x100;
    return nextId_++;
}

void EnetServer::onEvent(ENetEvent& event)
{
    switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            onConnect(event.peer);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            onDisconnect(event.peer, event.data);
            break;
        case ENET_EVENT_TYPE_RECEIVE: {
            const auto it = peers_.find(event.peer);
            const ENetPacket* packet = event.packet;
            if (it == peers_.end() || it->second.refused || packet->dataLength == 0) break;
            if (it->second.id == 0) {
                onHello(event.peer, it->second, packet->data, packet->dataLength);
            } else if (packet->data[0] == static_cast<uint8_t>(wire::Kind::data)) {
                DPNMSG_RECEIVE m{it->second.id, packet->data + 1, static_cast<uint32_t>(packet->dataLength - 1)};
                raise(DPN_MSGID_RECEIVE, &m);
            }
            break;
        }
        case ENET_EVENT_TYPE_NONE:
            break;
    }
}

void EnetServer::onConnect(ENetPeer* peer)
{
    int pending = 0;
    for (const auto& [other, state] : peers_) {
        if (state.id == 0 && other->address.host == peer->address.host) ++pending;
    }
    if (pending >= kMaxPendingPerAddress) {
        enet_peer_disconnect_now(peer, 0);
        return;
    }
    Peer state;
    state.nonce = wire::randomNonce();
    state.deadline = now() + settings_.handshakeTimeoutMs;
    peers_[peer] = state;
    leaveTimeoutToWatch(peer);
    sendControl(peer, wire::challenge(state.nonce));
}

void EnetServer::onHello(ENetPeer* peer, Peer& state, const uint8_t* bytes, size_t size)
{
    wire::Hello hello;
    if (!wire::readHello(bytes, size, hello)) return refuse(peer, state, DPNERR_INVALIDPARAM);
    if (!(hello.application == description_.guidApplication)) return refuse(peer, state, DPNERR_INVALIDAPPLICATION);
    if ((description_.dwFlags & DPNSESSION_REQUIREPASSWORD) && !wire::verify(key_, state.nonce, hello.proof)) {
        return refuse(peer, state, DPNERR_INVALIDPASSWORD);
    }
    if (description_.dwMaxPlayers != 0 && players_.size() >= description_.dwMaxPlayers) {
        return refuse(peer, state, DPNERR_SESSIONFULL);
    }
    // Connect data is never forwarded: nothing in the game sends any.
    DPNMSG_INDICATE_CONNECT indicate;
    if (raise(DPN_MSGID_INDICATE_CONNECT, &indicate) != DPN_OK) return refuse(peer, state, DPNERR_HOSTREJECTEDCONNECTION);
    state.id = newId();
    players_[state.id] = peer;
    sendControl(peer, wire::welcome(state.id, hostId_));
    DPNMSG_CREATE_PLAYER created{state.id};
    raise(DPN_MSGID_CREATE_PLAYER, &created);
}

void EnetServer::refuse(ENetPeer* peer, Peer& state, HRESULT code)
{
    sendControl(peer, wire::refuse(code));
    enet_peer_disconnect_later(peer, 0);
    state.refused = true;
    state.deadline = now() + settings_.handshakeTimeoutMs;
}

void EnetServer::onDisconnect(ENetPeer* peer, uint32_t data)
{
    const auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    const DPNID id = it->second.id;
    peers_.erase(it);
    if (id == 0) return;
    players_.erase(id);
    for (auto& [groupId, group] : groups_) group.members.erase(id);
    DPNMSG_DESTROY_PLAYER m{id, data == wire::kLeaving ? DPNDESTROYPLAYERREASON_NORMAL
                                                       : DPNDESTROYPLAYERREASON_CONNECTIONLOST};
    raise(DPN_MSGID_DESTROY_PLAYER, &m);
}

void EnetServer::onTick()
{
    const uint32_t time = now();
    for (auto it = peers_.begin(); it != peers_.end();) {
        ENetPeer* peer = it->first;
        if (it->second.id == 0 && passedDeadline(time, it->second.deadline)) {
            enet_peer_disconnect_now(peer, 0);
            it = peers_.erase(it);
        } else if (it->second.id != 0 && silent(*peer)) {
            ++it;  // the player's entry goes with it
            dropPeer(peer, 0);  // a client that was only stopped learns its session was lost
            onDisconnect(peer, 0);
        } else {
            ++it;
        }
    }
}

bool EnetServer::wantsDatagram(const uint8_t* bytes, size_t size) const { return wire::looksLikeQuery(bytes, size); }

void EnetServer::onDatagram(const ENetAddress& from, const std::vector<uint8_t>& bytes)
{
    wire::Query query;
    if (!wire::readQuery(bytes.data(), bytes.size(), query) || !(query.application == description_.guidApplication)) {
        return;
    }
    DPNMSG_ENUM_HOSTS_QUERY m;
    m.pvReceivedData = query.data.empty() ? nullptr : query.data.data();
    m.dwReceivedDataSize = static_cast<uint32_t>(query.data.size());
    raise(DPN_MSGID_ENUM_HOSTS_QUERY, &m);
    wire::Answer answer;
    answer.application = description_.guidApplication;
    answer.token = query.token;
    answer.sequence = query.sequence;
    answer.flags = description_.dwFlags;
    answer.maxPlayers = description_.dwMaxPlayers;
    answer.sessionName = description_.sessionName;
    if (m.pvResponseData) {
        answer.data.assign(m.pvResponseData, m.pvResponseData + m.dwResponseDataSize);
        DPNMSG_RETURN_BUFFER returned{m.pvResponseData};
        raise(DPN_MSGID_RETURN_BUFFER, &returned);
    }
    // Never larger than the query that asked for it.
    sendDatagram(from, wire::answer(answer, bytes.size()));
}

void EnetServer::shutdown()
{
    // Every peer is told goodbye after the messages queued for it (the last
    // ones the game sent, a refusal): players that the session has ended,
    // peers still in the handshake only that they are dropped.
    for (auto& [id, peer] : players_) {
        farewell(peer, wire::kSessionEnded, true);
        DPNMSG_DESTROY_PLAYER m{id, DPNDESTROYPLAYERREASON_SESSIONTERMINATED};
        raise(DPN_MSGID_DESTROY_PLAYER, &m);
    }
    for (auto& [peer, state] : peers_) {
        if (state.id == 0) farewell(peer, 0, true);
    }
    players_.clear();
    peers_.clear();
    groups_.clear();
}

}  // namespace dplay8
