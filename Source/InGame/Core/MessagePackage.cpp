#include "Source/InGame/Core/MessagePackage.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Source/InGame/Core/MessageReceiver.h"
#include "Source/InGame/Core/Messages.h"
#include "platform/win32/debug_output.h"

void MessagePackage::write(net::netBuffer& buffer) const
{
    const uint32_t byteCount = messages.size();
    buffer.write(byteCount);
    buffer.writeField(messages.data(), byteCount);
}

void MessagePackage::read(net::netBuffer& buffer)
{
    uint32_t byteCount = 0;
    if (!buffer.read(byteCount)) return;
    // Checked against what the message holds before anything is allocated.
    if (byteCount > buffer.remaining()) return;
    if (byteCount == 0) return;
    if (messages.assign(buffer.data() + buffer.cursor(), byteCount)) buffer.skip(byteCount);
}

void MessagePackage::addMessage(const Message& message)
{
    const uint8_t kind = message.kind();
    messages.write(kind);
    message.write(messages);
}

namespace {

template <class Kind, class Use>
void use_default(Use& use)
{
    Kind message;
    use(message);
}

// Builds the default message of kind on the stack, hands it to use and
// answers true; false for a kind outside 2 to 10. Reading a batch then
// allocates nothing per message.
template <class... Kinds>
struct MessageKinds {
    template <class Use>
    static bool with_message(std::uint8_t kind, Use&& use)
    {
        return ((kind == Kinds::kKind ? (use_default<Kinds>(use), true) : false) || ...);
    }
};

// The time and damage of a message from a peer must be numbers: a NaN or an
// infinity would reach a health or a clock.
bool has_finite_numbers(const NetworkMessage& message)
{
    if (!std::isfinite(message.time)) return false;
    if (message.kind() == RangedHitMessage::kKind)
        return std::isfinite(static_cast<const RangedHitMessage&>(message).damage);
    if (message.kind() == DeathMessage::kKind) return std::isfinite(static_cast<const DeathMessage&>(message).damage);
    return true;
}

using GameMessages = MessageKinds<RangedMissMessage, RangedHitMessage, CloseHitMessage, DeathMessage,
                                  ArmorBrokenMessage, PickUpMessage, RemoveMessage, SpawnPickUpMessage,
                                  RemovePickUpMessage>;

}  // namespace

void MessagePackage::dispatchMessages(const std::vector<MessageReceiver*>& receivers)
{
    if (!messages.seek(0)) return;
    while (messages.cursor() < messages.size()) {
        uint8_t kind = 0;
        if (!messages.read(kind)) break;
        const bool known = GameMessages::with_message(kind, [&](NetworkMessage& message) {
            message.read(messages);
            if (has_finite_numbers(message))
                deliver(receivers, message);
            else
                win32::OutputDebugStringA("MessagePackage: dropped a message of kind " + std::to_string(kind) +
                                          " whose time or damage is not a finite number\n");
        });
        if (!known) {
            win32::OutputDebugStringA(kBadKindLine);
            break;
        }
    }
    // Later messages are appended after the ones there.
    messages.seekEnd();
}

void MessagePackage::deliver(const std::vector<MessageReceiver*>& receivers, Message& message)
{
    // By index, re-reading the list: a receiver may change it while it is
    // walked. Receivers appended meanwhile start with the next message.
    const std::size_t count = receivers.size();
    for (std::size_t i = 0; i < count && i < receivers.size(); ++i) {
        MessageReceiver* receiver = receivers[i];
        if (receiver) message.dispatch(*receiver);
    }
}
