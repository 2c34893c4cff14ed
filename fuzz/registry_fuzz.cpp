// The registry store's root files (REGEDIT4 text). A file that loads is
// rewritten by the next change; the rewritten file loads with every value kept
// and is written again byte for byte the same.

#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/win32/registry_store.h"
#include "tests/support/temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvane_fuzz;
    using namespace win32;
    static const corvane_test::TempFolder folder;
    folder.write("HKEY_CURRENT_USER.reg", input_text(data, size));
    const RegistryValue marker = RegistryValue::dword(0x1234);
    {
        RegistryStore store(folder.path().string());
        try {
            store.key_exists(HKEY_CURRENT_USER, "");
        } catch (const RegistryError&) {
            return 0;
        }
        store.set_value(HKEY_CURRENT_USER, "", "fuzz marker", marker);
    }
    const std::string written = folder.read("HKEY_CURRENT_USER.reg");
    RegistryStore again(folder.path().string());
    fuzz_check(again.value(HKEY_CURRENT_USER, "", "fuzz marker") == marker, "a rewritten file lost a value");
    again.set_value(HKEY_CURRENT_USER, "", "fuzz marker", marker);
    fuzz_check(folder.read("HKEY_CURRENT_USER.reg") == written, "a rewritten file is written differently the second time");
    return 0;
}
