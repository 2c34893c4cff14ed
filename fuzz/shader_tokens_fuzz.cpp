// Shader function tokens as CreateVertexShader and CreatePixelShader receive
// them: decoded, listed and translated to GLSL. What decodes lists as text that
// assembles to tokens listing the same.

#include <array>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/d3d8/gl/shader_translator.h"
#include "platform/d3d8/shader/shader_assembler.h"
#include "platform/d3d8/shader/shader_program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvane_fuzz;
    using namespace d3d8::shader;
    std::vector<d3d8::DWORD> tokens(size / sizeof(d3d8::DWORD));
    if (!tokens.empty()) std::memcpy(tokens.data(), data, tokens.size() * sizeof(d3d8::DWORD));

    Program program;
    std::string error;
    const bool decoded = decode(tokens.data(), tokens.size(), program, error);
    const std::string listing = disassemble(tokens.data(), tokens.size());
    fuzz_check(decoded != listing.empty(), "decoding and listing disagree on the tokens");
    if (!decoded) return 0;

    if (program.pixel) {
        const std::array<d3d8::gl::TextureKind, 4> kinds{};
        (void)d3d8::gl::sampled_stages(program);
        (void)d3d8::gl::pixel_glsl(program, kinds, 0);
    } else {
        (void)d3d8::gl::vertex_glsl(program, 0xFFFF);
    }

    const AssemblyResult again = assemble(listing);
    fuzz_check(again.ok(), "a listing does not assemble");
    fuzz_check(disassemble(again.tokens.data(), again.tokens.size()) == listing, "a listing assembles to other tokens");
    return 0;
}
