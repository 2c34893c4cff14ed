#include "platform/dplay8/enet_endpoint.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <utility>

#include "platform/dplay8/session_wire.h"

namespace dplay8 {

namespace {

// The endpoint whose service thread is running here (ENet's intercept hook
// has no context of its own).
thread_local EnetEndpoint* serviced = nullptr;

// Longest sleep of the service loop: ENet's resends and pings need it.
constexpr int kTickMs = 10;
// Datagrams kept between two service rounds; more are dropped.
constexpr size_t kMaxDatagrams = 256;
// Message copies kept for later sends: as many as a burst of sends between
// two service rounds needs, none of them larger than the storage a big
// message would otherwise hold on to for good.
constexpr size_t kSpareSends = 64;
constexpr size_t kSpareBytesLimit = 64 * 1024;

bool enetReady()
{
    static const bool ready = [] { return enet_initialize() == 0; }();
    return ready;
}

// True for an ENet datagram that names no peer of the host: a newcomer's
// connection request, sent before the host has given it a peer.
bool addressesNoPeer(const uint8_t* data, size_t size)
{
    if (size < sizeof(enet_uint16)) return false;
    const unsigned peerField = (unsigned{data[0]} << 8) | data[1];
    const unsigned peerId = peerField & ~unsigned{ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK};
    return peerId == ENET_PROTOCOL_MAXIMUM_PEER_ID;
}

// While a host only says goodbye, only its peers' datagrams are its own.
// Queries and answers are kept away from ENet, which would take them for its
// own. A newcomer's connection request goes unanswered, so the newcomer
// resends it until the next host on the port takes it or its own deadline
// ends the join: answered here, it would only be turned away.
int keepToGoodbyes(ENetHost* host, ENetEvent*)
{
    const uint8_t* data = host->receivedData;
    const size_t size = host->receivedDataLength;
    if (wire::looksLikeQuery(data, size) || wire::looksLikeAnswer(data, size)) return 1;
    return addressesNoPeer(data, size) ? 1 : 0;
}

// Services a stopped endpoint's host until its goodbyes have ended, then
// destroys it. Nothing of the endpoint is left: events go to no handler, and
// a peer whose handshake was under way at the stop is turned away as from a
// session that has ended.
void linger(ENetHost* host, Goodbyes& goodbyes)
{
    host->intercept = &keepToGoodbyes;
    ENetPeer* dropping = nullptr;
    // The goodbyes end on ENet's clock, which can be set back (tests move
    // it); the steady clock bounds the thread whatever becomes of it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * Goodbyes::kGoodbyeMs);
    while (!goodbyes.empty()) {
        ENetEvent event;
        while (enet_host_service(host, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                goodbyes.finish(event.peer);
            } else if (event.type == ENET_EVENT_TYPE_CONNECT) {
                enet_peer_disconnect_now(event.peer, 0);
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(event.packet);
            }
        }
        goodbyes.tend(enet_time_get(), dropping);
        if (std::chrono::steady_clock::now() >= giveUp) goodbyes.dropAll(dropping);
        enet_host_flush(host);
        pollfd ready{static_cast<int>(host->socket), POLLIN, 0};
        ::poll(&ready, 1, kTickMs);
    }
    enet_host_destroy(host);
}

// The hosts of stopped endpoints whose goodbyes are under way, each on a
// thread of its own, so that closing a server or a client never waits for a
// peer: the game's main thread closes and makes them anew on the way back to
// its menus. Only what needs their end waits: a new host on the same port,
// and the program's end (EnetFactory's destructor, else this one's).
class Lingering {
public:
    static Lingering& instance()
    {
        static Lingering lingering;
        return lingering;
    }
    ~Lingering()
    {
        await(0);
        for (Entry& entry : entries_) entry.thread.join();
    }

    void start(ENetHost* host, uint16_t port, Goodbyes goodbyes)
    {
        const std::lock_guard lock(mutex_);
        reap();
        Entry& entry = entries_.emplace_back();
        entry.port = port;
        entry.thread = std::thread([this, &entry, host, goodbyes = std::move(goodbyes)]() mutable {
            linger(host, goodbyes);
            const std::lock_guard done(mutex_);
            entry.done = true;
            ended_.notify_all();
        });
    }

    void await(uint16_t port)
    {
        // Each goodbye ends within a second; the wait's own bound only keeps
        // a fault from hanging the caller.
        constexpr auto kLimit = std::chrono::seconds(5);
        std::unique_lock lock(mutex_);
        ended_.wait_for(lock, kLimit, [&] {
            return std::none_of(entries_.begin(), entries_.end(),
                                [&](const Entry& entry) { return !entry.done && (port == 0 || entry.port == port); });
        });
        reap();
    }

private:
    struct Entry {
        uint16_t port = 0;
        bool done = false;
        std::thread thread;
    };
    // Joins the threads that have ended (under mutex_); a thread's last step
    // is to say so, so none of them waits long.
    void reap()
    {
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (!it->done) {
                ++it;
                continue;
            }
            it->thread.join();
            it = entries_.erase(it);
        }
    }

