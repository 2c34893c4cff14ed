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
    queue_.push_back(netQueueEntry{senderId, std::move(buffer), origin});
    queuedBytes_.fetch_add(size, std::memory_order_relaxed);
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
    netSystem* system = netSystem::instance();
    try {
        while (!local.empty()) {
            netQueueEntry entry = std::move(local.front());
            local.pop_front();
            netMessageHeader header;
            if (!entry.buffer || !readMessageHeader(*entry.buffer, header)) continue;
            // A peer may send data, never the library's own events: those
            // would let it fake a player leaving or a send completing.
            if (entry.origin == netOrigin::received && isEventTypeId(header.typeId)) continue;
            std::unique_ptr<netPackage> package = system ? system->createPackage(header.typeId) : nullptr;
            if (!package) continue;
            package->read(*entry.buffer);
            entry.buffer.reset();
            package->targetId = header.targetId;
            package->senderId = entry.sender;
            if (header.typeId == kCollectionTypeId) {
                static_cast<netCollectionPackage&>(*package).unpack(local, entry.origin);
                continue;
            }
            handOut(*package);
        }
    } catch (...) {
        {
            netCriticalSectionHolder hold(mutex_);
            while (!local.empty()) {
                queue_.push_front(std::move(local.back()));
                local.pop_back();
            }
        }
        purge();
        throw;
    }
}

void netIoInterface::processAll()
{
    assert(onOwnerThread());
    purge();
    netQueue local;
    {
        netCriticalSectionHolder hold(mutex_);
        local.swap(queue_);
    }
    deliverQueue(local);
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
