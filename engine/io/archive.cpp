#include "engine/io/archive.h"

#include <algorithm>
#include <stdexcept>

namespace qrn {
namespace {

// String and line reads ask the store for this many bytes at a time.
constexpr std::uint32_t kChunkSize = 512;

}  // namespace

Archive::Archive(std::string name, std::unique_ptr<DataStore> store, std::uint32_t base, std::uint32_t size,
                 bool growable)
    : name_(std::move(name)), store_(store.release()), base_(base), size_(size), growable_(growable)
{
}

Archive::Archive(const Archive& parent, std::uint32_t offset, std::uint32_t size, bool growable)
    : name_(parent.name_), store_(parent.store_), base_(parent.base_ + offset), size_(size), growable_(growable)
{
    if (!parent.growable_ && (growable || std::uint64_t{offset} + size > parent.size_))
        throw std::range_error("Attempt to grow archive beyond limits");
}

void Archive::set_position(std::uint32_t offset, int mode)
{
    std::uint32_t position;
    switch (mode) {
        case kRelative:
            position = position_ + offset;
            break;
        case kFromEnd:
            position = size_ - offset;
            break;
        default:
            position = offset;
            break;
    }
    if (position > size_) {
        if (!growable_)
            throw std::range_error("Archive::set_position() Attempt to seek past end of archive '" + name_ + "'");
        size_ = position;
    }
    position_ = position;
}

void Archive::checked_write(const void* buffer, std::uint32_t count)
{
    if (!growable_ && std::uint64_t{position_} + count > size_)
        throw std::range_error("Archive::checked_write() Attempt to write past end of archive '" + name_ + "'");
    const std::uint32_t written = store_->write(base_ + position_, buffer, count);
    position_ += written;
    size_ = std::max(size_, position_);
    if (written != count)
        throw std::runtime_error("Archive::checked_write() Could not write to archive '" + name_ + "'");
}

std::uint32_t Archive::checked_read(void* buffer, std::uint32_t count)
{
    if (!growable_ && std::uint64_t{position_} + count > size_) fail_read_past_end();
    const std::uint32_t read = store_->read(base_ + position_, buffer, count);
    position_ += read;
    return read;
}

void Archive::fail_read_past_end() const
{
    throw std::range_error("Archive::checked_read() Attempt to read past end of archive '" + name_ + "'");
}

template <class IsEnd>
int Archive::scan(std::string& out, IsEnd is_end)
{
    char chunk[kChunkSize];
    std::uint32_t at = position_;
    while (at < size_) {
        const std::uint32_t wanted = std::min(kChunkSize, size_ - at);
        const std::uint32_t got = store_->read(base_ + at, chunk, wanted);
        const char* end = std::find_if(chunk, chunk + got, is_end);
        out.append(chunk, static_cast<std::size_t>(end - chunk));
        if (end != chunk + got) return static_cast<unsigned char>(*end);
        if (got < wanted) break;
        at += got;
    }
    return -1;
}

void Archive::read_string(std::string& out)
{
    out.clear();
    scan(out, [](char c) { return c == '\0'; });
    skip_scanned(out.size());
}

void Archive::read_line(std::string& out)
{
    out.clear();
    const int terminator = scan(out, [](char c) { return c == '\n' || c == '\0'; });
    skip_scanned(out.size());
    // Only the carriage return of a CR LF pair belongs to the line end.
    if (terminator == '\n' && !out.empty() && out.back() == '\r') out.pop_back();
}

void Archive::skip_scanned(std::size_t length)
{
    // Past the terminator, or to the end when there was none.
    position_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{position_} + length + 1, size_));
}

std::uint32_t Archive::read_vector_count(std::size_t element_size)
{
    std::uint32_t count = 0;
    if (checked_read(&count, sizeof count) != sizeof count) fail_read_past_end();
    if (std::uint64_t{count} * element_size > size_ - position_)
        throw std::range_error("Archive::read(std::vector<T>*) Invalid vector size");
    return count;
}

void Archive::read_vector_elements(void* elements, std::uint64_t bytes)
{
    if (bytes != 0 && checked_read(elements, static_cast<std::uint32_t>(bytes)) != bytes) fail_read_past_end();
}

}  // namespace qrn