    std::mutex mutex_;
    std::condition_variable ended_;
    std::list<Entry> entries_;  // a list, so each thread's entry stays where it is
};

}  // namespace

void awaitGoodbyes(uint16_t port) { Lingering::instance().await(port); }

EnetEndpoint::EnetEndpoint(const EnetSettings& settings) : settings_(settings), watch_(settings.peerTimeoutMs) {}

EnetEndpoint::~EnetEndpoint()
{
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

HRESULT EnetEndpoint::initialize(void* context, MessageHandler handler)
{
    if (!handler) return E_FAIL;
    context_ = context;
    handler_ = handler;
    return DPN_OK;
}

HRESULT EnetEndpoint::start(const ENetAddress* bind, size_t peers)
{
    if (running() || !enetReady()) return E_FAIL;
    host_ = enet_host_create(bind, peers, 1, 0, 0);
    if (!host_) return E_FAIL;
    // Room for the largest message plus its kind byte, and for a few of them
    // waiting to be delivered.
    host_->maximumPacketSize = wire::kMaxMessage + 1;
    host_->maximumWaitingData = 2 * (wire::kMaxMessage + 1);
    host_->intercept = &EnetEndpoint::intercept;
    boundPort_ = bind ? host_->address.port : 0;
    if (wakeFd_ < 0) wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        enet_host_destroy(host_);
        host_ = nullptr;
        return E_FAIL;
    }
    {
        std::lock_guard lock(mutex_);
        running_ = true;
        stopping_ = false;
        commands_.reserve(kSpareSends);
        spareBytes_.reserve(kSpareSends);
    }
    runningCommands_.reserve(kSpareSends);
    thread_ = std::thread([this] { serviceLoop(); });
    return DPN_OK;
}

void EnetEndpoint::stop()
{
    {
        std::lock_guard lock(mutex_);
        if (running_) stopping_ = true;
    }
    // From a handler the loop ends after this round; the owner joins it.
    if (std::this_thread::get_id() == serviceId_.load()) return;
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
}

bool EnetEndpoint::running() const
{
    std::lock_guard lock(mutex_);
    return running_ && !stopping_;
}

bool EnetEndpoint::post(std::function<void()> work)
{
    {
        std::lock_guard lock(mutex_);
        if (!running_ || stopping_) return false;
        Command command;
        command.work = std::move(work);
        commands_.push_back(std::move(command));
    }
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    return true;
}

HRESULT EnetEndpoint::call(const std::function<HRESULT()>& work, HRESULT fallback)
{
    if (std::this_thread::get_id() == serviceId_.load()) return work();
    auto done = std::make_shared<std::promise<HRESULT>>();
    std::future<HRESULT> result = done->get_future();
    if (!post([this, &work, done, fallback] { done->set_value(host_ ? work() : fallback); })) return fallback;
    // A command still queued when the loop stops is run by its last round.
    return result.get();
}

HRESULT EnetEndpoint::raise(uint32_t messageId, void* message)
{
    return handler_ ? handler_(context_, messageId, message) : DPN_OK;
}

DPNHANDLE EnetEndpoint::newHandle()
{
    DPNHANDLE handle;
    do {
        handle = nextHandle_.fetch_add(1, std::memory_order_relaxed);
    } while (handle == 0 || handle == 0xFFFFFFFF);
    return handle;
}

HRESULT EnetEndpoint::queueSend(const uint8_t* bytes, uint32_t size, Context context, DPNHANDLE* asyncHandle,
                                uint32_t flags, PeerPicker pick)
{
    const bool async = asyncHandle && !(flags & DPNSEND_SYNC);
    if (!async && size > wire::kMaxMessage) return DPNERR_SENDTOOLARGE;
    const DPNHANDLE handle = async ? newHandle() : 0;
    std::vector<uint8_t> copy;
    {
        std::lock_guard lock(mutex_);
        if (!spareBytes_.empty()) {
            copy = std::move(spareBytes_.back());
            spareBytes_.pop_back();
        }
    }
    // Too large a message is not copied; its send fails on the service thread.
    if (size <= wire::kMaxMessage && size > 0) copy.assign(bytes, bytes + size);
    bool queued = false;
    {
        std::lock_guard lock(mutex_);
        if (running_ && !stopping_) {
            commands_.push_back(Command{{}, std::move(copy), size, context, handle, std::move(pick)});
            queued = true;
        }
    }
    if (queued) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    }
    if (async) *asyncHandle = queued ? handle : 0;
    return queued ? DPN_OK : DPNERR_NOCONNECTION;
}

