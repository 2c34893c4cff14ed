#pragma once

// A small assembler from Direct3D 8 shader assembly (vs.1.1, ps.1.0 to
// ps.1.3) to function tokens. One instruction per line; ";" and "//" start
// comments. Registers: r#, v#, c# or c[#] or c[a0.x + #], a0, t#, oPos, oFog,
// oPts, oD#, oT#. Destinations take a write mask (.xyzw or .rgba) and the
// instruction the modifiers _sat, _x2, _x4, _d2; sources take "-", "1 -",
// _bias, _bx2 and a swizzle; "+" before an instruction co-issues it.

#include <string>
#include <string_view>
#include <vector>

#include "platform/d3d8/d3d8_types.h"

namespace d3d8::shader {

struct AssemblyResult {
    std::vector<DWORD> tokens;  // empty on failure
    std::string error;          // "line N: what" on failure
    bool ok() const { return error.empty(); }
};

AssemblyResult assemble(std::string_view text);

// The component a letter of a mask or swizzle names: x or r 0, y or g 1,
// z or b 2, w or a 3; -1 for any other character.
int component_of(char letter);

// The assembly text of a token stream (one instruction per line), for
// listings and round trips; "" when the tokens do not decode.
std::string disassemble(const DWORD* tokens, std::size_t max_tokens);

}  // namespace d3d8::shader
