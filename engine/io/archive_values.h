#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "engine/io/archive.h"

namespace qrn {

// Reads count little-endian values of a trivially copyable type (integers,
// floats, records of them) at the archive's position. Throws the archive's
// std::range_error when the value runs past the end of a fixed archive, and
// std::runtime_error when the store delivers fewer bytes.
template <class T>
requires std::is_trivially_copyable_v<T>
void read_values(Archive& archive, T* values, std::uint64_t count)
{
    if (count == 0) return;
    const std::uint64_t bytes = count * sizeof(T);
    if (count > std::numeric_limits<std::uint32_t>::max() / sizeof(T)) {
        throw std::range_error("Archive::checked_read() Attempt to read past end of archive '" + archive.name() + "'");
    }
    if (archive.checked_read(values, static_cast<std::uint32_t>(bytes)) != bytes) {
        throw std::runtime_error("Archive '" + archive.name() + "' ends before its data");
    }
}

template <class T>
requires std::is_trivially_copyable_v<T> T read_value(Archive& archive)
{
    T value;
    read_values(archive, &value, 1);
    return value;
}

// Writes one value as it lies in memory (little-endian).
template <class T>
requires std::is_trivially_copyable_v<T>
void write_value(Archive& archive, const T& value) { archive.checked_write(&value, sizeof(T)); }

// Bytes left between the position and the end of a fixed archive.
inline std::uint32_t bytes_left(const Archive& archive)
{
    return archive.position() < archive.size() ? archive.size() - archive.position() : 0;
}

}  // namespace qrn