void EnetEndpoint::sendControl(ENetPeer* peer, const std::vector<uint8_t>& packet)
{
    ENetPacket* p = enet_packet_create(packet.data(), packet.size(), ENET_PACKET_FLAG_RELIABLE);
    if (p && enet_peer_send(peer, 0, p) != 0) enet_packet_destroy(p);
}

void EnetEndpoint::leaveTimeoutToWatch(ENetPeer* peer)
{
    // ENet compares times less than a day apart; half a day is never reached
    // while the silence watch drops a silent peer after the peer timeout.
    constexpr uint32_t kHalfADayMs = 12 * 60 * 60 * 1000;
    enet_peer_timeout(peer, 0, kHalfADayMs, kHalfADayMs);
}

void EnetEndpoint::dropPeer(ENetPeer* peer, uint32_t data)
{
    // ENet frees the peer's packets before it marks the peer disconnected.
    dropping_ = peer;
    enet_peer_disconnect_now(peer, data);
    dropping_ = nullptr;
}

HRESULT EnetEndpoint::sendMessage(const std::vector<ENetPeer*>& peers, const uint8_t* bytes, uint32_t size,
                                  Context context, DPNHANDLE handle, HRESULT failure)
{
    if (failure == DPN_OK && size > wire::kMaxMessage) failure = DPNERR_SENDTOOLARGE;
    if (handle) sends_[handle] = Send{context, 1, DPN_OK};
    const size_t count = failure ? 0 : peers.size();
    for (size_t i = 0; i < count; ++i) {
        ENetPeer* peer = peers[i];
        ENetPacket* packet = enet_packet_create(nullptr, size_t{size} + 1, ENET_PACKET_FLAG_RELIABLE);
        if (!packet) {
            failure = E_OUTOFMEMORY;
            break;
        }
        packet->data[0] = static_cast<uint8_t>(wire::Kind::data);
        if (size) std::memcpy(packet->data + 1, bytes, size);
        if (handle) {
            packet->userData = new PartTag{this, handle, peer};
            packet->freeCallback = &EnetEndpoint::onPacketFreed;
            ++sends_[handle].partsLeft;
        }
        if (enet_peer_send(peer, 0, packet) != 0) {
            // The peer is leaving: this copy is lost, whatever its state says.
            if (auto* tag = static_cast<PartTag*>(packet->userData)) {
                packet->userData = nullptr;
                delete tag;
                partDone(handle, DPNERR_CONNECTIONLOST);
            }
            if (!handle) failure = DPNERR_CONNECTIONLOST;
            enet_packet_destroy(packet);
        }
    }
    if (handle) partDone(handle, failure);  // the part held while queueing
    return failure;
}

void EnetEndpoint::onPacketFreed(ENetPacket* packet)
{
    auto* tag = static_cast<PartTag*>(packet->userData);
    if (!tag) return;
    // Once its endpoint has stopped, a packet's send has ended already, and
    // the owner may be gone while its host still says goodbye.
    if (tag->owner == serviced) {
        // A packet freed while its peer is being reset or dropped was never acknowledged.
        const bool lost = tag->peer->state == ENET_PEER_STATE_DISCONNECTED || tag->peer == tag->owner->dropping_;
        tag->owner->partDone(tag->handle, lost ? DPNERR_CONNECTIONLOST : DPN_OK);
    }
    delete tag;
    packet->userData = nullptr;
}

void EnetEndpoint::partDone(DPNHANDLE handle, HRESULT result)
{
    const auto it = sends_.find(handle);
    if (it == sends_.end()) return;  // cancelled or ended already
    Send& send = it->second;
    if (result != DPN_OK && send.result == DPN_OK) send.result = result;
    if (--send.partsLeft > 0) return;
    completions_.push_back(DPNMSG_SEND_COMPLETE{handle, send.context, send.result});
    sends_.erase(it);
}

bool EnetEndpoint::endSends(DPNHANDLE handle, HRESULT result)
{
    bool found = false;
    for (auto it = sends_.begin(); it != sends_.end();) {
        if (handle != 0 && it->first != handle) {
            ++it;
            continue;
        }
        completions_.push_back(DPNMSG_SEND_COMPLETE{it->first, it->second.context, result});
        it = sends_.erase(it);
        found = true;
    }
    raiseCompletions();
    return found;
}

void EnetEndpoint::raiseCompletions()
{
    std::vector<DPNMSG_SEND_COMPLETE> ready;
    ready.swap(completions_);
    for (DPNMSG_SEND_COMPLETE& m : ready) raise(DPN_MSGID_SEND_COMPLETE, &m);
}

