#pragma once

#include <filesystem>
#include <stdexcept>

namespace updater {

// A failed step of building a self-installing updater; what() is the status text
// that names the step and the file.
class SelfInstallerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes `output` as the program file, then the package file, then the trailer
// (the program's size P as a u32 and "LMTX"): P + S + 8 bytes in all. The output
// is written to a temporary file and renamed into place, and is executable.
// Throws SelfInstallerError.
void build_self_installer(const std::filesystem::path& program, const std::filesystem::path& package,
                          const std::filesystem::path& output);

}  // namespace updater
