#include "engine/io/file_data_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

namespace qrn {
namespace {

constexpr std::uint32_t kBlockSize = 32 * 1024;

}  // namespace

FileDataStore::FileDataStore(std::string_view path, win32::DWORD creation_disposition, win32::DWORD access,
                             win32::DWORD share)
    : exceptions_at_open_(std::uncaught_exceptions())
{
    if (creation_disposition == win32::CREATE_ALWAYS && (access & win32::GENERIC_WRITE) != 0) {
        replacement_ = std::make_unique<win32::ReplacementFile>(path);
        handle_ = replacement_->handle();
    } else {
        handle_ = win32::create_file(path, access, share, creation_disposition);
        read_only_ = (access & win32::GENERIC_WRITE) == 0;
    }
}

FileDataStore::~FileDataStore()
{
    if (replacement_ != nullptr) {
        // A save that failed or was abandoned by an exception leaves the old file as it was.
        if (!commit_tried_ && !write_failed_ && std::uncaught_exceptions() <= exceptions_at_open_) {
            try {
                replacement_->commit();
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s\n", error.what());
            }
        }
        return;  // the replacement closes its own handle
    }
    win32::close_handle(handle_);
}

std::uint32_t FileDataStore::write(std::uint32_t offset, const void* buffer, std::uint32_t count)
{
    const std::uint32_t written = win32::write_file_at(handle_, offset, buffer, count);
    if (written != count) write_failed_ = true;
    return written;
}

std::uint32_t FileDataStore::read(std::uint32_t offset, void* buffer, std::uint32_t count)
{
    if (read_only_ && count < kBlockSize) return read_cached(offset, buffer, count);
    return win32::read_file_at(handle_, offset, buffer, count);
}

std::uint32_t FileDataStore::read_cached(std::uint32_t offset, void* buffer, std::uint32_t count)
{
    const std::uint64_t end = std::uint64_t{offset} + count;
    if (block_ == nullptr || offset < block_offset_ || end > block_offset_ + block_size_) {
        if (block_ == nullptr) block_ = std::make_unique<char[]>(kBlockSize);
        block_offset_ = offset;
        block_size_ = win32::read_file_at(handle_, offset, block_.get(), kBlockSize);
    }
    const std::uint64_t available = block_offset_ + block_size_ - offset;
    const auto copied = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, available));
    std::memcpy(buffer, block_.get() + (offset - block_offset_), copied);
    return copied;
}

void FileDataStore::commit()
{
    if (replacement_ == nullptr) return;
    commit_tried_ = true;
    if (write_failed_) throw std::runtime_error("Could not write '" + replacement_->target() + "'");
    replacement_->commit();
}

}  // namespace qrn
