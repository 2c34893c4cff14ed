#include "updater/file_transaction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace updater {

namespace fs = std::filesystem;

namespace {

std::string describe(const std::string& what, const fs::path& path, int error)
{
    return what + " " + path.string() + ": " + std::strerror(error);
}

// Closes a descriptor and deletes the file behind it unless released.
class StagedFile {
public:
    explicit StagedFile(const fs::path& target) : path_(target)
    {
        // A name of our own beside the target, so the final rename stays on one file system.
        for (unsigned attempt = 0; fd_ < 0; ++attempt) {
            path_ = target;
            path_ += ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && (errno != EEXIST || attempt == 100))
                throw FileTransactionError(target, describe("cannot create", path_, errno));
        }
    }
    ~StagedFile()
    {
        if (fd_ >= 0) ::close(fd_);
        if (!released_) ::unlink(path_.c_str());
    }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    int fd() const { return fd_; }
    const fs::path& path() const { return path_; }

    // Closes the file, which stays on disk from now on.
    fs::path release(const fs::path& target)
    {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throw FileTransactionError(target, describe("cannot write", path_, errno));
        released_ = true;
        return path_;
    }

private:
    fs::path path_;
    int fd_ = -1;
    bool released_ = false;
};

bool looks_like_program(const std::string& head)
{
    return head.rfind(
               "\x7F"
               "ELF",
               0) == 0 ||
           head.rfind("#!", 0) == 0;
}

}  // namespace

fs::path backup_path(const fs::path& target)
{
    fs::path backup = target;
    backup += ".bak";
    return backup;
}

FileTransaction::~FileTransaction()
{
    if (!finished_) roll_back();
}

void FileTransaction::create_folder(const fs::path& folder)
{
    std::error_code error;
    if (fs::create_directory(folder, error)) created_folders_.push_back(folder);
}

void FileTransaction::create_folders_below(const fs::path& base, const fs::path& folder)
{
    // Walk down from base so each parent exists before its child is made.
    fs::path at = base;
    const fs::path relative = folder.lexically_relative(base);
    for (const fs::path& component : relative) {
        if (component.empty() || component == ".") continue;
        at /= component;
        create_folder(at);
    }
}

FileTransaction::Step& FileTransaction::step_for(const fs::path& target)
{
    const auto it = std::find_if(steps_.begin(), steps_.end(), [&](const Step& s) { return s.target == target; });
    if (it != steps_.end()) return *it;
    steps_.push_back(Step{target, {}, false, false});
    return steps_.back();
}

void FileTransaction::stage(const fs::path& base, const fs::path& target, bool executable,
                            const std::function<void(const Writer&)>& fill)
{
    create_folders_below(base, target.parent_path());
    StagedFile file(target);

    std::string head;
    fill([&](const char* data, std::size_t size) {
        if (head.size() < 4) head.append(data, std::min<std::size_t>(size, 4 - head.size()));
        while (size > 0) {
            const ssize_t written = ::write(file.fd(), data, size);
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) throw FileTransactionError(target, describe("cannot write", file.path(), errno));
            data += written;
            size -= static_cast<std::size_t>(written);
        }
    });

    // The replaced file's mode carries over (an executable stays one); a new file
    // gets the creation mode the umask allows, plus execute wherever it may read.
    struct stat old {};
    struct stat now {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
    } else if (::fstat(file.fd(), &now) == 0) {
        mode = now.st_mode & 07777;
        if (executable || looks_like_program(head)) mode |= (mode & 0444) >> 2;
    }
    if (mode != 0 && ::fchmod(file.fd(), mode) != 0)
        throw FileTransactionError(target, describe("cannot set the mode of", file.path(), errno));
    if (::fsync(file.fd()) != 0) throw FileTransactionError(target, describe("cannot write", file.path(), errno));

    Step& step = step_for(target);
    fs::path staged = file.release(target);
    if (!step.staged.empty()) ::unlink(step.staged.c_str());
    step.staged = std::move(staged);
}

void FileTransaction::remove(const fs::path& target) { step_for(target); }

void FileTransaction::commit()
{
    // Roll back first, then throw: the roll-back clears the steps a message would name.
    const auto fail = [this](fs::path target, const std::string& what) {
        roll_back();
        throw FileTransactionError(std::move(target), what);
    };

    // A backup must never land on a file this transaction installs.
    for (const Step& step : steps_) {
        const fs::path backup = backup_path(step.target);
        if (std::any_of(steps_.begin(), steps_.end(), [&](const Step& s) { return s.target == backup; }))
            fail(backup, "the backup of " + step.target.string() + " would replace " + backup.string() +
                             ", which is installed as well");
    }

    for (Step& step : steps_) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(step.target, error);
        if (fs::is_directory(status)) {
            if (step.staged.empty()) continue;  // only files are removed
            fail(step.target, "a folder is in the way of " + step.target.string());
        }
        if (fs::exists(status)) {
            const fs::path backup = backup_path(step.target);
            fs::remove(backup, error);
            if (!error) fs::rename(step.target, backup, error);
            if (error) fail(step.target, "cannot back up " + step.target.string() + ": " + error.message());
            step.backed_up = true;
        }
        if (!step.staged.empty()) {
            fs::rename(step.staged, step.target, error);
            if (error) fail(step.target, "cannot replace " + step.target.string() + ": " + error.message());
            step.staged.clear();
            step.installed = true;
        }
    }
}

void FileTransaction::finish()
{
    for (const Step& step : steps_) {
        std::error_code error;
        if (step.backed_up) fs::remove(backup_path(step.target), error);
    }
    steps_.clear();
    created_folders_.clear();
    finished_ = true;
}

void FileTransaction::roll_back() noexcept
{
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
        std::error_code error;
        if (step->installed) fs::remove(step->target, error);
        if (step->backed_up) fs::rename(backup_path(step->target), step->target, error);
        if (!step->staged.empty()) fs::remove(step->staged, error);
    }
    for (auto folder = created_folders_.rbegin(); folder != created_folders_.rend(); ++folder) {
        std::error_code error;
        fs::remove(*folder, error);  // only when empty: a folder with other files stays
    }
    steps_.clear();
    created_folders_.clear();
}

}  // namespace updater
