#include "platform/dplay8/enet_client.h"

#include <sodium.h>

#include <cstdlib>

namespace dplay8 {

namespace {

// Answers older than this many repetitions are not matched any more.
constexpr uint32_t kRemembered = 16;

}  // namespace

EnetClient::EnetClient(const EnetSettings& settings) : EnetEndpoint(settings) {}

EnetClient::~EnetClient() { stop(); }

HRESULT EnetClient::Initialize(void* userContext, MessageHandler handler, uint32_t)
{
    const HRESULT result = initialize(userContext, handler);
    // One peer for the session, one for a cancelled join's goodbye beside it.
    return result != DPN_OK ? result : start(nullptr, 2);
}

HRESULT EnetClient::EnumHosts(const DPN_APPLICATION_DESC& description, const Address& host, const Address&,
                              const uint8_t* userData, uint32_t userDataSize, uint32_t count, uint32_t retryInterval,
                              uint32_t timeout, Context context, DPNHANDLE* asyncHandle, uint32_t flags)
{
    Search search;
    std::u16string named;
    bool broadcast = false;
    if (host.GetComponent("hostname", named)) {
        if (!resolve(host, wire::kSessionPort, search.target)) return DPNERR_INVALIDHOSTADDRESS;
    } else {
        std::string text;
        uint16_t port = 0;
        if (!enumTarget(text, port, broadcast) || !resolveText(text, port, search.target)) {
            return DPNERR_INVALIDHOSTADDRESS;
        }
    }
    if (userDataSize > wire::kQueryDataMax) return DPNERR_ENUMQUERYTOOLARGE;
    if (userData) search.query.data.assign(userData, userData + userDataSize);
    search.query.application = description.guidApplication;
    search.query.token = randombytes_random();
    search.context = context;
    search.count = count == 0 ? 4 : count;
    search.retryMs = retryInterval == 0 ? settings_.enumRetryMs : retryInterval;
    search.timeoutMs = timeout == 0 ? search.retryMs : timeout;
    const bool async = asyncHandle && !(flags & DPNENUMHOSTS_SYNC);
    // A synchronous endless search could never end.
    if (!async && search.count == INFINITE) return DPNERR_INVALIDPARAM;
    std::future<HRESULT> finished;
    if (!async) {
        search.done = std::make_shared<std::promise<HRESULT>>();
        finished = search.done->get_future();
    }
    DPNHANDLE handle = 0;
    const HRESULT result = call(
        [&] {
            if (async) search.handle = handle = newHandle();
            if (broadcast) enet_socket_set_option(host_->socket, ENET_SOCKOPT_BROADCAST, 1);
            search.nextAt = now();
            searches_[search.query.token] = std::move(search);
            return DPN_OK;
        },
        DPNERR_NOCONNECTION);
    if (result != DPN_OK) return result;
    if (async) {
        *asyncHandle = handle;
        return DPN_OK;
    }
    return finished.get();
}

HRESULT EnetClient::Connect(const DPN_APPLICATION_DESC& description, const Address& host, const Address&,
                            const uint8_t*, uint32_t, Context context, DPNHANDLE* asyncHandle, uint32_t flags)
{
    ENetAddress address{};
    if (!resolve(host, wire::kSessionPort, address)) return DPNERR_INVALIDHOSTADDRESS;
    const bool async = asyncHandle && !(flags & DPNCONNECT_SYNC);
    wire::Key key = wire::passwordKey(description.password);
    std::future<HRESULT> finished;
    auto done = std::make_shared<std::promise<HRESULT>>();
    if (!async) finished = done->get_future();
    DPNHANDLE handle = 0;
    const HRESULT result = call(
        [&] {
            if (phase_ != Phase::idle) return DPNERR_ALREADYCONNECTED;
            peer_ = enet_host_connect(host_, &address, 1, 0);
            if (!peer_) {
                // Every peer is still saying goodbye: the new join comes first.
                dropGoodbyes();
                peer_ = enet_host_connect(host_, &address, 1, 0);
            }
            if (!peer_) return DPNERR_NOCONNECTION;
            leaveTimeoutToWatch(peer_);
            phase_ = Phase::connecting;
            application_ = description.guidApplication;
            key_ = key;
            deadline_ = now() + settings_.handshakeTimeoutMs;
            connectHandle_ = handle = async ? newHandle() : 0;
            connectContext_ = context;
            connectDone_ = async ? nullptr : done;
            return DPN_OK;
        },
        DPNERR_NOCONNECTION);
    sodium_memzero(key.data(), key.size());
    if (result != DPN_OK) return result;
    if (async) {
        *asyncHandle = handle;
        return DPN_OK;
    }
    return finished.get();
}

HRESULT EnetClient::Send(const uint8_t* bytes, uint32_t size, uint32_t, Context context, DPNHANDLE* asyncHandle,
                         uint32_t flags)
{
    return queueSend(bytes, size, context, asyncHandle, flags, [this](std::vector<ENetPeer*>& peers) {
        if (phase_ != Phase::connected) return DPNERR_NOCONNECTION;
        peers.push_back(peer_);
        return DPN_OK;
    });
}

HRESULT EnetClient::CancelAsyncOperation(DPNHANDLE handle, uint32_t flags)
{
    return call(
        [&] {
            const bool all = (flags & DPNCANCEL_ALL_OPERATIONS) != 0;
            if (!all && handle == 0) return DPNERR_INVALIDHANDLE;
            bool found = endSends(all ? 0 : handle, DPNERR_USERCANCEL);
            found = cancelSearches(all ? 0 : handle) || found;
            if (phase_ == Phase::connecting && connectHandle_ != 0 && (all || handle == connectHandle_)) {
                finishConnect(DPNERR_USERCANCEL);
                found = true;
            }
            return all || (handle != 0 && found) ? DPN_OK : DPNERR_INVALIDHANDLE;
        },
        DPNERR_INVALIDHANDLE);
}

HRESULT EnetClient::GetConnectionInfo(DPN_CONNECTION_INFO& info, uint32_t)
{
    return call(
        [&] {
            if (phase_ != Phase::connected) return DPNERR_NOCONNECTION;
            info.dwRoundTripLatencyMS = peer_->roundTripTime;
            return DPN_OK;
        },
        DPNERR_NOCONNECTION);
}

HRESULT EnetClient::Close(uint32_t)
{
    stop();
    return DPN_OK;
}

void EnetClient::finishConnect(HRESULT result)
{
    if (result != DPN_OK) {
        // Once ENet's handshake is through, the hello may have gone and the
        // host may count a player: it is told that the player leaves. A peer
        // still in ENet's handshake has nothing to lose and is only reset.
        if (peer_ && peer_->state == ENET_PEER_STATE_CONNECTED) {
            farewell(peer_, wire::kLeaving, false);
        } else if (peer_) {
            enet_peer_reset(peer_);
        }
        peer_ = nullptr;
        phase_ = Phase::idle;
    }
    sodium_memzero(key_.data(), key_.size());
    DPNMSG_CONNECT_COMPLETE m;
    m.hAsyncOp = connectHandle_;
    m.pvUserContext = connectContext_;
    m.hResultCode = result;
    auto done = std::move(connectDone_);
    connectDone_ = nullptr;
    connectHandle_ = 0;
    raise(DPN_MSGID_CONNECT_COMPLETE, &m);
    if (done) done->set_value(result);
}

void EnetClient::onEvent(ENetEvent& event)
{
    if (event.peer != peer_ || !peer_) return;
    if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        onPacket(event.packet->data, event.packet->dataLength);
    } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
        if (phase_ == Phase::connecting) return finishConnect(DPNERR_NOCONNECTION);
        endSession(event.data == wire::kSessionEnded ? DPN_OK : DPNERR_CONNECTIONLOST);
    }
}

