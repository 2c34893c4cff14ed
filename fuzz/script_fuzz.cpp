// Script source files, plain and enciphered (".qsf.enc"): the input is the
// text, which is also read enciphered with the game's keys. Loading parses and
// binds; no script method runs.

#include <stdexcept>

#include "engine/io/key_table.h"
#include "engine/script/script.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/memory_data_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvane_fuzz;
    const std::string text = input_text(data, size);
    {
        qrn::Script script;
        qrn::Archive archive = corvane_test::fixed_archive("fuzz.qsf", text);
        try {
            script.load(archive);
        } catch (const std::runtime_error&) {
        }
    }
    const qrn::KeyTable& keys = qrn::game_key_table();
    std::string enciphered = text;
    for (std::size_t i = 0; i < enciphered.size(); ++i) enciphered[i] ^= static_cast<char>(keys[i % 32] & 0xFF);
    qrn::Script script;
    qrn::Archive archive = corvane_test::fixed_archive("fuzz.qsf.enc", enciphered);
    try {
        script.load_encrypted(archive, keys);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
