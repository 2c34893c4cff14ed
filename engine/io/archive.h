#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/smart_handle.h"
#include "engine/io/data_store.h"

namespace qrn {

// A named byte stream over a DataStore: the bytes [base, base + size) of the store,
// read and written at `position`. Several archives may share one store; a window
// archive covers part of another. A growable archive has no upper limit (writing or
// seeking past the end extends it); a fixed one refuses to go past `size` with
// std::range_error and then transfers nothing and keeps its position. Multi-byte
// values are stored little-endian, as they lie in memory.
class Archive {
public:
    // set_position modes; any other mode counts as absolute.
    static constexpr int kAbsolute = 0;
    static constexpr int kRelative = 1;  // from the position (the offset wraps, so it can step back)
    static constexpr int kFromEnd = 2;   // back from the end: size - offset

    // An archive over `store`, which it takes over (the last archive over a store
    // deletes it). Position 0.
    Archive(std::string name, std::unique_ptr<DataStore> store, std::uint32_t base, std::uint32_t size, bool growable);

    // A window over `parent` at the parent's `offset`, sharing its name and store.
    // Throws std::range_error "Attempt to grow archive beyond limits" when the parent is
    // fixed and the window is growable or runs past the parent's end.
    Archive(const Archive& parent, std::uint32_t offset, std::uint32_t size, bool growable);

    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    // A moved-from archive may only be destroyed or assigned to.
    Archive(Archive&&) noexcept = default;
    Archive& operator=(Archive&&) noexcept = default;

    const std::string& name() const noexcept { return name_; }
    std::uint32_t size() const noexcept { return size_; }
    std::uint32_t position() const noexcept { return position_; }
    bool growable() const noexcept { return growable_; }

    // Moves the position by `mode`. A fixed archive throws std::range_error past its end.
    void set_position(std::uint32_t offset, int mode = kAbsolute);

    // Writes all `count` bytes at the position and advances it. Throws std::range_error
    // past the end of a fixed archive, and std::runtime_error when the store writes
    // fewer bytes (the position then stands after those it did write).
    void checked_write(const void* buffer, std::uint32_t count);

    // Reads up to `count` bytes at the position, advances it by the count read and
    // answers it (fewer only when the store delivers fewer). Throws std::range_error
    // past the end of a fixed archive.
    std::uint32_t checked_read(void* buffer, std::uint32_t count);

    // Reads a NUL-terminated string (without its NUL) and moves past the NUL; at the end
    // of the archive the string ends there. Never reads beyond `size`.
    void read_string(std::string& out);

    // Reads one text line: up to a line feed (a carriage return before it is dropped),
    // a NUL or the end of the archive; moves past the terminator. At the end it yields
    // an empty line. Never reads beyond `size`.
    void read_line(std::string& out);

    // Reads a 32-bit element count, then that many elements as raw bytes. Throws
    // std::range_error "Archive::read(std::vector<T>*) Invalid vector size" when the
    // elements would not fit in the bytes left, before allocating anything.
    template <class T>
    requires std::is_trivially_copyable_v<T>
    void read(std::vector<T>& out)
    {
        const std::uint32_t count = read_vector_count(sizeof(T));
        out.resize(count);
        read_vector_elements(out.data(), std::uint64_t{count} * sizeof(T));
    }

    // Makes what was written through the store its lasting content (DataStore::commit);
    // throws std::runtime_error when that fails.
    void commit() { store_->commit(); }

private:
    std::uint32_t read_vector_count(std::size_t element_size);
    void read_vector_elements(void* elements, std::uint64_t bytes);
    [[noreturn]] void fail_read_past_end() const;

    // Reads the store from the position in chunks of up to 512 bytes, within the
    // archive, until `is_end(byte)` holds for a byte or the data ends. Appends the bytes
    // before that one to `out` and answers it, or -1 when the data ended first.
    template <class IsEnd>
    int scan(std::string& out, IsEnd is_end);
    // Moves the position past a scanned run of `length` bytes and its terminator.
    void skip_scanned(std::size_t length);

    std::string name_;
    SmartHandle<DataStore> store_;
    std::uint32_t base_;
    std::uint32_t size_;
    std::uint32_t position_ = 0;
    bool growable_;
};

}  // namespace qrn