void EnetClient::endSession(HRESULT reason)
{
    peer_ = nullptr;
    phase_ = Phase::idle;
    DPNMSG_TERMINATE_SESSION m{reason};
    raise(DPN_MSGID_TERMINATE_SESSION, &m);
}

void EnetClient::onPacket(const uint8_t* bytes, size_t size)
{
    if (size == 0) return;
    const auto kind = static_cast<wire::Kind>(bytes[0]);
    if (phase_ == Phase::connected) {
        if (kind != wire::Kind::data) return;
        DPNMSG_RECEIVE m{hostId_, bytes + 1, static_cast<uint32_t>(size - 1)};
        raise(DPN_MSGID_RECEIVE, &m);
        return;
    }
    if (phase_ != Phase::connecting) return;
    wire::Nonce nonce;
    wire::Welcome welcome;
    HRESULT refused = DPN_OK;
    if (wire::readChallenge(bytes, size, nonce)) {
        sendControl(peer_, wire::hello(application_, wire::prove(key_, nonce)));
    } else if (wire::readWelcome(bytes, size, welcome)) {
        hostId_ = welcome.host;
        phase_ = Phase::connected;
        finishConnect(DPN_OK);
    } else if (wire::readRefuse(bytes, size, refused)) {
        finishConnect(refused);
    } else {
        finishConnect(DPNERR_NOCONNECTION);  // not a host of ours
    }
}

