#pragma once
// What the ENet server and client share: the ENet host, owned by one service
// thread that alone calls ENet; the queue through which the caller's thread
// reaches it (with a wake-up); the message handler, always called on that
// thread; the bookkeeping of asynchronous sends, each of which gets
// exactly one SEND_COMPLETE; and the goodbyes to peers, which outlive the
// endpoint's own stop (see stop() and awaitGoodbyes).

#include <enet/enet.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dplay8/dplay8.h"
#include "platform/dplay8/enet_factory.h"
#include "platform/dplay8/goodbyes.h"
#include "platform/dplay8/silence_watch.h"

namespace dplay8 {

class EnetEndpoint {
public:
    explicit EnetEndpoint(const EnetSettings& settings);
    virtual ~EnetEndpoint();
    EnetEndpoint(const EnetEndpoint&) = delete;
    EnetEndpoint& operator=(const EnetEndpoint&) = delete;

protected:
    HRESULT initialize(void* context, MessageHandler handler);
    // Creates the ENet host and starts the service thread. Caller's thread.
    HRESULT start(const ENetAddress* bind, size_t peers);
    // Runs `shutdown` on the service thread, then stops and joins it. Safe
    // to call twice; the derived destructor must call it. The goodbyes said
    // by then are not waited for: the host goes on to a thread of its own
    // that services it until they end (a second at most), then destroys it.
    void stop();
    bool running() const;

    // Runs `work` on the service thread and waits for its result; inline
    // when called there (a handler calling back). `fallback` when stopped.
    HRESULT call(const std::function<HRESULT()>& work, HRESULT fallback);
    // Runs `work` later on the service thread; false when stopped.
    bool post(std::function<void()> work);

    // Service thread only from here on.
    HRESULT raise(uint32_t messageId, void* message);
    uint32_t now() const { return enet_time_get(); }

    // Sends one message to each of `peers` on the channel. With `handle`
    // an asynchronous operation is made whose SEND_COMPLETE follows when
    // every copy is acknowledged or lost. Returns the failure for a
    // synchronous send.
    // A `failure` given ends the send with it before anything is sent.
    HRESULT sendMessage(const std::vector<ENetPeer*>& peers, const uint8_t* bytes, uint32_t size, Context context,
                        DPNHANDLE handle, HRESULT failure = DPN_OK);
    // Sends a handshake packet (already framed) to `peer`.
    static void sendControl(ENetPeer* peer, const std::vector<uint8_t>& packet);
    // Puts ENet's own timeout of `peer` out of the way: it counts the time the
    // program was stopped as the peer's silence, while silent() does not.
    static void leaveTimeoutToWatch(ENetPeer* peer);
    // True when nothing, not even an acknowledgement, had come from `peer`
    // for the peer timeout by this round's read, counting only time in which
    // this loop ran. A live peer answers the pings ENet sends every half second.
    bool silent(const ENetPeer& peer) const { return watch_.silent(peer.lastReceiveTime); }
    // Drops `peer` at once with a disconnect notice carrying `data`, which a
    // peer that was only stopped reads on waking. Its unacknowledged sends end
    // as lost; no DISCONNECT event follows.
    void dropPeer(ENetPeer* peer, uint32_t data);
    // Tells `peer` goodbye with `data`, resent until acknowledged for a
    // second at most (goodbyes.h); with `queuedFirst` the messages queued for
    // it go before. Its DISCONNECT event does not reach onEvent.
    void farewell(ENetPeer* peer, uint32_t data, bool queuedFirst) { goodbyes_.add(peer, data, queuedFirst, now()); }
    // Ends every goodbye under way at once, freeing the peers they hold.
    void dropGoodbyes() { goodbyes_.dropAll(dropping_); }
    // Any thread: queues a copy of a message for the service thread without
    // waiting for it. There `pick` fills in the peers (answering a failure
    // to report instead). An asynchronous send gets its handle now and its
    // SEND_COMPLETE later; a synchronous one fails here only when too large
    // or when the endpoint has stopped.
    using PeerPicker = std::function<HRESULT(std::vector<ENetPeer*>&)>;
    HRESULT queueSend(const uint8_t* bytes, uint32_t size, Context context, DPNHANDLE* asyncHandle, uint32_t flags,
                      PeerPicker pick);
    // Any thread; never 0 nor 0xFFFFFFFF.
    DPNHANDLE newHandle();
    // Ends send `handle` (or every one when 0) with `result`; false when
    // there is no such send.
    bool endSends(DPNHANDLE handle, HRESULT result);
    void sendDatagram(const ENetAddress& to, const std::vector<uint8_t>& bytes);

