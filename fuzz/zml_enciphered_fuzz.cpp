// Enciphered Zml files (".xml.enc"): the input is the file as stored. What
// loads must load the same from the deciphered bytes as plain text, unless a
// carriage return stands before a NUL (the enciphered reader drops that one too).

#include <stdexcept>

#include "fuzz/zml_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvane_fuzz;
    const qrn::KeyTable& keys = qrn::game_key_table();
    const std::string stored = input_text(data, size);

    qrn::Archive archive = corvane_test::fixed_archive("fuzz.xml.enc", stored);
    qrn::ZMLNode node;
    bool loaded = true;
    try {
        node.load_encrypted(archive, keys);
    } catch (const std::runtime_error&) {
        loaded = false;
    }

    std::string plain_text = stored;
    for (std::size_t i = 0; i < plain_text.size(); ++i) plain_text[i] ^= static_cast<char>(keys[i % 32] & 0xFF);
    if (plain_text.find(std::string("\r\0", 2)) == std::string::npos) {
        qrn::Archive plain_archive = corvane_test::fixed_archive("fuzz.xml", plain_text);
        qrn::ZMLNode plain;
        bool plain_loaded = true;
        try {
            plain.load(plain_archive);
        } catch (const std::runtime_error&) {
            plain_loaded = false;
        }
        fuzz_check(loaded == plain_loaded, "the enciphered and plain readers disagree on loading");
        fuzz_check(!loaded || same_structure(node, plain), "the enciphered and plain readers read different trees");
    }
    if (loaded) check_zml_round_trip(node, keys);
    return 0;
}
