// Updater packages, as a file of their own and appended to a program file.
// Every entry of a package that opens unpacks to exactly its size or is
// refused; control texts are read with their readers.

#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "tests/support/temp_folder.h"
#include "updater/control_texts.h"
#include "updater/package.h"

namespace {

void read_entries(const updater::Package& package)
{
    using namespace updater;
    for (const PackageEntry& entry : package.entries()) {
        if (entry.unpacked_size > (1u << 26)) continue;  // a long inflate finds nothing new
        std::uint64_t total = 0;
        try {
            package.unpack(entry, [&](const char*, std::size_t size) { total += size; });
        } catch (const PackageError&) {
            continue;
        }
        corvane_fuzz::fuzz_check(total == entry.unpacked_size, "an entry unpacked to another size than stored");
        if (!entry.is_control()) continue;
        try {
            const std::string text = package.contents(entry);
            if (equal_ignoring_ascii_case(entry.name, kRegistryKeysEntry)) parse_registry_keys(text);
            if (equal_ignoring_ascii_case(entry.name, kStartupMsgEntry)) parse_startup_message(text);
            if (equal_ignoring_ascii_case(entry.name, kXlatNamesTableEntry)) parse_name_table(text);
            if (equal_ignoring_ascii_case(entry.name, kFoldersEntry)) parse_string_list(text);
        } catch (const PackageError&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvane_fuzz;
    static const corvane_test::TempFolder folder;
    const auto file = folder.write("fuzz.pkg", input_text(data, size));
    try {
        read_entries(updater::Package::open_file(file));
    } catch (const updater::PackageError&) {
    }
    try {
        read_entries(updater::Package::open_appended(file));
    } catch (const updater::PackageError&) {
    }
    return 0;
}
