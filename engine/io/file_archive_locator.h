#pragma once

#include <memory>
#include <string>

#include "engine/io/archive_locator.h"

namespace qrn {

// Replaces, in place and byte for byte, the letters and signs that the installed data
// files do not use in their names (Windows-1252): Ä and Å become 'A', Ö 'O', ä and å
// 'a', ö 'o', and blank, '&', '(', ')' and '+' become '_'. Every other byte stays.
void normalize_name(std::string& name);

// Whether a name relative to a folder stays inside it: no ".." component, no
// leading separator ('\\' or '/'), no drive letter or any other ':'.
bool stays_inside_folder(const std::string& name);

// Finds and opens plain files in one folder (names use '\' and any letter case; see
// win32::resolve_path). Names are relative to the folder: a name that would lead out
// of it (a ".." component, a leading separator, a drive letter or any ':') is refused
// with std::runtime_error.
class FileArchiveLocator final : public ArchiveLocator {
public:
    // Names are relative to the working folder.
    FileArchiveLocator() = default;
    // Looks in `path`, stored as set_folder stores it.
    explicit FileArchiveLocator(const std::string& path) { set_folder(path); }

    // True when a file or folder folder + name exists (the name is used as given, not
    // normalised). Throws std::runtime_error for a refused name.
    bool exists(const std::string& name) const override;

    // Opens folder + normalize_name(name) for reading: a fixed archive over the whole
    // file, named `name` as given; null when the file cannot be opened or is larger
    // than 4 GB. Throws std::runtime_error for a refused name.
    std::unique_ptr<Archive> open(const std::string& name) const override;

    // The folder becomes `path`, with a backslash appended when it is not empty and
    // does not already end in one.
    void set_folder(const std::string& path) override;

    // Empty, or ending in a backslash.
    const std::string& folder() const noexcept { return folder_; }

private:
    std::string folder_;
};

}  // namespace qrn
