#pragma once
// Common base of the host and the client: transport threads queue message
// buffers, the main thread turns them back into packages and hands them to
// the handlers registered for their (type id, target id).

#include <atomic>
#include <cassert>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Source/net/netBuffer.h"
#include "Source/net/netCollectionPackage.h"
#include "Source/net/netMutex.h"
#include "Source/net/netPackage.h"
#include "Source/net/netSystem.h"

namespace net {

// Largest message a transport carries; larger buffers are dropped.
constexpr uint32_t kMaxMessageSize = 32u * 1024u * 1024u;
// Most bytes of received messages that wait in a queue for the main thread:
// a peer that sends faster than the program delivers (a flood while a map
// loads, say) cannot make the queue take all memory. A message that finds the
// queue this full is dropped and counted; one message alone always fits.
constexpr uint32_t kMaxQueuedReceivedBytes = 8u * 1024u * 1024u;

// One registered receiver. Its owner retires it by setting `active` to 0;
// the interface frees it at its next purge.
class netIoPackageHandler : public netMemManagedObject {
public:
    virtual ~netIoPackageHandler() = default;
    virtual const void* owner() const = 0;
    virtual void handle(netPackage* package) = 0;

    uint8_t active = 1;
};

// Binds a member function of T to a package key. Does not own its owner.
template <class T>
class netObjHandler : public netIoPackageHandler {
public:
    using Method = void (T::*)(netPackage*);
    netObjHandler(T* owner, Method method) : owner_(owner), method_(method) {}
    const void* owner() const override { return owner_; }
    Method method() const { return method_; }
    void handle(netPackage* package) override { (owner_->*method_)(package); }

private:
    T* owner_;
    Method method_;
};

class netIoInterface {
public:
    netIoInterface();
    virtual ~netIoInterface();
    netIoInterface(const netIoInterface&) = delete;
    netIoInterface& operator=(const netIoInterface&) = delete;

    // Registers `method` of `owner` for packages of (typeId, targetId). The
    // handler takes part from the next delivery pass on; the interface owns
    // it and the caller keeps the pointer only to retire it. Main thread.
    template <class T>
    netIoPackageHandler* addHandler(uint32_t typeId, uint32_t targetId, T* owner, void (T::*method)(netPackage*))
    {
        assert(onOwnerThread());
        auto handler = std::make_unique<netObjHandler<T>>(owner, method);
        netIoPackageHandler* raw = handler.get();
        pendingHandlers_.push_back(Pending{{typeId, targetId}, std::move(handler)});
        handlerAdded(typeId, targetId, owner);
        return raw;
    }

    // Appends a message to the queue; any thread. A null buffer or one
    // larger than kMaxMessageSize is dropped, and so is a received one that
    // would take the queue's received bytes past kMaxQueuedReceivedBytes
    // (counted in droppedPackages). `origin` says whether a peer sent it
    // (received) or this program made it (local).
    void queueBuffer(std::unique_ptr<netBuffer> buffer, uint32_t senderId, netOrigin origin);

    // Delivers the queued messages of `typeId` only (a collection counts as
    // type 1); the others stay queued in order. Main thread.
    virtual void processType(uint32_t typeId);
    // Delivers every queued message, unpacking collections at the end of the
    // pass. A handler's exception puts the undelivered rest back at the
    // front of the queue and then leaves this call. Main thread. A package
    // handed to a handler is valid during that call only: the instance of a
    // reusable type (see netSystem) is reset and decodes a later message.
    virtual void processAll();
    // Whether a message of `typeId` waits in the queue; delivers nothing.
    bool holdsQueued(uint32_t typeId);
    virtual float latencyTo(uint32_t /*playerId*/) { return 0.0f; }
    virtual float latency() { return 0.0f; }
    virtual void cancelAll() = 0;
    virtual void cancel(uint32_t asyncHandle) = 0;
    // Sends to every player; asynchronous when `asyncHandle` is given.
    virtual void send(netPackage& package, uint32_t* asyncHandle, uint32_t context) = 0;
    virtual void sendTo(uint32_t playerId, netPackage& package, uint32_t* asyncHandle, uint32_t context) = 0;

