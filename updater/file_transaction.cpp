#include "updater/file_transaction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace updater {

namespace fs = std::filesystem;

namespace {

std::string describe(const std::string& what, const fs::path& path, int error)
{
    return what + " " + path.string() + ": " + std::strerror(error);
}

bool present(const fs::path& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Closes a descriptor and deletes the file behind it unless released.
class StagedFile {
public:
    StagedFile(const fs::path& work, unsigned& count, const fs::path& target)
    {
        for (unsigned attempt = 0; fd_ < 0; ++attempt) {
            path_ = work / std::to_string(count++);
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

void write_all(int fd, const char* data, std::size_t size, const fs::path& target, const fs::path& path)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw FileTransactionError(target, describe("cannot write", path, errno));
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void sync_folder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

fs::path journal_path(const fs::path& folder) { return folder / kJournalName; }
fs::path journal_draft(const fs::path& folder) { return folder / (std::string(kJournalName) + ".new"); }

// Replaces the journal as a whole: a draft, synced, renamed over it, the folder synced.
void write_journal(const fs::path& folder, const InstallJournal& journal, StopSeam& seam)
{
    const fs::path draft = journal_draft(folder);
    const std::string bytes = encode_journal(journal);
    const int fd = ::open(draft.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw FileTransactionError(journal_path(folder), describe("cannot create", draft, errno));
    seam.operation_done();
    try {
        write_all(fd, bytes.data(), bytes.size(), journal_path(folder), draft);
        if (::fsync(fd) != 0) throw FileTransactionError(journal_path(folder), describe("cannot write", draft, errno));
    } catch (...) {
        ::close(fd);
        ::unlink(draft.c_str());
        throw;
    }
    ::close(fd);
    seam.operation_done();
    if (::rename(draft.c_str(), journal_path(folder).c_str()) != 0) {
        const int error = errno;
        ::unlink(draft.c_str());
        throw FileTransactionError(journal_path(folder), describe("cannot write", journal_path(folder), error));
    }
    sync_folder(folder);
    seam.operation_done();
}

// A path of the journal, which holds names relative to the program folder.
fs::path in(const fs::path& folder, const fs::path& relative) { return relative.empty() ? relative : folder / relative; }

void rename_or_throw(const fs::path& from, const fs::path& to, const fs::path& target, const char* what, StopSeam& seam)
{
    std::error_code error;
    fs::rename(from, to, error);
    if (error) throw FileTransactionError(target, std::string(what) + " " + target.string() + ": " + error.message());
    seam.operation_done();
}

// Makes every change of the journal that is not made yet. A step's state shows
// on disk: a staged copy that still exists has not moved in, an old file whose
// backup does not exist has not moved out. Throws FileTransactionError.
void run_forward(const fs::path& folder, const InstallJournal& journal, StopSeam& seam)
{
    using Kind = InstallJournal::Step::Kind;
    for (const InstallJournal::Step& step : journal.steps) {
        const fs::path target = in(folder, step.target);
        const fs::path backup = in(folder, step.backup);
        const fs::path staged = in(folder, step.staged);
        if (step.kind == Kind::folder) {
            std::error_code error;
            if (fs::create_directory(target, error)) seam.operation_done();  // failures are ignored
            continue;
        }
        if (step.kind == Kind::file && !present(staged)) continue;  // moved in already
        if (step.had_old && !present(backup) && present(target))
            rename_or_throw(target, backup, target, "cannot back up", seam);
        if (step.kind == Kind::file) rename_or_throw(staged, target, target, "cannot replace", seam);
    }
}

// Undoes every change of the journal that was made; never throws.
void run_back(const fs::path& folder, const InstallJournal& journal, StopSeam& seam) noexcept
{
    using Kind = InstallJournal::Step::Kind;
    for (auto step = journal.steps.rbegin(); step != journal.steps.rend(); ++step) {
        const fs::path target = in(folder, step->target);
        const fs::path backup = in(folder, step->backup);
        const fs::path staged = in(folder, step->staged);
        std::error_code error;
        if (step->kind == Kind::folder) {
            if (fs::remove(target, error)) seam.operation_done();  // only when empty
            continue;
        }
        if (step->had_old) {
            if (present(backup)) {
                fs::rename(backup, target, error);  // over the new file, if it moved in
                seam.operation_done();
            }
        } else if (step->kind == Kind::file && !present(staged) && present(target)) {
            fs::remove(target, error);  // the new file: nothing stood there before
            seam.operation_done();
        }
        if (step->kind == Kind::file && fs::remove(staged, error)) seam.operation_done();
    }
}

// The journal goes last but one: until it is gone a later start finds it; the
// work folder, without a journal, is deleted by any later start.
void clean_up(const fs::path& folder, const InstallJournal& journal, bool delete_backups, StopSeam& seam) noexcept
{
    std::error_code error;
    if (delete_backups) {
        for (const InstallJournal::Step& step : journal.steps) {
            if (step.kind == InstallJournal::Step::Kind::folder || !step.had_old) continue;
            if (fs::remove(in(folder, step.backup), error)) seam.operation_done();
        }
    }
    if (fs::remove(journal_path(folder), error)) seam.operation_done();
    sync_folder(folder);
    if (fs::remove_all(folder / kWorkFolderName, error) > 0) seam.operation_done();
}

// Turns a journal around and undoes it; a journal that cannot be rewritten is
// undone all the same (a later start would go forward again, which is as whole).
void undo(const fs::path& folder, InstallJournal& journal, StopSeam& seam) noexcept
{
    journal.direction = InstallJournal::Direction::back;
    try {
        write_journal(folder, journal, seam);
    } catch (const FileTransactionError&) {
    }
    run_back(folder, journal, seam);
    clean_up(folder, journal, false, seam);
}

// A relative journal path that stays inside the program folder.
bool stays_inside(const fs::path& relative)
{
    if (relative.empty()) return true;
    if (relative.is_absolute()) return false;
    return std::none_of(relative.begin(), relative.end(), [](const fs::path& c) { return c == ".." || c == "."; });
}

}  // namespace

StopSeam::StopSeam()
{
    if (const char* text = std::getenv(kStopAfterVariable)) {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && value > 0) remaining_ = value;
    }
}

void StopSeam::operation_done()
{
    if (remaining_ > 0 && --remaining_ == 0) std::raise(SIGKILL);
}

FileTransaction::FileTransaction(fs::path folder) : folder_(std::move(folder)) {}

FileTransaction::~FileTransaction()
{
    if (!finished_) roll_back();
}

void FileTransaction::create_folder(const fs::path& folder) { folders_.push_back(folder); }

FileTransaction::Step& FileTransaction::step_for(const fs::path& target)
{
    const auto it = std::find_if(steps_.begin(), steps_.end(), [&](const Step& s) { return s.target == target; });
    if (it != steps_.end()) return *it;
    steps_.push_back(Step{target, {}});
    return steps_.back();
}

fs::path FileTransaction::relative(const fs::path& path) const
{
    return path.empty() ? path : path.lexically_relative(folder_);
}

void FileTransaction::stage(const fs::path& target, bool executable, const std::function<void(const Writer&)>& fill)
{
    const fs::path work = folder_ / kWorkFolderName;
    std::error_code error;
    if (fs::create_directory(work, error)) seam_.operation_done();
    if (error) throw FileTransactionError(target, describe("cannot create", work, error.value()));
    StagedFile file(work, staged_count_, target);
    seam_.operation_done();

    std::string head;
    fill([&](const char* data, std::size_t size) {
        if (head.size() < 4) head.append(data, std::min<std::size_t>(size, 4 - head.size()));
        write_all(file.fd(), data, size, target, file.path());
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
    seam_.operation_done();
    if (!step.staged.empty()) ::unlink(step.staged.c_str());
    step.staged = std::move(staged);
}

void FileTransaction::remove(const fs::path& target) { step_for(target); }

InstallJournal FileTransaction::plan()
{
    using Kind = InstallJournal::Step::Kind;
    const auto fail = [this](fs::path target, const std::string& what) {
        roll_back();
        throw FileTransactionError(std::move(target), what);
    };
    const auto beside = [](const fs::path& target) {
        fs::path backup = target;
        backup += ".bak";
        return backup;
    };

    InstallJournal journal;
    std::vector<fs::path> new_folders;
    const auto add_folder = [&](const fs::path& folder) {
        if (present(folder) || std::find(new_folders.begin(), new_folders.end(), folder) != new_folders.end()) return;
        new_folders.push_back(folder);
        journal.steps.push_back({Kind::folder, false, relative(folder), {}, {}});
    };
    for (const fs::path& folder : folders_) add_folder(folder);
    // The parents of every staged target, from the program folder down.
    for (const Step& step : steps_) {
        if (step.staged.empty()) continue;
        fs::path at = folder_;
        for (const fs::path& component : relative(step.target.parent_path())) {
            if (component.empty() || component == ".") continue;
            at /= component;
            add_folder(at);
        }
    }

    // A backup beside its file must never land on a file this transaction installs.
    for (const Step& step : steps_) {
        const fs::path backup = beside(step.target);
        if (std::any_of(steps_.begin(), steps_.end(), [&](const Step& s) { return s.target == backup; }))
            fail(backup, "the backup of " + step.target.string() + " would replace " + backup.string() +
                             ", which is installed as well");
    }

    unsigned backups = 0;
    for (const Step& step : steps_) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(step.target, error);
        if (fs::is_directory(status)) {
            if (step.staged.empty()) continue;  // only files are removed
            fail(step.target, "a folder is in the way of " + step.target.string());
        }
        const bool had_old = fs::exists(status);
        if (step.staged.empty() && !had_old) continue;
        fs::path backup;
        if (had_old) {
            // Where "<name>.bak" would pass the file system's name limit, the backup
            // goes to the work folder, so that every installable name installs.
            backup = beside(step.target);
            if (backup.filename().native().size() > NAME_MAX) {
                const fs::path work = folder_ / kWorkFolderName;
                fs::create_directory(work, error);
                backup = work / ("backup-" + std::to_string(backups++));
            }
            fs::remove(backup, error);  // a leftover of an earlier run
            if (error) fail(step.target, "cannot back up " + step.target.string() + ": " + error.message());
        }
        journal.steps.push_back({step.staged.empty() ? Kind::removal : Kind::file, had_old, relative(step.target),
                                 relative(backup), relative(step.staged)});
    }
    return journal;
}

void FileTransaction::commit(std::vector<std::string> note)
{
    journal_ = plan();
    journal_.note = std::move(note);
    try {
        write_journal(folder_, journal_, seam_);
    } catch (const FileTransactionError&) {
        roll_back();
        throw;
    }
    committed_ = true;
    try {
        run_forward(folder_, journal_, seam_);
    } catch (const FileTransactionError&) {
        roll_back();
        throw;
    }
}

void FileTransaction::finish()
{
    if (committed_) clean_up(folder_, journal_, true, seam_);
    steps_.clear();
    folders_.clear();
    committed_ = false;
    finished_ = true;
}

void FileTransaction::roll_back() noexcept
{
    if (committed_) {
        undo(folder_, journal_, seam_);
    } else {
        std::error_code error;
        if (fs::remove_all(folder_ / kWorkFolderName, error) > 0) seam_.operation_done();
    }
    steps_.clear();
    folders_.clear();
    committed_ = false;
}

Recovery recover_install(const fs::path& folder,
                         const std::function<bool(const std::vector<std::string>& note)>& complete)
{
    StopSeam seam;
    std::error_code error;
    fs::remove(journal_draft(folder), error);
    const fs::path path = journal_path(folder);
    if (!present(path)) {
        // Cut off before its journal: the installation is untouched, only staged copies remain.
        fs::remove_all(folder / kWorkFolderName, error);
        return Recovery::nothing;
    }
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::optional<InstallJournal> journal = decode_journal(bytes);
    const auto inside = [](const InstallJournal::Step& s) {
        return stays_inside(s.target) && !s.target.empty() && stays_inside(s.backup) && stays_inside(s.staged);
    };
    if (!file || !journal || !std::all_of(journal->steps.begin(), journal->steps.end(), inside))
        throw FileTransactionError(path, "the install journal " + path.string() + " is damaged");

    if (journal->direction == InstallJournal::Direction::forward) {
        try {
            run_forward(folder, *journal, seam);
            if (complete(journal->note)) {
                clean_up(folder, *journal, true, seam);
                return Recovery::completed;
            }
        } catch (const FileTransactionError&) {
        }
    }
    undo(folder, *journal, seam);
    return Recovery::rolled_back;
}

}  // namespace updater
