#pragma once
// Growable byte buffer used for network messages, collection bodies and
// recorded frames. Packages write their fields into it and read them back
// under two fixed rules (see writeField/readField); values travel as raw
// little-endian bytes of their in-memory width.

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace net {

static_assert(std::endian::native == std::endian::little, "the wire format copies values as little-endian bytes");

class netBuffer {
public:
    // Allocates `initialCapacity` bytes (0 allocates nothing). Throws
    // std::bad_alloc only when that first allocation fails.
    explicit netBuffer(uint32_t initialCapacity = 0);
    virtual ~netBuffer();

    // Deep copies: the copy owns its own storage with the same capacity, size
    // and cursor.
    netBuffer(const netBuffer& other);
    netBuffer& operator=(const netBuffer& other);
    netBuffer(netBuffer&& other) noexcept;
    netBuffer& operator=(netBuffer&& other) noexcept;

    // Grows the storage: a buffer without storage gets exactly n bytes, one
    // with storage capacity + max(capacity, n). New bytes are zero. Returns
    // false (buffer unchanged) when the allocation fails or the capacity would
    // not fit in 32 bits. Does not test whether room is already there.
    bool reserve(uint32_t n);
    // Frees the storage; capacity, size and cursor become 0.
    void release();
    // Cursor 0, capacity at least n; size unchanged.
    void reset(uint32_t n);
    // Cursor 0, capacity at least n, size n (bytes beyond the old size are 0).
    void setSize(uint32_t n);
    // Replaces the contents by a copy of exactly `length` bytes
    // (capacity = size = length) and leaves the cursor at the end. False, and
    // nothing changes, for a null source or a zero length.
    bool assign(const void* source, uint32_t length);
    // Moves the cursor; refused (false, nothing changes) without storage or
    // when offset >= capacity.
    bool seek(uint32_t offset);
    // Puts the cursor after the written bytes, where the next write appends.
    void seekEnd() { cursor_ = size_; }

    // Copies n bytes at the cursor, growing the storage first if they do not
    // fit; cursor grows by n and size covers the written bytes. False (nothing
    // written) when the growth fails.
    bool write_bytes(const void* source, uint32_t n);
    // Copies n bytes from the cursor when they lie within the written size and
    // moves the cursor past them; otherwise copies nothing and returns false.
    bool read_bytes(void* target, uint32_t n);
    // Moves the cursor past n written bytes; false (cursor unchanged) when
    // fewer remain.
    bool skip(uint32_t n);
    // Writes one word at the cursor, reserving 4 more bytes first when fewer
    // than 5 are free; false when that growth fails.
    bool writeWord(uint32_t value);

    // Field rule for writing: when capacity - size > n the bytes are copied;
    // otherwise reserve(n) first, and a failed growth skips the field (false).
    bool writeField(const void* source, uint32_t n);
    // Field rule for reading: copies n bytes only when they lie between the
    // cursor and the written size; otherwise the target and the cursor stay.
    bool readField(void* target, uint32_t n);

    template <typename T>
    bool write(const T& value)
    {
        static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, "fields are integers or floats");
        return writeField(&value, sizeof(T));
    }
    template <typename T>
    bool read(T& value)
    {
        static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, "fields are integers or floats");
        return readField(&value, sizeof(T));
    }
    // A string travels as its bytes and one NUL (an empty string is one 0
    // byte). Bytes after an embedded NUL are not written.
    bool writeString(const std::string& text);
    // Reads up to the first NUL or the end of the written data and moves the
    // cursor past the NUL. False (text unchanged) when nothing is readable.
    bool readString(std::string& text);

    uint8_t* data() { return data_.get(); }
    const uint8_t* data() const { return data_.get(); }
    uint32_t capacity() const { return capacity_; }
    uint32_t size() const { return size_; }
    uint32_t cursor() const { return cursor_; }
    // Bytes between the cursor and the written size.
    uint32_t remaining() const { return cursor_ < size_ ? size_ - cursor_ : 0; }

private:
    bool growTo(uint64_t needed);

    std::unique_ptr<uint8_t[]> data_;
    uint32_t capacity_ = 0;
    uint32_t size_ = 0;
    uint32_t cursor_ = 0;
};

}  // namespace net
