#include "platform/win32/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/win32/path.h"

namespace win32 {
namespace {

int descriptor(HANDLE file) { return static_cast<int>(file); }

bool is_folder(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

HANDLE create_file(std::string_view path, DWORD access, DWORD share, DWORD creation_disposition)
{
    static_cast<void>(share);
    const bool reading = (access & GENERIC_READ) != 0;
    const bool writing = (access & GENERIC_WRITE) != 0;
    int flags = O_CLOEXEC | (writing ? (reading ? O_RDWR : O_WRONLY) : O_RDONLY);
    switch (creation_disposition) {
        case CREATE_NEW:
            flags |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            flags |= O_CREAT | O_TRUNC;
            break;
        case OPEN_EXISTING:
            break;
        case OPEN_ALWAYS:
            flags |= O_CREAT;
            break;
        case TRUNCATE_EXISTING:
            flags |= O_TRUNC;
            break;
        default:
            return INVALID_HANDLE_VALUE;
    }
    if ((flags & O_TRUNC) != 0 && !writing) return INVALID_HANDLE_VALUE;

    const std::string resolved = resolve_path(path);
    int fd;
    do {
        fd = ::open(resolved.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return INVALID_HANDLE_VALUE;

    // Windows opens no folder as a file; POSIX would, for reading.
    struct stat status;
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(fd);
        return INVALID_HANDLE_VALUE;
    }
    if ((flags & O_CREAT) != 0) forget_listing_of_parent(resolved);
    return HANDLE{fd};
}

void close_handle(HANDLE file)
{
    if (file != INVALID_HANDLE_VALUE) ::close(descriptor(file));
}

std::uint64_t get_file_size(HANDLE file)
{
    struct stat status;
    if (file == INVALID_HANDLE_VALUE || ::fstat(descriptor(file), &status) != 0) return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

DWORD read_file_at(HANDLE file, std::uint64_t offset, void* buffer, DWORD count)
{
    if (file == INVALID_HANDLE_VALUE) return 0;
    auto* bytes = static_cast<char*>(buffer);
    DWORD done = 0;
    while (done < count) {
        const ssize_t got = ::pread(descriptor(file), bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<DWORD>(got);
    }
    return done;
}

DWORD write_file_at(HANDLE file, std::uint64_t offset, const void* buffer, DWORD count)
{
    if (file == INVALID_HANDLE_VALUE) return 0;
    const auto* bytes = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < count) {
        const ssize_t put = ::pwrite(descriptor(file), bytes + done, count - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<DWORD>(put);
    }
    return done;
}

bool file_exists(std::string_view path) { return ::access(resolve_path(path).c_str(), F_OK) == 0; }

bool create_directory(std::string_view path)
{
    const std::string resolved = resolve_path(path);
    if (::mkdir(resolved.c_str(), 0777) != 0) return false;
    forget_listing_of_parent(resolved);
    return true;
}

bool delete_file(std::string_view path)
{
    const std::string resolved = resolve_path(path);
    if (is_folder(resolved) || ::unlink(resolved.c_str()) != 0) return false;
    forget_listing_of_parent(resolved);
    return true;
}

bool move_file(std::string_view from, std::string_view to)
{
    const std::string source = resolve_path(from);
    const std::string target = resolve_path(to);
    if (::access(target.c_str(), F_OK) == 0 || ::rename(source.c_str(), target.c_str()) != 0) return false;
    forget_listing_of_parent(source);
    forget_listing_of_parent(target);
    return true;
}

}  // namespace win32
