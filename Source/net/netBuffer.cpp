#include "Source/net/netBuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace net {

netBuffer::netBuffer(uint32_t initialCapacity)
{
    if (initialCapacity > 0) {
        data_.reset(new uint8_t[initialCapacity]());
        capacity_ = initialCapacity;
    }
}

netBuffer::~netBuffer() = default;

netBuffer::netBuffer(const netBuffer& other) : capacity_(other.capacity_), size_(other.size_), cursor_(other.cursor_)
{
    if (other.data_) {
        data_.reset(new uint8_t[capacity_]);
        std::memcpy(data_.get(), other.data_.get(), capacity_);
    }
}

netBuffer& netBuffer::operator=(const netBuffer& other)
{
    if (this != &other) {
        netBuffer copy(other);
        *this = std::move(copy);
    }
    return *this;
}

netBuffer::netBuffer(netBuffer&& other) noexcept
    : data_(std::move(other.data_)),
      capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)),
      cursor_(std::exchange(other.cursor_, 0))
{
}

netBuffer& netBuffer::operator=(netBuffer&& other) noexcept
{
    if (this != &other) {
        data_ = std::move(other.data_);
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
        cursor_ = std::exchange(other.cursor_, 0);
    }
    return *this;
}

bool netBuffer::reserve(uint32_t n)
{
    if (!data_) {
        if (n == 0) return true;
        uint8_t* fresh = new (std::nothrow) uint8_t[n]();
        if (!fresh) return false;
        data_.reset(fresh);
        capacity_ = n;
        return true;
    }
    const uint64_t grown = uint64_t{capacity_} + std::max(capacity_, n);
    if (grown > std::numeric_limits<uint32_t>::max()) return false;
    // Value-initialised, so bytes past the old capacity read as zero.
    uint8_t* fresh = new (std::nothrow) uint8_t[grown]();
    if (!fresh) return false;
    std::memcpy(fresh, data_.get(), capacity_);
    data_.reset(fresh);
    capacity_ = static_cast<uint32_t>(grown);
    return true;
}

bool netBuffer::growTo(uint64_t needed)
{
    if (needed <= capacity_) return true;
    if (needed > std::numeric_limits<uint32_t>::max()) return false;
    return reserve(static_cast<uint32_t>(needed - capacity_));
}

void netBuffer::release()
{
    data_.reset();
    capacity_ = size_ = cursor_ = 0;
}

void netBuffer::reset(uint32_t n)
{
    cursor_ = 0;
    growTo(n);
}

void netBuffer::setSize(uint32_t n)
{
    cursor_ = 0;
    if (!growTo(n)) return;
    if (n > size_) std::memset(data_.get() + size_, 0, n - size_);
    size_ = n;
}

bool netBuffer::assign(const void* source, uint32_t length)
{
    if (!source || length == 0) return false;
    uint8_t* fresh = new (std::nothrow) uint8_t[length];
    if (!fresh) return false;
    std::memcpy(fresh, source, length);
    data_.reset(fresh);
    capacity_ = size_ = cursor_ = length;
    return true;
}

bool netBuffer::seek(uint32_t offset)
{
    if (!data_ || offset >= capacity_) return false;
    cursor_ = offset;
    return true;
}

bool netBuffer::write_bytes(const void* source, uint32_t n)
{
    if (n == 0) return true;
    if (!growTo(uint64_t{cursor_} + n)) return false;
    std::memcpy(data_.get() + cursor_, source, n);
    cursor_ += n;
    size_ = std::max(size_, cursor_);
    return true;
}

bool netBuffer::read_bytes(void* target, uint32_t n)
{
    if (n == 0) return true;
    if (remaining() < n) return false;
    std::memcpy(target, data_.get() + cursor_, n);
    cursor_ += n;
    return true;
}

bool netBuffer::skip(uint32_t n)
{
    if (remaining() < n) return false;
    cursor_ += n;
    return true;
}

bool netBuffer::writeWord(uint32_t value)
{
    if (capacity_ - size_ < 5 && !reserve(4)) return false;
    return write_bytes(&value, 4);
}

bool netBuffer::writeField(const void* source, uint32_t n)
{
    if (n == 0) return true;
    if (!(capacity_ - size_ > n) && !reserve(n)) return false;
    return write_bytes(source, n);
}

bool netBuffer::readField(void* target, uint32_t n) { return read_bytes(target, n); }

bool netBuffer::writeString(const std::string& text)
{
    const size_t length = std::min(text.size(), std::strlen(text.c_str()));
    if (length >= std::numeric_limits<uint32_t>::max()) return false;
    const uint32_t n = static_cast<uint32_t>(length) + 1;  // with its NUL
    if (!(capacity_ - size_ > n) && !reserve(n)) return false;
    if (!growTo(uint64_t{cursor_} + n)) return false;
    std::memcpy(data_.get() + cursor_, text.data(), length);
    data_[cursor_ + length] = 0;
    cursor_ += n;
    size_ = std::max(size_, cursor_);
    return true;
}

bool netBuffer::readString(std::string& text)
{
    const uint32_t available = remaining();
    if (available == 0) return false;
    const uint8_t* start = data_.get() + cursor_;
    const void* nul = std::memchr(start, 0, available);
    const uint32_t length = nul ? static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - start) : available;
    text.assign(reinterpret_cast<const char*>(start), length);
    cursor_ += nul ? length + 1 : length;
    return true;
}

}  // namespace net
