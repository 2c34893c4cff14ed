#pragma once

#include <cstdint>

// The name of a Target in the current map: a 32-bit signed value whose bits 8
// to 31 hold the handle-table entry index and bits 0 to 7 an 8-bit serial.
// -1 names nothing. Handles travel in messages, targets, the AI and the network
// code; the object behind one is looked up at every use and may be gone.
using ObjectHandle = std::int32_t;

inline constexpr ObjectHandle kNoObject = -1;

// The entry index (arithmetic shift, so a negative value gives a negative index).
constexpr std::int32_t handle_index(ObjectHandle handle) { return handle >> 8; }

// The 8-bit serial in the low byte.
constexpr std::uint32_t handle_serial(ObjectHandle handle) { return static_cast<std::uint32_t>(handle) & 0xFFu; }

// index must lie in 0 .. 0x7FFFFF so that the value stays non-negative.
constexpr ObjectHandle make_handle(std::int32_t index, std::uint32_t serial)
{
    return static_cast<ObjectHandle>((static_cast<std::uint32_t>(index) << 8) | (serial & 0xFFu));
}
