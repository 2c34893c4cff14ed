#pragma once

#include <string>
#include <string_view>

namespace qrn::tools {

// The whole file; throws std::runtime_error "cannot read <path>" when it cannot be read.
std::string read_file(const std::string& path);

// Writes `bytes` to "<path>.part" beside the target (creating missing folders),
// then renames it over `path`, so a failed run never leaves a half-written output.
// Throws std::runtime_error "cannot write <path>" on a file-system fault.
void write_file(const std::string& path, std::string_view bytes);

// Removes a file written earlier whose check failed; quiet when there is none.
void remove_file(const std::string& path) noexcept;

}  // namespace qrn::tools
