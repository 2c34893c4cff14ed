#pragma once

#include <enet/protocol.h>

#include <cstddef>
#include <cstdint>

// Reads the commands of one ENet datagram (ENet's own protocol header), so a
// relay in a check can lose a chosen one (the disconnect notice, say) on its
// way, and a check can tell what crossed it. Our hosts send no checksum and
// compress nothing.
namespace corvane_test {

// Calls `visit(kind, data, data_size)` for each command of `bytes` in order;
// `data` is what a send command carries (a whole packet, or a fragment's part
// of one), else null. False when `bytes` is not an ENet datagram read whole.
template <class Visit>
bool for_each_enet_command(const std::uint8_t* bytes, std::size_t size, Visit visit)
{
    if (size < offsetof(ENetProtocolHeader, sentTime)) return false;
    const unsigned peer_field = (unsigned{bytes[0]} << 8) | bytes[1];
    if (peer_field & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return false;
    std::size_t at = (peer_field & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader)
                                                                        : offsetof(ENetProtocolHeader, sentTime);
    while (at < size) {
        if (at + sizeof(ENetProtocolCommandHeader) > size) return false;
        const unsigned kind = bytes[at] & ENET_PROTOCOL_COMMAND_MASK;
        std::size_t length = 0, data_field = 0;  // data_field: where a sent packet's length is, 0 for none
        switch (kind) {
            case ENET_PROTOCOL_COMMAND_ACKNOWLEDGE:
                length = sizeof(ENetProtocolAcknowledge);
                break;
            case ENET_PROTOCOL_COMMAND_CONNECT:
                length = sizeof(ENetProtocolConnect);
                break;
            case ENET_PROTOCOL_COMMAND_VERIFY_CONNECT:
                length = sizeof(ENetProtocolVerifyConnect);
                break;
            case ENET_PROTOCOL_COMMAND_DISCONNECT:
                length = sizeof(ENetProtocolDisconnect);
                break;
            case ENET_PROTOCOL_COMMAND_PING:
                length = sizeof(ENetProtocolPing);
                break;
            case ENET_PROTOCOL_COMMAND_BANDWIDTH_LIMIT:
                length = sizeof(ENetProtocolBandwidthLimit);
                break;
            case ENET_PROTOCOL_COMMAND_THROTTLE_CONFIGURE:
                length = sizeof(ENetProtocolThrottleConfigure);
                break;
            case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
                length = sizeof(ENetProtocolSendReliable);
                data_field = offsetof(ENetProtocolSendReliable, dataLength);
                break;
            case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
                length = sizeof(ENetProtocolSendUnreliable);
                data_field = offsetof(ENetProtocolSendUnreliable, dataLength);
                break;
            case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
                length = sizeof(ENetProtocolSendUnsequenced);
                data_field = offsetof(ENetProtocolSendUnsequenced, dataLength);
                break;
            case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
            case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
                length = sizeof(ENetProtocolSendFragment);
                data_field = offsetof(ENetProtocolSendFragment, dataLength);
                break;
            default:
                return false;
        }
        if (at + length > size) return false;
        std::size_t carried = 0;
        if (data_field != 0) carried = (std::size_t{bytes[at + data_field]} << 8) | bytes[at + data_field + 1];
        if (at + length + carried > size) return false;
        visit(kind, carried != 0 ? bytes + at + length : nullptr, carried);
        at += length + carried;
    }
    return true;
}

// Whether `bytes` is an ENet datagram carrying a command of kind `command`
// (ENET_PROTOCOL_COMMAND_DISCONNECT, say).
inline bool carries_enet_command(const std::uint8_t* bytes, std::size_t size, unsigned command)
{
    bool carries = false;
    return for_each_enet_command(
               bytes, size, [&](unsigned kind, const std::uint8_t*, std::size_t) { carries |= kind == command; }) &&
           carries;
}

// Whether `bytes` is an ENet datagram carrying a whole reliable packet whose
// first byte is `first`.
inline bool carries_enet_packet(const std::uint8_t* bytes, std::size_t size, std::uint8_t first)
{
    bool carries = false;
    return for_each_enet_command(bytes, size,
                                 [&](unsigned kind, const std::uint8_t* data, std::size_t data_size) {
                                     carries |= kind == ENET_PROTOCOL_COMMAND_SEND_RELIABLE && data_size > 0 &&
                                                data[0] == first;
                                 }) &&
           carries;
}

}  // namespace corvane_test
