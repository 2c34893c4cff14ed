#pragma once

#include <cstdint>

namespace qrn {

// A random-access byte store of at most 4 GB (in practice one open file). Archives
// share a store through a SmartHandle; the last archive over it deletes it.
class DataStore {
public:
    virtual ~DataStore() = default;

    // Writes `count` bytes from `buffer` at the absolute byte `offset`; answers how many
    // were written (fewer, or 0, when the write fails).
    virtual std::uint32_t write(std::uint32_t offset, const void* buffer, std::uint32_t count) = 0;

    // Reads up to `count` bytes at `offset` into `buffer`; answers how many were read.
    virtual std::uint32_t read(std::uint32_t offset, void* buffer, std::uint32_t count) = 0;

    // Makes what was written so far the store's lasting content (a file being created
    // replaces its old version). Throws std::runtime_error when that fails. Stores
    // that write in place have nothing to do.
    virtual void commit() {}
};

}  // namespace qrn
