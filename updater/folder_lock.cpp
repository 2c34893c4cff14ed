#include "updater/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace updater {

namespace fs = std::filesystem;

FolderLock::Result FolderLock::try_lock(const fs::path& folder, std::optional<FolderLock>& lock)
{
    const fs::path file = folder / kLockName;
    // The holder removes the file when it lets go: a lock taken on a file that was
    // removed meanwhile guards nothing, so it is taken again on the file now there.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) return Result::failed;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            return error == EWOULDBLOCK ? Result::busy : Result::failed;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            lock.emplace(FolderLock(file, fd));
            return Result::locked;
        }
        ::close(fd);
    }
    return Result::failed;
}

FolderLock::FolderLock(FolderLock&& other) noexcept : file_(std::move(other.file_)), fd_(other.fd_) { other.fd_ = -1; }

FolderLock::~FolderLock()
{
    if (fd_ < 0) return;
    ::unlink(file_.c_str());
    ::close(fd_);
}

}  // namespace updater
