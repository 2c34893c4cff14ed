#include "tools/lib/memory_store.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/io/data_store.h"

namespace qrn::tools {
namespace {

class StringStore final : public DataStore {
public:
    explicit StringStore(std::string& bytes) : bytes_(bytes) {}
    // A store over its own copy.
    explicit StringStore(std::string&& bytes) : owned_(std::move(bytes)), bytes_(owned_) {}

    std::uint32_t write(std::uint32_t offset, const void* buffer, std::uint32_t count) override
    {
        if (bytes_.size() < std::size_t{offset} + count) bytes_.resize(std::size_t{offset} + count);
        std::memcpy(bytes_.data() + offset, buffer, count);
        return count;
    }

    std::uint32_t read(std::uint32_t offset, void* buffer, std::uint32_t count) override
    {
        if (offset >= bytes_.size()) return 0;
        const std::size_t got = std::min<std::size_t>(count, bytes_.size() - offset);
        std::memcpy(buffer, bytes_.data() + offset, got);
        return static_cast<std::uint32_t>(got);
    }

private:
    std::string owned_;
    std::string& bytes_;
};

}  // namespace

Archive memory_archive(const std::string& name, std::string& bytes)
{
    return Archive(name, std::make_unique<StringStore>(bytes), 0, 0, true);
}

Archive reading_archive(const std::string& name, const std::string& bytes)
{
    return Archive(name, std::make_unique<StringStore>(std::string(bytes)), 0, static_cast<std::uint32_t>(bytes.size()),
                   false);
}

}  // namespace qrn::tools
