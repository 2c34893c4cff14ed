#include "Source/net/netPackage.h"

#include "Source/net/netSystem.h"

namespace net {

void netPackage::setPriority(uint32_t priority)
{
    if (priority == kSendPriorityHigh) {
        sendFlags = (sendFlags & ~kSendPriorityLow) | kSendPriorityHigh;
    } else if (priority == kSendPriorityLow) {
        sendFlags = (sendFlags & ~kSendPriorityHigh) | kSendPriorityLow;
    } else {
        sendFlags |= priority;
    }
}

void writeMessage(const netPackage& package, netBuffer& buffer)
{
    const uint32_t header[2] = {package.typeId(), package.targetId};
    buffer.writeField(header, sizeof header);
    package.write(buffer);
}

bool readMessageHeader(netBuffer& buffer, netMessageHeader& header)
{
    if (!buffer.seek(0)) return false;
    uint32_t words[2];
    if (!buffer.readField(words, sizeof words)) return false;
    header.typeId = words[0];
    header.targetId = words[1];
    return true;
}

std::unique_ptr<netPackage> readMessage(netBuffer& buffer)
{
    netMessageHeader header;
    if (!readMessageHeader(buffer, header)) return nullptr;
    netSystem* system = netSystem::instance();
    if (!system) return nullptr;
    std::unique_ptr<netPackage> package = system->createPackage(header.typeId);
    if (!package) return nullptr;
    package->read(buffer);
    package->targetId = header.targetId;
    return package;
}

}  // namespace net
