#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "engine/io/archive.h"
#include "engine/io/data_store.h"

namespace corvane_test {

// A data store over bytes in memory that a test can look at. Writes past the end
// extend it; `capacity` makes writes stop there, as on a full disk. Counts its calls.
class MemoryDataStore final : public qrn::DataStore {
public:
    explicit MemoryDataStore(std::shared_ptr<std::string> bytes) : bytes_(std::move(bytes)) {}

    std::uint32_t write(std::uint32_t offset, const void* buffer, std::uint32_t count) override
    {
        ++writes;
        const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{offset} + count, capacity);
        if (end <= offset) return 0;
        if (bytes_->size() < end) bytes_->resize(end);
        std::memcpy(bytes_->data() + offset, buffer, end - offset);
        return static_cast<std::uint32_t>(end - offset);
    }

    std::uint32_t read(std::uint32_t offset, void* buffer, std::uint32_t count) override
    {
        ++reads;
        if (offset >= bytes_->size()) return 0;
        const std::size_t got = std::min<std::size_t>(count, bytes_->size() - offset);
        std::memcpy(buffer, bytes_->data() + offset, got);
        return static_cast<std::uint32_t>(got);
    }

    std::uint64_t capacity = std::numeric_limits<std::uint64_t>::max();
    int reads = 0;
    int writes = 0;

private:
    std::shared_ptr<std::string> bytes_;
};

// An archive over `bytes` (shared, so the test sees what is written): fixed over
// the whole text, or growable and empty.
inline qrn::Archive fixed_archive(std::string name, std::shared_ptr<std::string> bytes)
{
    const auto size = static_cast<std::uint32_t>(bytes->size());
    return qrn::Archive(std::move(name), std::make_unique<MemoryDataStore>(std::move(bytes)), 0, size, false);
}

inline qrn::Archive fixed_archive(std::string name, const std::string& bytes)
{
    return fixed_archive(std::move(name), std::make_shared<std::string>(bytes));
}

inline qrn::Archive growable_archive(std::string name, std::shared_ptr<std::string> bytes)
{
    return qrn::Archive(std::move(name), std::make_unique<MemoryDataStore>(std::move(bytes)), 0, 0, true);
}

}  // namespace corvane_test
