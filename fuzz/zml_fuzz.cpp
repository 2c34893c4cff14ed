// Plain Zml text: from an archive (line by line) and from a string.

#include <stdexcept>

#include "fuzz/zml_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvane_fuzz;
    const std::string text = input_text(data, size);

    qrn::ZMLNode from_string;
    try {
        from_string.load_from_string(text);
    } catch (const std::runtime_error&) {
    }

    qrn::Archive archive = corvane_test::fixed_archive("fuzz.xml", text);
    qrn::ZMLNode node;
    try {
        node.load(archive);
    } catch (const std::runtime_error&) {
        return 0;
    }
    check_zml_round_trip(node, qrn::game_key_table());
    return 0;
}
