#pragma once

#include <cstdint>
#include <string_view>

#include "platform/win32/types.h"

// File access shaped after the Win32 calls the engine makes (CreateFileA, positioned
// ReadFile/WriteFile, GetFileSize, CloseHandle, FindFirstFileA), over POSIX. Every
// name goes through resolve_path, so backslashes and any letter case work.
namespace win32 {

// An open file: stands in for the Win32 file handle (it holds a POSIX descriptor).
enum class HANDLE : int {};
inline constexpr HANDLE INVALID_HANDLE_VALUE = HANDLE{-1};

// Access rights.
inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;

// Share modes. POSIX has none; they are accepted and have no effect.
inline constexpr DWORD FILE_SHARE_READ = 0x1u;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2u;

// Creation dispositions.
inline constexpr DWORD CREATE_NEW = 1;         // create; fail when the file exists
inline constexpr DWORD CREATE_ALWAYS = 2;      // create, or truncate an existing file
inline constexpr DWORD OPEN_EXISTING = 3;      // open; fail when the file is missing
inline constexpr DWORD OPEN_ALWAYS = 4;        // open, or create a missing file
inline constexpr DWORD TRUNCATE_EXISTING = 5;  // open and truncate; needs GENERIC_WRITE

// Opens or creates a file. Answers INVALID_HANDLE_VALUE when that fails, for a
// folder, and for an unknown disposition; never throws. The caller closes the handle.
HANDLE create_file(std::string_view path, DWORD access, DWORD share, DWORD creation_disposition);

// Closes a handle; INVALID_HANDLE_VALUE is ignored.
void close_handle(HANDLE file);

// The file's size in bytes; 0 for an invalid handle.
std::uint64_t get_file_size(HANDLE file);

// Reads up to `count` bytes at byte `offset` (the file pointer is not used) and answers
// how many were read: fewer at the end of the file, 0 on failure.
DWORD read_file_at(HANDLE file, std::uint64_t offset, void* buffer, DWORD count);

// Writes `count` bytes at byte `offset` and answers how many were written: fewer when
// the disk is full or the write fails.
DWORD write_file_at(HANDLE file, std::uint64_t offset, const void* buffer, DWORD count);

// True when a file or folder of that name exists.
bool file_exists(std::string_view path);

// Creates one folder (its parent must exist); false when that fails or it exists.
bool create_directory(std::string_view path);

// Removes a file (not a folder); false when that fails.
bool delete_file(std::string_view path);

// Renames a file or folder; false when that fails or the new name exists already.
bool move_file(std::string_view from, std::string_view to);

}  // namespace win32
