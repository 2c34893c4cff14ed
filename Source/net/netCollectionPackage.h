#pragma once
// A package that bundles many packages into one message. Entries travel as
// {type id, target id, body length, body} after an 8-byte {byteCount,
// entryCount} head.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "Source/net/netBuffer.h"
#include "Source/net/netPackage.h"

namespace net {

constexpr uint32_t kCollectionTypeId = 1;

// Where a queued message came from: made by this program (a transport's
// event conversion, a test) or received from a peer. Received messages may
// not carry the library's own event packages.
enum class netOrigin : uint8_t { local, received };

// One queued message: the sending player and the message bytes (owned).
struct netQueueEntry {
    uint32_t sender = 0;
    std::unique_ptr<netBuffer> buffer;
    netOrigin origin = netOrigin::local;
};
using netQueue = std::deque<netQueueEntry>;

class netCollectionPackage : public netPackage {
public:
    std::string name() const override { return "netCollectionPackage"; }
    uint32_t typeId() const override { return kCollectionTypeId; }
    void write(netBuffer& buffer) const override;
    // A stated byte count larger than what remains leaves the collection
    // empty. The body keeps its storage from an earlier read.
    void read(netBuffer& buffer) override;

    // Appends `package` as one entry; a collection is merged entry by entry.
    void add(const netPackage& package);
    void merge(const netCollectionPackage& other);
    void clear();
    // Drops every entry for which `drop(typeId, body, length)` answers true
    // and keeps the others in their order; a torn tail is dropped with them.
    void eraseIf(const std::function<bool(uint32_t typeId, const uint8_t* body, uint32_t length)>& drop);
    // Appends every entry to `queue` as a standalone message, with this
    // collection's senderId and `origin`, in the order added. Stops at the
    // first entry that does not fit in the rest of the body. Nested
    // collection entries are dropped: add() merges collections, so only a
    // forged message nests them. With `spares`, the entries' buffers are
    // taken from there (emptied first) while any are left.
    void unpack(netQueue& queue, netOrigin origin = netOrigin::local,
                std::vector<std::unique_ptr<netBuffer>>* spares = nullptr);

    uint32_t byteCount = 0;
    uint32_t entryCount = 0;
    netBuffer body;
};

}  // namespace net
