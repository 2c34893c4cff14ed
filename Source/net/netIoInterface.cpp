#include "Source/net/netIoInterface.h"

#include <cassert>
#include <cstring>

#include "Source/net/netEvents.h"
#include "Source/net/netSystem.h"

namespace net {

namespace {

// Type id of a queued message without touching its cursor; false when the
// message is shorter than its header.
bool peekTypeId(const netBuffer* buffer, uint32_t& typeId)
{
    if (!buffer || buffer->size() < kMessageHeaderSize) return false;
    std::memcpy(&typeId, buffer->data(), 4);
    return true;
}

// Messages up to this size leave their package for reuse; a larger one (a
// peer's megabyte of text, say) would keep its storage alive for good.
constexpr uint32_t kReusedMessageSize = 4096;
// Instances kept per type: one per level of nested delivery that needs it.
constexpr size_t kSparesPerType = 4;
// Message buffers kept for the entries of later collections: a broadcast's worth.
constexpr size_t kSpareBuffers = 64;

// Keeps the depth counter right when a handler throws.
struct DepthGuard {
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    int& depth_;
};

}  // namespace

netIoInterface::netIoInterface() = default;

netIoInterface::~netIoInterface()
{
    netCriticalSectionHolder hold(mutex_);
    handlers_.clear();
    pendingHandlers_.clear();
    queue_.clear();
}

void netIoInterface::queueBuffer(std::unique_ptr<netBuffer> buffer, uint32_t senderId, netOrigin origin)
{
    if (!buffer || buffer->size() > kMaxMessageSize) return;
    const uint32_t size = buffer->size();
    netCriticalSectionHolder hold(mutex_);
    if (origin == netOrigin::received) {
        if (queuedReceived_ > 0 && queuedReceived_ + size > kMaxQueuedReceivedBytes) {
            droppedPackages_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        queuedReceived_ += size;
    }
    queue_.push_back(netQueueEntry{senderId, std::move(buffer), origin});
    queuedBytes_.fetch_add(size, std::memory_order_relaxed);
}

void netIoInterface::recountQueued()
{
    queuedReceived_ = 0;
    for (const netQueueEntry& entry : queue_)
        if (entry.origin == netOrigin::received && entry.buffer) queuedReceived_ += entry.buffer->size();
}

void netIoInterface::countReceived(uint32_t bytes)
{
    receivedBytes_.fetch_add(bytes, std::memory_order_relaxed);
    receivedPackages_.fetch_add(1, std::memory_order_relaxed);
}

void netIoInterface::countSent(uint32_t bytes)
{
    sentBytes_.fetch_add(bytes, std::memory_order_relaxed);
    sentPackages_.fetch_add(1, std::memory_order_relaxed);
}

netBuffer& netIoInterface::writeOutgoing(const netPackage& package, netBuffer& spare)
{
    netBuffer& buffer = onOwnerThread() ? outgoing_ : spare;
    buffer.setSize(0);
    writeMessage(package, buffer);
    return buffer;
}

void netIoInterface::purge()
{
    // A nested delivery (a handler that processes the queue) must not change
    // the map its caller is walking; the outermost pass purges.
    if (deliveryDepth_ > 0) return;
    for (auto it = handlers_.begin(); it != handlers_.end();) {
        it = it->second->active ? std::next(it) : handlers_.erase(it);
    }
    for (Pending& p : pendingHandlers_) {
        // A multimap inserts after the equal keys: registration order holds.
        if (p.handler->active) handlers_.emplace(p.key, std::move(p.handler));
    }
    pendingHandlers_.clear();
}

void netIoInterface::handOut(netPackage& package)
{
    ++deliveredPackages_;
    DepthGuard depth(deliveryDepth_);
    const auto [first, last] = handlers_.equal_range(Key{package.typeId(), package.targetId});
    for (auto it = first; it != last; ++it) {
        if (it->second->active) it->second->handle(&package);
    }
}

void netIoInterface::deliverQueue(netQueue& local)
{
    try {
        while (!local.empty()) {
            netQueueEntry entry = std::move(local.front());
            local.pop_front();
            netMessageHeader header;
            if (!entry.buffer || !readMessageHeader(*entry.buffer, header)) continue;
            // A peer may send data, never the library's own events: those
            // would let it fake a player leaving or a send completing.
            if (entry.origin == netOrigin::received && isEventTypeId(header.typeId)) continue;
            netPackageType made;
            std::unique_ptr<netPackage> package = takePackage(header.typeId, made);
            if (!package) continue;
            package->read(*entry.buffer);
            const bool reusable = entry.buffer->size() <= kReusedMessageSize;
            keepBuffer(std::move(entry.buffer));
            package->targetId = header.targetId;
            package->senderId = entry.sender;
            if (header.typeId == kCollectionTypeId) {
                static_cast<netCollectionPackage&>(*package).unpack(local, entry.origin, &spareBuffers_);
            } else {
                handOut(*package);
            }
            if (reusable) keepPackage(header.typeId, made, std::move(package));
        }
    } catch (...) {
        {
            netCriticalSectionHolder hold(mutex_);
            while (!local.empty()) {
                queue_.push_front(std::move(local.back()));
                local.pop_back();
            }
            recountQueued();
        }
        purge();
        throw;
    }
}

std::unique_ptr<netPackage> netIoInterface::takePackage(uint32_t typeId, netPackageType& made)
{
    const netSystem* system = netSystem::instance();
    const netPackageType* type = system ? system->packageType(typeId) : nullptr;
    if (!type) return nullptr;
    made = *type;
    if (const auto found = spares_.find(typeId); found != spares_.end()) {
        Spares& spares = found->second;
        const bool sameClass = spares.made.factory == type->factory && spares.made.renew == type->renew;
        if (!sameClass) spares.packages.clear();
        if (sameClass && !spares.packages.empty()) {
            std::unique_ptr<netPackage> package = std::move(spares.packages.back());
            spares.packages.pop_back();
            return package;
        }
    }
    return type->factory();
}

void netIoInterface::keepBuffer(std::unique_ptr<netBuffer> buffer)
{
    if (buffer->capacity() <= kReusedMessageSize && spareBuffers_.size() < kSpareBuffers) {
        spareBuffers_.push_back(std::move(buffer));
    }
}

void netIoInterface::keepPackage(uint32_t typeId, const netPackageType& made, std::unique_ptr<netPackage> package)
{
    // A handler may have changed anything: the reset comes before the keeping.
    if (!made.renew || !made.renew(*package)) return;
    Spares& spares = spares_[typeId];  // only registered type ids get here
    if (spares.made.factory != made.factory || spares.made.renew != made.renew) {
        spares.packages.clear();
        spares.made = made;
    }
    if (spares.packages.size() < kSparesPerType) spares.packages.push_back(std::move(package));
}

void netIoInterface::processAll()
{
    assert(onOwnerThread());
    purge();
    if (deliveryDepth_ > 0) {
        // A handler's nested pass: the outer pass still holds delivering_.
        netQueue local;
        {
            netCriticalSectionHolder hold(mutex_);
            local.swap(queue_);
            queuedReceived_ = 0;
        }
        deliverQueue(local);
    } else {
        // The swap hands the queue the emptied storage of the last pass, so
        // neither side allocates a new queue per pass.
        {
            netCriticalSectionHolder hold(mutex_);
            delivering_.swap(queue_);
            queuedReceived_ = 0;
        }
        deliverQueue(delivering_);
    }
    purge();
}

void netIoInterface::processType(uint32_t typeId)
{
    assert(onOwnerThread());
    purge();
    netQueue local;
    {
        netCriticalSectionHolder hold(mutex_);
        netQueue rest;
        for (netQueueEntry& entry : queue_) {
            uint32_t queuedType = 0;
            const bool wanted = peekTypeId(entry.buffer.get(), queuedType) && queuedType == typeId;
            (wanted ? local : rest).push_back(std::move(entry));
        }
        queue_.swap(rest);
        recountQueued();
    }
    deliverQueue(local);
    purge();
}

bool netIoInterface::holdsQueued(uint32_t typeId)
{
    netCriticalSectionHolder hold(mutex_);
    for (const netQueueEntry& entry : queue_) {
        uint32_t queuedType = 0;
        if (peekTypeId(entry.buffer.get(), queuedType) && queuedType == typeId) return true;
    }
    return false;
}

void netIoInterface::deliver(netPackage& package)
{
    assert(onOwnerThread());
    purge();
    handOut(package);
    purge();
}

}  // namespace net
