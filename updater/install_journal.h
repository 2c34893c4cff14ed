#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The record that makes an install recoverable: written (atomically, synced)
// before the first file of the program folder changes, it lists every change
// with the names it uses, so that a later start can finish or undo an install
// that was cut off at any moment.
namespace updater {

struct InstallJournal {
    enum class Direction {
        forward,  // the install goes ahead: finish it
        back,     // the install failed: put everything back
    };
    struct Step {
        enum class Kind {
            folder,   // a folder that did not exist: created forward, removed (when empty) back
            removal,  // an existing file moved to its backup forward, deleted at the end
            file,     // staged moves to target; an old target first moves to backup
        };
        Kind kind = Kind::file;
        bool had_old = false;  // the target existed when the journal was written
        std::filesystem::path target;
        std::filesystem::path backup;  // empty for folders
        std::filesystem::path staged;  // files only
    };

    Direction direction = Direction::forward;
    std::vector<std::string> note;  // what the owner needs to finish (the patch level)
    std::vector<Step> steps;
};

// The journal's bytes: every field with its length, so any name fits.
std::string encode_journal(const InstallJournal& journal);
// The journal from its bytes; nullopt for anything but a whole, well-formed journal.
std::optional<InstallJournal> decode_journal(std::string_view bytes);

}  // namespace updater
