#pragma once

#include <string>

#include "engine/io/archive.h"

namespace qrn::tools {

// A growable archive writing into `bytes`, which must outlive it: the tools build
// a file in memory, check it, and only then put it on disk.
Archive memory_archive(const std::string& name, std::string& bytes);

// A fixed archive reading a copy of `bytes`.
Archive reading_archive(const std::string& name, const std::string& bytes);

}  // namespace qrn::tools
