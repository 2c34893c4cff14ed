// The vertex-program fragment file. What loads links fragment by fragment,
// in neighbouring pairs and all at once (or refuses with an error), and what
// links decodes as a vertex shader.

#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/d3d8/shader/shader_program.h"
#include "platform/vplink/linker.h"

namespace {

void check_link(vplink::Linker& linker, const std::vector<int>& ids)
{
    const auto program = linker.link(ids);
    corvane_fuzz::fuzz_check(program != nullptr || !linker.error().empty(), "a link failed without an error");
    if (!program) return;
    d3d8::shader::Program decoded;
    std::string error;
    corvane_fuzz::fuzz_check(decode(program->tokens().data(), program->tokens().size(), decoded, error),
                             "a linked program does not decode");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvane_fuzz;
    vplink::Linker linker;
    if (!linker.load(input_text(data, size))) {
        fuzz_check(!linker.error().empty(), "a load failed without an error");
        return 0;
    }
    const int count = static_cast<int>(linker.fragment_count());
    std::vector<int> all;
    for (int i = 0; i < count && i < 64; ++i) {
        check_link(linker, {i});
        if (i + 1 < count) check_link(linker, {i, i + 1});
        all.push_back(i);
    }
    check_link(linker, all);
    return 0;
}
