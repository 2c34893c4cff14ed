#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "updater/install_journal.h"

// Replaces and removes a set of files below one program folder as one step
// that survives being killed at any moment. New contents are first written to
// a work folder inside the program folder; commit() then writes a journal of
// every change and only then moves each old file to its backup and the new one
// into place. A failure puts everything back; an install cut off by a kill is
// finished or undone by recover_install at the next start.
namespace updater {

// The journal and the work folder of an install, in the program folder.
inline constexpr char kJournalName[] = "KX_FIXUP.journal";
inline constexpr char kWorkFolderName[] = "KX_FIXUP.staging";
// When set to a number N, an install or a recovery kills its own process, as
// a kill from outside would, right after its Nth file operation (for tests).
inline constexpr char kStopAfterVariable[] = "KX_FIXUP_STOP_AFTER";

// A file step that failed; `target` names the file it was for.
class FileTransactionError : public std::runtime_error {
public:
    FileTransactionError(std::filesystem::path target, const std::string& what)
        : std::runtime_error(what), target_(std::move(target))
    {
    }
    const std::filesystem::path& target() const noexcept { return target_; }

private:
    std::filesystem::path target_;
};

// Counts file operations and stops the process after the one that
// kStopAfterVariable names; without the variable it does nothing.
class StopSeam {
public:
    StopSeam();
    void operation_done();

private:
    long remaining_ = -1;
};

class FileTransaction {
public:
    // Every target lies below `folder`, the program folder.
    explicit FileTransaction(std::filesystem::path folder);
    ~FileTransaction();
    FileTransaction(const FileTransaction&) = delete;
    FileTransaction& operator=(const FileTransaction&) = delete;

    // Schedules one missing folder (its parent must exist by then); created at
    // commit, failures ignored, and removed again by a roll-back when empty.
    void create_folder(const std::filesystem::path& folder);

    // Writes the new contents of `target` to the work folder: `fill` receives a
    // writer to call with the bytes in order. The new file keeps the mode of
    // the file it replaces; a new file is executable when `executable` is set
    // or its contents begin like a program ("\x7F" "ELF" or "#!"). A later
    // stage of the same target replaces the earlier one. Throws
    // FileTransactionError (the staged file is gone then) or whatever `fill` throws.
    using Writer = std::function<void(const char* data, std::size_t size)>;
    void stage(const std::filesystem::path& target, bool executable, const std::function<void(const Writer&)>& fill);

    // Schedules the removal of `target` (a no-op at commit when it is no file).
    void remove(const std::filesystem::path& target);

    // Writes the journal, holding `note` for whoever finishes an interrupted
    // install, then creates the folders (with the parents of every target),
    // moves old files to their backups ("<target>.bak", removing a leftover one
    // first, or a name in the work folder when that would be too long) and
    // staged files into place, in the order they were scheduled. On failure
    // everything is put back and FileTransactionError is thrown.
    void commit(std::vector<std::string> note);

    // Makes a commit final: deletes the backups, the journal and the work folder.
    // Without it, destruction rolls back.
    void finish();

    // Puts every file back as it was before commit and deletes the staged files.
    void roll_back() noexcept;

private:
    struct Step {
        std::filesystem::path target;
        std::filesystem::path staged;  // empty for a removal
    };
    Step& step_for(const std::filesystem::path& target);
    std::filesystem::path relative(const std::filesystem::path& path) const;
    InstallJournal plan();

    std::filesystem::path folder_;
    StopSeam seam_;
    std::vector<Step> steps_;
    std::vector<std::filesystem::path> folders_;
    unsigned staged_count_ = 0;
    bool committed_ = false;
    bool finished_ = false;
    InstallJournal journal_;
};

// What recover_install found.
enum class Recovery {
    nothing,      // no journal: at most leftover staged copies, now deleted
    completed,    // an interrupted install was finished
    rolled_back,  // an interrupted or failed install was undone
};

// Finishes an install in `folder` that was cut off: with a journal going
// forward it completes every move, calls `complete` with the journal's note
// (false from it undoes the install instead), then deletes backups, journal
// and work folder; with one going back it puts every file back. Either way
// nothing of the install stays behind. Throws FileTransactionError when the
// journal is damaged (nothing is touched then).
Recovery recover_install(const std::filesystem::path& folder,
                         const std::function<bool(const std::vector<std::string>& note)>& complete);

}  // namespace updater
