#include "platform/win32/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/win32/path.h"

namespace win32 {

ReplacementFile::ReplacementFile(std::string_view path, RenameFunction rename)
    : target_(resolve_path(path)), rename_(rename != nullptr ? rename : &::rename)
{
    // A name of our own beside the target: the rename then stays within one file system.
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100 && handle_ == INVALID_HANDLE_VALUE; ++attempt) {
        temporary_ = target_ + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        int fd;
        do {
            fd = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            handle_ = HANDLE{fd};
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (handle_ == INVALID_HANDLE_VALUE) {
        temporary_.clear();
        return;
    }
    // The new version keeps the permissions of the one it replaces.
    struct stat old_status;
    if (::stat(target_.c_str(), &old_status) == 0) ::fchmod(static_cast<int>(handle_), old_status.st_mode & 07777);
}

ReplacementFile::~ReplacementFile()
{
    if (!committed_) discard();
    close_handle(handle_);
}

void ReplacementFile::commit()
{
    if (committed_) return;
    if (!is_open()) throw std::runtime_error("Could not create a temporary file to replace '" + target_ + "'");
    if (::fsync(static_cast<int>(handle_)) != 0) {
        const int error = errno;
        discard();
        throw std::runtime_error("Could not write '" + target_ + "': " + std::strerror(error));
    }
    if (rename_(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        discard();
        throw std::runtime_error("Could not replace '" + target_ + "': " + std::strerror(error));
    }
    committed_ = true;
    temporary_.clear();
    forget_listing_of_parent(target_);
}

void ReplacementFile::discard() noexcept
{
    if (temporary_.empty()) return;
    ::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace win32
