#pragma once

// The updater's exit statuses, one per outcome, so that scripts and installers
// can tell them apart. The status line says the same in words.
namespace updater {

enum class ExitStatus : int {
    done = 0,               // the package was installed, or the self-installing updater was written
    usage = 1,              // a wrong command line, or an invalid, damaged or unsafe package
    game_not_found = 2,     // the installed game the package names was not found
    file_failed = 3,        // a file could not be installed (everything was put back), or the
                            // self-installing updater could not be written
    cancelled = 4,          // the user answered Cancel to a question; nothing changed
    level_not_written = 5,  // the patch level could not be recorded (the files were put back)
    folder_busy = 6,        // another KX_FIXUP is working on the same program folder
};

}  // namespace updater
