#include "Source/net/netCollectionPackage.h"

#include <cstring>

namespace net {

void netCollectionPackage::write(netBuffer& buffer) const
{
    const uint32_t head[2] = {body.size(), entryCount};
    buffer.writeField(head, sizeof head);
    buffer.writeField(body.data(), body.size());
}

void netCollectionPackage::read(netBuffer& buffer)
{
    body.setSize(0);
    entryCount = 0;
    byteCount = 0;
    uint32_t head[2] = {0, 0};
    if (!buffer.readField(head, sizeof head)) return;
    // Nothing of the body is taken when the stated count claims more than
    // remains, so the collection then carries no entries.
    if (head[0] > buffer.remaining()) return;
    if (head[0] > 0) {
        if (!body.writeField(buffer.data() + buffer.cursor(), head[0])) {
            body.setSize(0);
            return;
        }
        buffer.skip(head[0]);
    }
    byteCount = head[0];
    entryCount = head[1];
}

void netCollectionPackage::add(const netPackage& package)
{
    if (package.typeId() == kCollectionTypeId) {
        merge(static_cast<const netCollectionPackage&>(package));
        return;
    }
    ++entryCount;
    // The package writes itself straight after its head; its length is filled
    // in afterwards, so adding copies nothing and needs no buffer of its own.
    const uint32_t head[3] = {package.typeId(), package.targetId, 0};
    body.writeField(head, sizeof head);
    const uint32_t start = body.size();
    package.write(body);
    const uint32_t length = body.size() - start;
    if (start >= sizeof length) std::memcpy(body.data() + start - sizeof length, &length, sizeof length);
    byteCount = body.size();
}

void netCollectionPackage::merge(const netCollectionPackage& other)
{
    if (other.entryCount == 0) return;
    entryCount += other.entryCount;
    body.writeField(other.body.data(), other.body.size());
    byteCount = body.size();
}

void netCollectionPackage::clear()
{
    body.release();
    byteCount = entryCount = 0;
}

void netCollectionPackage::eraseIf(const std::function<bool(uint32_t, const uint8_t*, uint32_t)>& drop)
{
    uint8_t* data = body.data();
    const uint32_t size = body.size();
    uint32_t from = 0, to = 0, kept = 0;
    for (uint32_t i = 0; i < entryCount; ++i) {
        uint32_t head[3];  // type id, target id, body length
        if (size - from < sizeof head) break;
        std::memcpy(head, data + from, sizeof head);
        if (head[2] > size - from - sizeof head) break;
        const uint32_t whole = static_cast<uint32_t>(sizeof head) + head[2];
        if (!drop(head[0], data + from + sizeof head, head[2])) {
            std::memmove(data + to, data + from, whole);
            to += whole;
            ++kept;
        }
        from += whole;
    }
    body.setSize(to);
    body.seekEnd();  // the next add() appends
    byteCount = to;
    entryCount = kept;
}

void netCollectionPackage::unpack(netQueue& queue, netOrigin origin, std::vector<std::unique_ptr<netBuffer>>* spares)
{
    const uint8_t* data = body.data();
    const uint64_t size = body.size();
    uint64_t pos = 0;
    for (uint32_t i = 0; i < entryCount; ++i) {
        uint32_t head[3];  // type id, target id, body length
        if (size - pos < sizeof head) return;
        std::memcpy(head, data + pos, sizeof head);
        pos += sizeof head;
        const uint32_t length = head[2];
        if (length > size - pos) return;
        const uint8_t* bytes = data + pos;
        pos += length;
        if (head[0] == kCollectionTypeId) continue;
        // length < size <= 2^32 - 1, and the entry's own 12-byte head came
        // out of that size too, so length + 8 fits.
        std::unique_ptr<netBuffer> message;
        if (spares && !spares->empty()) {
            message = std::move(spares->back());
            spares->pop_back();
            message->setSize(0);
        } else {
            message = std::make_unique<netBuffer>(length + 8);
        }
        message->writeField(head, 8);
        message->writeField(bytes, length);
        queue.push_back(netQueueEntry{senderId, std::move(message), origin});
    }
}

}  // namespace net
