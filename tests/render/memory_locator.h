#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/io/archive_locator.h"
#include "tests/support/memory_data_store.h"

namespace qrn::testing {

// A locator over files held in memory, by exact name.
class MemoryLocator : public ArchiveLocator {
public:
    std::map<std::string, std::string> files;

    bool exists(const std::string& name) const override { return files.contains(name); }
    std::unique_ptr<Archive> open(const std::string& name) const override
    {
        const auto found = files.find(name);
        if (found == files.end()) return nullptr;
        return std::make_unique<Archive>(corvane_test::fixed_archive(name, found->second));
    }
    void set_folder(const std::string&) override {}
};

// Little-endian bytes of a value, for building files.
template <class T>
std::string bytes_of(const T& value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace qrn::testing
