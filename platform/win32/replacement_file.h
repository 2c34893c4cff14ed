#pragma once

#include <string>
#include <string_view>

#include "platform/win32/file.h"

namespace win32 {

// Writes a new version of a file without ever leaving a half-written one: the data
// goes to a temporary file beside the target, and commit() flushes it to disk and
// renames it over the target in one step. Until then (and when anything fails) the
// old file stays as it was. Destroying an uncommitted replacement removes the
// temporary file.
class ReplacementFile {
public:
    // The rename(2) call; tests pass one that fails.
    using RenameFunction = int (*)(const char* from, const char* to);

    // Creates the temporary file for `path` (resolved as resolve_path does; the folder
    // must exist). Never throws for file-system reasons: is_open() tells whether it worked.
    explicit ReplacementFile(std::string_view path, RenameFunction rename = nullptr);
    ~ReplacementFile();

    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool is_open() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }

    // The temporary file until commit(), the target after it; owned by this object.
    HANDLE handle() const noexcept { return handle_; }

    // The resolved path of the file being replaced.
    const std::string& target() const noexcept { return target_; }

    bool committed() const noexcept { return committed_; }

    // Puts the new version in place. Throws std::runtime_error when the temporary file
    // could not be made, flushed or renamed; the target is then unchanged and the
    // temporary file gone. Calling it again after success does nothing.
    void commit();

private:
    void discard() noexcept;

    std::string target_;
    std::string temporary_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    RenameFunction rename_;
    bool committed_ = false;
};

}  // namespace win32