    // Derived behaviour, all on the service thread.
    virtual void onEvent(ENetEvent& event) = 0;
    virtual void onDatagram(const ENetAddress& from, const std::vector<uint8_t>& bytes) = 0;
    virtual bool wantsDatagram(const uint8_t* bytes, size_t size) const = 0;
    virtual void onTick() {}
    virtual void shutdown() {}

    const EnetSettings settings_;
    ENetHost* host_ = nullptr;

private:
    struct Send {
        Context context = 0;
        int partsLeft = 0;
        HRESULT result = DPN_OK;
    };
    struct PartTag {
        EnetEndpoint* owner;
        DPNHANDLE handle;
        ENetPeer* peer;
    };
    static void onPacketFreed(ENetPacket* packet);
    static int intercept(ENetHost* host, ENetEvent* event);
    void partDone(DPNHANDLE handle, HRESULT result);
    void serviceLoop();
    void runCommands();
    void raiseCompletions();

    // Work for the service thread: a posted function, or (without one) a
    // queued send with its own copy of the message.
    struct Command {
        std::function<void()> work;
        std::vector<uint8_t> bytes;  // storage handed from send to send
        uint32_t size = 0;
        Context context = 0;
        DPNHANDLE handle = 0;
        PeerPicker pick;
    };
    void runCommand(Command& command);
    // Runs `work` in order, then hands the message storage back to the spares.
    void runAll(std::vector<Command>& work);

    void* context_ = nullptr;
    MessageHandler handler_ = nullptr;
    SilenceWatch watch_;               // service thread only
    ENetPeer* dropping_ = nullptr;     // the peer dropPeer is dropping
    Goodbyes goodbyes_;                // service thread only
    uint16_t boundPort_ = 0;           // the UDP port the host was bound to, 0 for any
    int wakeFd_ = -1;
    std::thread thread_;
    std::atomic<std::thread::id> serviceId_{};

    mutable std::mutex mutex_;  // guards commands_, spareBytes_, running_ and stopping_
    // The caller's thread appends, the service thread swaps it with running_:
    // both keep their storage, so a steady stream of sends allocates nothing.
    std::vector<Command> commands_;
    std::vector<Command> runningCommands_;  // service thread only
    std::vector<std::vector<uint8_t>> spareBytes_;
    bool running_ = false;
    bool stopping_ = false;

    std::map<DPNHANDLE, Send> sends_;
    std::vector<ENetPeer*> peers_;  // the peers of the send being made
    std::vector<DPNMSG_SEND_COMPLETE> completions_;
    std::vector<std::pair<ENetAddress, std::vector<uint8_t>>> datagrams_;
    std::atomic<DPNHANDLE> nextHandle_{1};
};

// Waits until no stopped endpoint is still saying goodbye from UDP `port`
// (from any port when 0), a few seconds at most: a host that binds the port,
// and the program's end, wait so; nothing else does.
void awaitGoodbyes(uint16_t port);

// Reads "hostname" (required) and "port" (default `defaultPort`) of
// `address` into an ENet address, resolving names. False when unusable.
bool resolve(const Address& address, uint16_t defaultPort, ENetAddress& out);
bool resolveText(const std::string& host, uint16_t port, ENetAddress& out);
// The dotted text of an IPv4 address.
std::u16string hostText(const ENetAddress& address);

}  // namespace dplay8
