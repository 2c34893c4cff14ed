#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/io/data_store.h"
#include "platform/win32/file.h"
#include "platform/win32/replacement_file.h"

namespace qrn {

// A data store over one file, opened as CreateFileA opens it:
//   reading:            OPEN_EXISTING, GENERIC_READ, FILE_SHARE_READ
//   writing a new file: CREATE_ALWAYS, GENERIC_WRITE, FILE_SHARE_READ
//   updating in place:  OPEN_EXISTING, GENERIC_READ | GENERIC_WRITE
// A file made with CREATE_ALWAYS is written to a temporary file beside it and only
// replaces the old one on commit(), so a failed or interrupted save never leaves a
// truncated file. When the store goes uncommitted, it commits itself unless a write
// failed or an exception is unwinding past it; callers that want to hear about a
// failed commit call it (through Archive::commit) themselves.
//
// A file opened for reading only is read in blocks of 32 KB kept in memory, so the
// many small reads of text parsing cost no system call each. The share mode such
// files are opened with keeps writers away while they are open.
class FileDataStore final : public DataStore {
public:
    // Never throws for file-system reasons: is_open() tells whether the file opened.
    FileDataStore(std::string_view path, win32::DWORD creation_disposition, win32::DWORD access, win32::DWORD share);
    ~FileDataStore() override;

    FileDataStore(const FileDataStore&) = delete;
    FileDataStore& operator=(const FileDataStore&) = delete;

    // The file handle; INVALID_HANDLE_VALUE when the file could not be opened.
    win32::HANDLE handle() const noexcept { return handle_; }
    bool is_open() const noexcept { return handle_ != win32::INVALID_HANDLE_VALUE; }

    // The file's size in bytes (GetFileSize).
    std::uint64_t size() const { return win32::get_file_size(handle_); }

    std::uint32_t write(std::uint32_t offset, const void* buffer, std::uint32_t count) override;
    std::uint32_t read(std::uint32_t offset, void* buffer, std::uint32_t count) override;

    // Puts a file made with CREATE_ALWAYS in place of the old one; throws
    // std::runtime_error when a write failed or the replacement cannot be made.
    void commit() override;

private:
    // Copies the bytes at `offset` from the cached block, reading a new block first
    // when they are not in it.
    std::uint32_t read_cached(std::uint32_t offset, void* buffer, std::uint32_t count);

    std::unique_ptr<win32::ReplacementFile> replacement_;
    win32::HANDLE handle_ = win32::INVALID_HANDLE_VALUE;
    bool write_failed_ = false;
    bool commit_tried_ = false;
    bool read_only_ = false;
    std::unique_ptr<char[]> block_;  // the cached block of a read-only file
    std::uint64_t block_offset_ = 0;
    std::uint32_t block_size_ = 0;
    int exceptions_at_open_;
};

}  // namespace qrn