void EnetEndpoint::sendDatagram(const ENetAddress& to, const std::vector<uint8_t>& bytes)
{
    ENetBuffer buffer;
    buffer.data = const_cast<uint8_t*>(bytes.data());
    buffer.dataLength = bytes.size();
    enet_socket_send(host_->socket, &to, &buffer, 1);
}

int EnetEndpoint::intercept(ENetHost* host, ENetEvent*)
{
    EnetEndpoint* self = serviced;
    if (!self || host != self->host_ || !self->wantsDatagram(host->receivedData, host->receivedDataLength)) return 0;
    // Handled after ENet returns, so handlers never run inside ENet.
    if (self->datagrams_.size() < kMaxDatagrams) {
        self->datagrams_.emplace_back(host->receivedAddress,
                                      std::vector<uint8_t>(host->receivedData,
                                                           host->receivedData + host->receivedDataLength));
    }
    return 1;
}

void EnetEndpoint::runCommand(Command& command)
{
    if (command.work) {
        command.work();
        return;
    }
    peers_.clear();
    const HRESULT failure = host_ ? command.pick(peers_) : DPNERR_USERCANCEL;
    sendMessage(peers_, command.bytes.data(), command.size, command.context, command.handle, failure);
}

void EnetEndpoint::runAll(std::vector<Command>& work)
{
    for (Command& command : work) runCommand(command);
    std::lock_guard lock(mutex_);
    for (Command& command : work) {
        if (command.work || command.bytes.capacity() == 0) continue;
        if (spareBytes_.size() < kSpareSends && command.bytes.capacity() <= kSpareBytesLimit) {
            spareBytes_.push_back(std::move(command.bytes));
        }
    }
    work.clear();
}

void EnetEndpoint::runCommands()
{
    {
        std::lock_guard lock(mutex_);
        runningCommands_.swap(commands_);
    }
    runAll(runningCommands_);
}

void EnetEndpoint::serviceLoop()
{
    serviced = this;
    serviceId_ = std::this_thread::get_id();
    for (;;) {
        bool stopping;
        {
            std::lock_guard lock(mutex_);
            stopping = stopping_;
        }
        runCommands();
        if (stopping) break;
        ENetEvent event;
        while (enet_host_service(host_, &event, 0) > 0) {
            raiseCompletions();
            if (event.type == ENET_EVENT_TYPE_DISCONNECT && goodbyes_.finish(event.peer)) continue;
            onEvent(event);
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        }
        // The last service round, which found no event, read all that had come by its start.
        watch_.read(host_->serviceTime);
        goodbyes_.tend(now(), dropping_);
        raiseCompletions();
        std::vector<std::pair<ENetAddress, std::vector<uint8_t>>> datagrams;
        datagrams.swap(datagrams_);
        for (auto& [from, bytes] : datagrams) onDatagram(from, bytes);
        onTick();
        raiseCompletions();
        enet_host_flush(host_);
        pollfd fds[2] = {{static_cast<int>(host_->socket), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        ::poll(fds, 2, kTickMs);
        uint64_t count;
        [[maybe_unused]] const auto read = ::read(wakeFd_, &count, sizeof count);
    }
    shutdown();
    endSends(0, DPNERR_USERCANCEL);
    ENetHost* host = std::exchange(host_, nullptr);
    if (goodbyes_.empty()) {
        enet_host_flush(host);
        enet_host_destroy(host);
    } else {
        // The owner may go once stop() returns; the goodbyes need only the host.
        Lingering::instance().start(host, boundPort_, std::exchange(goodbyes_, Goodbyes{}));
    }
    raiseCompletions();
    std::vector<Command> late;
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        late.swap(commands_);
    }
    // Commands posted after the last round still get their answer (and
    // sends their completion), now that nothing can be posted any more.
    runAll(late);
    raiseCompletions();
    serviced = nullptr;
    serviceId_ = std::thread::id{};
}

bool resolveText(const std::string& host, uint16_t port, ENetAddress& out)
{
    if (host.empty()) return false;
    out.port = port;
    if (enet_address_set_host_ip(&out, host.c_str()) == 0) return true;
    return enet_address_set_host(&out, host.c_str()) == 0;
}

bool resolve(const Address& address, uint16_t defaultPort, ENetAddress& out)
{
    std::u16string host;
    if (!address.GetComponent("hostname", host)) return false;
    uint32_t port = defaultPort;
    address.GetComponent("port", port);
    if (port == 0 || port > 0xFFFF) return false;
    return resolveText(narrow(host, 255), static_cast<uint16_t>(port), out);
}

std::u16string hostText(const ENetAddress& address)
{
    char text[64] = {};
    if (enet_address_get_host_ip(&address, text, sizeof text) != 0) return {};
    return widen(text, sizeof text);
}

}  // namespace dplay8
