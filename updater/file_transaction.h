#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Replaces and removes a set of files as one step. New contents are first
// written to temporary files beside their targets; only when all are ready does
// commit() move each old file to "<target>.bak" and the new file into place.
// Any failure, and destruction before finish(), puts every file back as it was.
namespace updater {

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

class FileTransaction {
public:
    FileTransaction() = default;
    ~FileTransaction();
    FileTransaction(const FileTransaction&) = delete;
    FileTransaction& operator=(const FileTransaction&) = delete;

    // Creates one missing folder (its parent must exist); failures are ignored.
    // A folder created here is removed again by a roll-back when it is empty.
    void create_folder(const std::filesystem::path& folder);

    // Writes the new contents of `target` to a temporary file beside it: `fill`
    // receives a writer to call with the bytes in order. The parent folders below
    // `base` are created as needed. The new file keeps the mode of the file it
    // replaces; a new file is executable when `executable` is set or its contents
    // begin like a program ("\x7F" "ELF" or "#!"). A later stage of the same
    // target replaces the earlier one. Throws FileTransactionError (the staged
    // file is gone then) or whatever `fill` throws.
    using Writer = std::function<void(const char* data, std::size_t size)>;
    void stage(const std::filesystem::path& base, const std::filesystem::path& target, bool executable,
               const std::function<void(const Writer&)>& fill);

    // Schedules the removal of `target` (a no-op at commit when it is no file).
    void remove(const std::filesystem::path& target);

    // Moves old files to ".bak" (removing a leftover ".bak" first) and staged files
    // into place, in the order they were scheduled. On failure everything is put
    // back and FileTransactionError is thrown.
    void commit();

    // Makes a commit final: deletes the ".bak" files. Without it, destruction rolls back.
    void finish();

    // Puts every file back as it was before commit and deletes staged files.
    void roll_back() noexcept;

private:
    struct Step {
        std::filesystem::path target;
        std::filesystem::path staged;  // empty for a removal
        bool backed_up = false;
        bool installed = false;
    };
    Step& step_for(const std::filesystem::path& target);
    void create_folders_below(const std::filesystem::path& base, const std::filesystem::path& folder);

    std::vector<Step> steps_;
    std::vector<std::filesystem::path> created_folders_;
    bool finished_ = false;
};

// The backup name of a replaced file: "<target>.bak".
std::filesystem::path backup_path(const std::filesystem::path& target);

}  // namespace updater
