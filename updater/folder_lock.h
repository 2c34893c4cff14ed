#pragma once

#include <filesystem>
#include <optional>

// Keeps two updaters from working on one program folder at the same time: an
// advisory lock (flock) on the file kLockName in the folder. The kernel drops
// the lock when its process ends, however it ends, so a killed updater never
// leaves the folder locked; the file itself is removed by the holder when it
// lets go.
namespace updater {

inline constexpr char kLockName[] = "KX_FIXUP.lock";

class FolderLock {
public:
    // What try_lock found.
    enum class Result { locked, busy, failed };

    // Takes the lock of `folder` without waiting: `locked` with the lock held by
    // the returned object, `busy` when another process holds it, `failed` when
    // the lock file cannot be made (the folder is read-only, say).
    static Result try_lock(const std::filesystem::path& folder, std::optional<FolderLock>& lock);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&&) = delete;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // Removes the lock file, then lets go of the lock.
    ~FolderLock();

    const std::filesystem::path& file() const noexcept { return file_; }

private:
    FolderLock(std::filesystem::path file, int fd) : file_(std::move(file)), fd_(fd) {}
    std::filesystem::path file_;
    int fd_ = -1;
};

}  // namespace updater