    // Hands a package made by the caller straight to its handlers, without
    // queueing or copying; the caller keeps it. Collections are not unpacked.
    virtual void deliver(netPackage& package);

    const std::string& name() const { return name_; }

    // Traffic counters, zero at construction, never reset.
    uint32_t queuedBytes() const { return queuedBytes_.load(std::memory_order_relaxed); }
    uint32_t deliveredPackages() const { return deliveredPackages_; }
    uint32_t receivedBytes() const { return receivedBytes_.load(std::memory_order_relaxed); }
    uint32_t receivedPackages() const { return receivedPackages_.load(std::memory_order_relaxed); }
    uint32_t sentBytes() const { return sentBytes_.load(std::memory_order_relaxed); }
    uint32_t sentPackages() const { return sentPackages_.load(std::memory_order_relaxed); }
    // Received messages dropped because the queue held too many bytes.
    uint32_t droppedPackages() const { return droppedPackages_.load(std::memory_order_relaxed); }

protected:
    // For the transports' receive and send paths.
    void countReceived(uint32_t bytes);
    void countSent(uint32_t bytes);
    // Writes the message of `package` (header and body) into a buffer that the
    // owner thread's sends reuse, or into `spare` on any other thread; answers
    // the buffer written, valid until the next send.
    netBuffer& writeOutgoing(const netPackage& package, netBuffer& spare);
    // Told of each registration once it is queued; a recording double overrides it.
    virtual void handlerAdded(uint32_t /*typeId*/, uint32_t /*targetId*/, const void* /*owner*/) {}

    std::string name_ = "netIoInterface";

private:
    using Key = std::pair<uint32_t, uint32_t>;  // type id, then target id
    struct Pending {
        Key key;
        std::unique_ptr<netIoPackageHandler> handler;
    };

    // Handlers and delivery belong to the thread that made the interface
    // (the main thread); debug builds check it.
    bool onOwnerThread() const { return std::this_thread::get_id() == ownerThread_; }
    void purge();
    // Recounts queuedReceived_ over queue_; the caller holds mutex_.
    void recountQueued();
    void deliverQueue(netQueue& local);
    void handOut(netPackage& package);
    // A package for a message of `typeId`: a kept instance when there is one,
    // else a new one; null without a registration. `made` answers the
    // registration it belongs to.
    std::unique_ptr<netPackage> takePackage(uint32_t typeId, netPackageType& made);
    // Keeps a read message's buffer for the entries of later collections.
    void keepBuffer(std::unique_ptr<netBuffer> buffer);
    // Resets a delivered package and keeps it for the next message of its type.
    void keepPackage(uint32_t typeId, const netPackageType& made, std::unique_ptr<netPackage> package);

    // The delivered instances kept per type id, with the registration that
    // made them (a new net system may register another class under the id).
    struct Spares {
        netPackageType made;
        std::vector<std::unique_ptr<netPackage>> packages;
    };

    std::atomic<uint32_t> queuedBytes_{0};
    uint32_t deliveredPackages_ = 0;
    std::atomic<uint32_t> receivedBytes_{0};
    std::atomic<uint32_t> receivedPackages_{0};
    std::atomic<uint32_t> sentBytes_{0};
    std::atomic<uint32_t> sentPackages_{0};
    std::atomic<uint32_t> droppedPackages_{0};
    uint64_t queuedReceived_ = 0;  // bytes of received messages in queue_; under mutex_
    std::multimap<Key, std::unique_ptr<netIoPackageHandler>> handlers_;
    std::vector<Pending> pendingHandlers_;
    netQueue queue_;
    netQueue delivering_;  // the outermost processAll's messages; keeps its storage between passes
    std::map<uint32_t, Spares> spares_;
    std::vector<std::unique_ptr<netBuffer>> spareBuffers_;
    netBuffer outgoing_;  // the owner thread's send buffer, kept between sends
    netMutex mutex_;
    int deliveryDepth_ = 0;
    std::thread::id ownerThread_ = std::this_thread::get_id();  // > 0 while handlers run; nested purges wait
};

}  // namespace net
