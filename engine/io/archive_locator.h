#pragma once

#include <memory>
#include <string>

#include "engine/io/archive.h"

namespace qrn {

// Finds and opens archives by name.
class ArchiveLocator {
public:
    virtual ~ArchiveLocator() = default;

    // True when an archive of that name can be found.
    virtual bool exists(const std::string& name) const = 0;

    // A new archive that the caller owns, or null when it cannot be opened.
    virtual std::unique_ptr<Archive> open(const std::string& name) const = 0;

    // Sets where the locator looks.
    virtual void set_folder(const std::string& path) = 0;
};

}  // namespace qrn
