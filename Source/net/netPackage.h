#pragma once
// Base of every package that crosses the network, and the message form:
// an 8-byte header {type id, target id} followed by the package's body.

#include <cstdint>
#include <memory>
#include <string>

#include "Source/net/netBuffer.h"

namespace net {

// Send flags passed to the transport unchanged.
constexpr uint32_t kSendGuaranteed = 0x8;
constexpr uint32_t kSendPriorityHigh = 0x80;
constexpr uint32_t kSendPriorityLow = 0x40;

// Size of the header in front of every message.
constexpr uint32_t kMessageHeaderSize = 8;

class netMemManagedObject {};

class netPackage : public netMemManagedObject {
public:
    netPackage() = default;
    netPackage(const netPackage&) = default;
    netPackage& operator=(const netPackage&) = default;
    virtual ~netPackage() = default;

    virtual std::string name() const { return "Unnamed"; }
    virtual uint32_t typeId() const { return 0; }
    // Appends the body under the field rules of netBuffer.
    virtual void write(netBuffer& buffer) const = 0;
    // Reads the body from the cursor; fields that are not all there keep
    // their values.
    virtual void read(netBuffer& buffer) = 0;

    // 0x80 makes the package high priority, 0x40 low priority (each clears
    // the other); any other value is OR-ed into the flags.
    void setPriority(uint32_t priority);

    uint32_t targetId = 0;  // addressed object; second header word
    uint32_t senderId = 0;  // set on receipt, never on the wire
    uint32_t sendFlags = kSendGuaranteed;
};

// Builds the message of `package` in `buffer`: header, then body.
void writeMessage(const netPackage& package, netBuffer& buffer);

// Header of a message buffer, read from position 0 within the written size.
struct netMessageHeader {
    uint32_t typeId = 0;
    uint32_t targetId = 0;
};
// False for a buffer shorter than the header. Leaves the cursor after it.
bool readMessageHeader(netBuffer& buffer, netMessageHeader& header);

// Turns a message back into a package through the net system's factory map:
// null for a message shorter than the header, a type id without factory or
// without a net system. The package's targetId comes from the header.
std::unique_ptr<netPackage> readMessage(netBuffer& buffer);

}  // namespace net