void EnetClient::onTick()
{
    const uint32_t time = now();
    if (phase_ == Phase::connecting && passedDeadline(time, deadline_)) finishConnect(DPNERR_NOCONNECTION);
    if (phase_ == Phase::connected && silent(*peer_)) {
        dropPeer(peer_, 0);  // a host that was only stopped sees the player lost
        endSession(DPNERR_CONNECTIONLOST);
    }
    for (auto it = searches_.begin(); it != searches_.end();) {
        Search& s = it->second;
        const bool endless = s.count == INFINITE;
        if ((endless || s.sent < s.count) && passedDeadline(time, s.nextAt)) {
            s.query.sequence = s.sent;
            s.sentAt[s.sent % kRemembered] = time;
            sendDatagram(s.target, wire::query(s.query));
            ++s.sent;
            s.nextAt = time + s.retryMs;
            if (!endless && s.sent == s.count) s.endAt = time + s.timeoutMs;
        }
        if (!endless && s.sent == s.count && passedDeadline(time, s.endAt)) {
            finishSearch(it++, DPN_OK);
        } else {
            ++it;
        }
    }
}

bool EnetClient::wantsDatagram(const uint8_t* bytes, size_t size) const { return wire::looksLikeAnswer(bytes, size); }

void EnetClient::onDatagram(const ENetAddress& from, const std::vector<uint8_t>& bytes)
{
    wire::Answer answer;
    if (!wire::readAnswer(bytes.data(), bytes.size(), answer)) return;
    const auto it = searches_.find(answer.token);
    if (it == searches_.end()) return;
    const Search& s = it->second;
    // Only answers to a query of this search, for this application.
    if (!(answer.application == s.query.application) || answer.sequence >= s.sent ||
        s.sent - answer.sequence > kRemembered) {
        return;
    }
    Address sender;
    sender.SetSP(CLSID_DP8SP_TCPIP);
    sender.AddComponent("hostname", hostText(from));
    sender.AddComponent("port", uint32_t{from.port});
    DPN_APPLICATION_DESC description;
    description.dwFlags = answer.flags;
    description.guidApplication = answer.application;
    description.dwMaxPlayers = answer.maxPlayers;
    description.sessionName = answer.sessionName;
    DPNMSG_ENUM_HOSTS_RESPONSE m;
    m.pAddressSender = &sender;
    m.pApplicationDescription = &description;
    m.pvResponseData = answer.data.empty() ? nullptr : answer.data.data();
    m.dwResponseDataSize = static_cast<uint32_t>(answer.data.size());
    m.pvUserContext = s.context;
    m.dwRoundTripLatencyMS = now() - s.sentAt[answer.sequence % kRemembered];
    raise(DPN_MSGID_ENUM_HOSTS_RESPONSE, &m);
}

void EnetClient::finishSearch(std::map<uint32_t, Search>::iterator search, HRESULT result)
{
    Search ended = std::move(search->second);
    searches_.erase(search);
    if (ended.done) {
        ended.done->set_value(result);
        return;
    }
    DPNMSG_ASYNC_OP_COMPLETE m{ended.handle, ended.context, result};
    raise(DPN_MSGID_ASYNC_OP_COMPLETE, &m);
}

bool EnetClient::cancelSearches(DPNHANDLE handle)
{
    bool found = false;
    for (auto it = searches_.begin(); it != searches_.end();) {
        if (handle == 0 || (it->second.handle == handle)) {
            found = true;
            finishSearch(it++, DPNERR_USERCANCEL);
        } else {
            ++it;
        }
    }
    return found;
}

void EnetClient::shutdown()
{
    if (phase_ == Phase::connected) {
        // What is still queued (a last chat line, say) goes first.
        farewell(peer_, wire::kLeaving, true);
        phase_ = Phase::idle;
        peer_ = nullptr;
    } else if (phase_ == Phase::connecting) {
        finishConnect(DPNERR_USERCANCEL);
    }
    cancelSearches(0);
}

}  // namespace dplay8
