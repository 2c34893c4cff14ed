// Messages a peer sends, as the net library decodes them: any bytes as one
// message of the game's registered package types, and the same body under
// every type id of the game and the collection, whose entries are decoded in
// turn. A package once decoded writes itself again and reads back without
// fault; nothing a peer sends may crash, hang or leak.

#include <cstring>
#include <memory>

#include "Source/Multiplayer/Packages/GamePackages.h"
#include "Source/net/netBuffer.h"
#include "Source/net/netCollectionPackage.h"
#include "Source/net/netPackage.h"
#include "Source/net/netSystem.h"
#include "fuzz/fuzz_support.h"

namespace {

net::netSystem& game_system()
{
    static net::netSystem* system = [] {
        auto* made = new net::netSystem;
        registerGamePackages(*made);
        return made;
    }();
    return *system;
}

// Decodes one message; a decoded package is written and read once more, and
// a collection's entries are decoded as messages of their own.
void decode_message(const std::uint8_t* bytes, std::size_t size, int depth)
{
    net::netBuffer buffer(0);
    if (!buffer.assign(bytes, static_cast<std::uint32_t>(size))) return;
    buffer.seek(0);
    std::unique_ptr<net::netPackage> package = net::readMessage(buffer);
    if (!package) return;
    net::netBuffer again(0);
    net::writeMessage(*package, again);
    again.seek(0);
    const std::unique_ptr<net::netPackage> reread = net::readMessage(again);
    corvane_fuzz::fuzz_check(reread != nullptr, "a package did not read back what it wrote");
    corvane_fuzz::fuzz_check(reread->typeId() == package->typeId(), "a package read back as another type");
    if (depth > 0) return;
    if (auto* collection = dynamic_cast<net::netCollectionPackage*>(package.get())) {
        net::netQueue entries;
        collection->unpack(entries, net::netOrigin::received);
        for (const net::netQueueEntry& entry : entries)
            if (entry.buffer) decode_message(entry.buffer->data(), entry.buffer->size(), depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    game_system();
    decode_message(data, size, 0);
    // The input's body under each game type id and the collection's.
    const std::size_t body = size >= net::kMessageHeaderSize ? size - net::kMessageHeaderSize : size;
    const std::uint8_t* from = data + (size - body);
    std::unique_ptr<std::uint8_t[]> message(new std::uint8_t[net::kMessageHeaderSize + body]);
    std::memset(message.get(), 0, net::kMessageHeaderSize);
    if (body > 0) std::memcpy(message.get() + net::kMessageHeaderSize, from, body);
    const auto with_type = [&](std::uint32_t type_id) {
        std::memcpy(message.get(), &type_id, 4);
        decode_message(message.get(), net::kMessageHeaderSize + body, 0);
    };
    for (std::uint32_t type_id : kGamePackageTypeIds) with_type(type_id);
    with_type(net::kCollectionTypeId);
    return 0;
}
