// The updater's control texts (":RegistryKeys", ":StartupMsg", ":Folders",
// ":FilesToRemove", ":XlatNamesTable"): every reader reads the input.

#include "fuzz/fuzz_support.h"
#include "updater/control_texts.h"
#include "updater/package.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace updater;
    const std::string text = corvane_fuzz::input_text(data, size);
    try {
        parse_registry_keys(text);
    } catch (const PackageError&) {
    }
    try {
        parse_startup_message(text);
    } catch (const PackageError&) {
    }
    try {
        parse_string_list(text);
    } catch (const PackageError&) {
    }
    try {
        parse_name_table(text);
    } catch (const PackageError&) {
    }
    return 0;
}
