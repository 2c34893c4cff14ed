// The shader-model rules on decoded programs: a table of programs each
// breaking one rule, refused with its message at the line at fault, and a
// table of programs at the edge of the rules that are accepted.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/d3d8/shader/shader_assembler.h"
#include "platform/d3d8/shader/shader_program.h"

namespace d3d8::shader {
namespace {

using ::testing::HasSubstr;

std::string repeated(const char* line, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += line;
    return text;
}

struct Refusal {
    std::string text;
    const char* error;  // with the line number the assembler reports
};

TEST(ShaderValidation, RefusesWhatTheShaderModelRefuses)
{
    const Refusal refusals[] = {
        // Vertex shaders.
        {"vs.1.1\nmov r0, v0\nmad r1, r0, c0, c1\n", "line 3: mad reads two different constant registers"},
        {"vs.1.1\nmov r0, c[a0.x + 2]\n", "line 2: mov reads c[a0.x] before a0 is written"},
        {"vs.1.1\nmov a0.x, v0.x\nadd r0, c[a0.x + 2], c2\n", "line 3: add reads two different constant registers"},
        {"vs.1.1\nadd r0, v0, v1\n", "line 2: add reads two different input registers"},
        {"vs.1.1\nmov r0, v0\nadd r1, r0, r2\n", "line 3: add reads r2 before it is written"},
        {"vs.1.1\nmov a0, v0\n", "line 2: a0 takes only the .x write mask"},
        {"vs.1.1\n" + repeated("mov oPos, v0\n", 129), "line 130: more than 128 instructions"},
        // Pixel shaders: order.
        {"ps.1.1\ntex t0\nmov r0, t0\ntex t1\n", "line 4: tex after arithmetic instructions"},
        {"ps.1.1\nmov r0, v0\ndef c0, 1, 1, 1, 1\n", "line 3: def after other instructions"},
        {"ps.1.1\ntex t0\ndef c0, 1, 1, 1, 1\n", "line 3: def after other instructions"},
        // Registers read before they hold a value.
        {"ps.1.1\nmov r0, t0\n", "line 2: mov reads t0 without a texture instruction writing it"},
        {"ps.1.1\nmov r0, v0\nadd r0, r0, r1\n", "line 3: add reads r1 before it is written"},
        {"ps.1.1\ntexbem t1, t0\n", "line 2: texbem reads t0 before a texture instruction writes it"},
        {"ps.1.1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2tex t2, t0\nmov r0, t1\n",
         "line 5: mov reads t1 without a texture instruction writing it"},
        {"ps.1.1\ntex t0\ntex t0\n", "line 3: t0 is written by two texture instructions"},
        // Counts.
        {"ps.1.1\n" + repeated("mov r0, v0\n", 9), "line 10: more than 8 arithmetic instructions"},
        {"ps.1.2\n" + repeated("mov r0, v0\n", 7) + "cmp r0, r0, v0, v1\n", "line 9: more than 8 arithmetic"},
        // Masks, swizzles and modifiers.
        {"ps.1.1\nmov r0.rg, v0\n", "line 2: mov write mask must be .rgba, .rgb or .a"},
        {"ps.1.1\nmov r0.gba, v0\n", "line 2: mov write mask must be .rgba, .rgb or .a"},
        {"ps.1.1\nmov r0, v0.gbra\n", "line 2: mov source swizzle must be none, .a or .b"},
        {"ps.1.0\nmov r0, v0.b\n", "line 2: mov source swizzle must be none or .a"},
        {"ps.1.1\ntex_sat t0\n", "line 2: tex takes no result modifier"},
        {"ps.1.1\nmov r0, v0\n+mov r1.a, v1\n", "line 3: a co-issued pair writes .rgb in one instruction and .a"},
        {"ps.1.1\nmov r0.a, v0\n+mov r1.a, v1\n", "line 3: a co-issued pair"},
        // cnd's condition.
        {"ps.1.1\nmov r0, v0\ncnd r1, r0.b, v0, v1\n", "line 3: cnd takes r0.a as its condition"},
        {"ps.1.1\nmov r0, v0\ncnd r1, v0.a, v0, v1\n", "line 3: cnd takes r0.a as its condition"},
        {"ps.1.1\nmov r0, v0\ncnd r1, -r0.a, v0, v1\n", "line 3: cnd takes r0.a as its condition"},
        // Matrix sequences.
        {"ps.1.1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\nmov r0, v0\n",
         "line 3: texm3x3pad without its closing instruction"},
        {"ps.1.1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3tex t2, t0\n", "line 3: texm3x3pad without its closing"},
        {"ps.1.1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2tex t3, t0\n", "line 3: texm3x2pad without its closing"},
        {"ps.1.1\ntex t0\ntexm3x3tex t1, t0\n", "line 3: texm3x3tex without 2 texm3x3pad before it"},
        {"ps.1.3\ntex t0\ntexm3x2depth t1, t0\n", "line 3: texm3x2depth without 1 texm3x2pad before it"},
        // Instructions of later versions.
        {"ps.1.1\ntex t0\ntexdp3 t1, t0\n", "line 3: texdp3 is not in this shader version"},
        {"ps.1.1\ntex t0\ntexreg2rgb t1, t0\n", "line 3: texreg2rgb is not in this shader version"},
        {"ps.1.2\ntex t0\ntexm3x2pad t1, t0\ntexm3x2depth t2, t0\n", "line 4: texm3x2depth is not in this"},
    };
    for (const Refusal& r : refusals) {
        const AssemblyResult result = assemble(r.text);
        EXPECT_FALSE(result.ok()) << r.text;
        EXPECT_THAT(result.error, HasSubstr(r.error)) << r.text;
    }
}

TEST(ShaderValidation, AcceptsProgramsAtTheEdgeOfTheRules)
{
    const std::string accepted[] = {
        // The same constant or input twice is one register.
        "vs.1.1\nmad r0, v0, c1.x, c1.y\nmul r1, v2, v2\nmov oPos, r0\n",
        "vs.1.1\nmov a0.x, v0.x\nmov r0, c[a0.x + 3]\nmov oD0, r0\n",
        "vs.1.1\n" + repeated("mov oPos, v0\n", 128),
        // Eight arithmetic slots; a co-issued pair takes one.
        "ps.1.1\n" + repeated("mov r0, v0\n", 8),
        "ps.1.1\n" + repeated("mov r0.rgb, v0\n+mov r0.a, v1\n", 8),
        "ps.1.2\n" + repeated("mov r0, v0\n", 6) + "cmp r0, r0, v0, v1\n",
        // def, texture, arithmetic; every form of the matrix sequences.
        "ps.1.0\ndef c0, 1, 0, 0, 1\ndef c1, 0, 1, 0, 1\ntex t0\nmul r0, t0, c0\ncnd r0, r0.a, c0, c1\n",
        "ps.1.1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2tex t2, t0\nmov r0, t2\n",
        "ps.1.1\ntex t0\ntexm3x3pad t1, t0_bx2\ntexm3x3pad t2, t0_bx2\ntexm3x3spec t3, t0_bx2, c0\nmov r0, t3\n",
        "ps.1.2\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3 t3, t0\nmov r0, t3\n",
        "ps.1.3\ntex t0\ntexm3x2pad t1, t0\ntexm3x2depth t2, t0\nmov r0, t0\n",
        "ps.1.0\ntex t0\ntexreg2ar t1, t0\ntexreg2gb t2, t0\nadd r0, t1, t2\n",
        "ps.1.2\ntex t0\ntexreg2rgb t1, t0\ntexdp3tex t2, t0\ntexdp3 t3, t0\nmad r0, t1, t2, t3\n",
        // texkill reads coordinates only; arithmetic may write t registers.
        "ps.1.1\ntexkill t0\ntex t0\nmov t0, v0\nmov r0, t0.b\n",
    };
    for (const std::string& text : accepted) {
        const AssemblyResult result = assemble(text);
        EXPECT_TRUE(result.ok()) << text << result.error;
    }
}

TEST(ShaderValidation, TokenStreamsMeetTheSameRulesAsAssembly)
{
    // A texture instruction after arithmetic, written as tokens (the decoder
    // is what CreatePixelShader runs): refused, with the instruction at fault.
    const DWORD tokens[] = {0xFFFF0101, 0x00000001, 0x800F0000, 0x90E40000,  // mov r0, v0
                            0x00000042, 0xB00F0000,                          // tex t0
                            0x0000FFFF};
    Program program;
    std::string error;
    std::size_t at = 99;
    EXPECT_FALSE(decode(tokens, std::size(tokens), program, error, &at));
    EXPECT_EQ(error, "tex after arithmetic instructions");
    EXPECT_EQ(at, 1u);
}

}  // namespace
}  // namespace d3d8::shader
