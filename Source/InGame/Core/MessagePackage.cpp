#include "Source/InGame/Core/MessagePackage.h"

#include <memory>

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

void MessagePackage::dispatchMessages(const std::vector<MessageReceiver*>& receivers)
{
    if (!messages.seek(0)) return;
    while (messages.cursor() < messages.size()) {
        uint8_t kind = 0;
        if (!messages.read(kind)) break;
        std::unique_ptr<NetworkMessage> message = make_message(kind);
        if (!message) {
            win32::OutputDebugStringA(kBadKindLine);
            break;
        }
        message->read(messages);
        deliver(receivers, *message);
    }
    // Later messages are appended after the ones there.
    messages.seekEnd();
}

void MessagePackage::deliver(const std::vector<MessageReceiver*>& receivers, Message& message)
{
    for (MessageReceiver* receiver : receivers) {
        if (receiver) message.dispatch(*receiver);
    }
}
