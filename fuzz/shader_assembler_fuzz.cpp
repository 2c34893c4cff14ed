// Shader assembly text (vs.1.1, ps.1.0 to ps.1.3). What assembles lists as text
// that assembles to the same tokens.

#include "fuzz/fuzz_support.h"
#include "platform/d3d8/shader/shader_assembler.h"
#include "platform/d3d8/shader/shader_program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvane_fuzz;
    using namespace d3d8::shader;
    const AssemblyResult result = assemble(input_text(data, size));
    fuzz_check(result.ok() != result.tokens.empty(), "assembly answered both tokens and an error, or neither");
    if (!result.ok()) return 0;

    Program program;
    std::string error;
    fuzz_check(decode(result.tokens.data(), result.tokens.size(), program, error), "assembled tokens do not decode");
    const std::string listing = disassemble(result.tokens.data(), result.tokens.size());
    fuzz_check(!listing.empty(), "assembled tokens do not list");
    const AssemblyResult again = assemble(listing);
    fuzz_check(again.ok(), "a listing does not assemble");
    fuzz_check(again.tokens == result.tokens, "a listing assembles to other tokens");
    return 0;
}
