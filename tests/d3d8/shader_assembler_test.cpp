// The shader token reader and the assembler: round trips of every form the
// engine's programs use, refusals of malformed input, and a fuzz of mutated
// token streams (run under the sanitizers by scripts/test).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "platform/d3d8/gl/shader_translator.h"
#include "platform/d3d8/shader/shader_assembler.h"
#include "platform/d3d8/shader/shader_program.h"

namespace d3d8::shader {
namespace {

using ::testing::HasSubstr;

// Each program: assembling, disassembling and assembling again gives the same tokens.
const char* const kRoundTrips[] = {
    "vs.1.1\nmov r0, v0\nadd r1.xy, r0, -c3\nsub r2, r1.wzyx, v1.x\nmad oPos, r0, c0, r1\nmul oD0, v5, c2\n",
    "vs.1.1\nrcp r0.w, v0.x\nrsq r1, r0.w\ndp3 r2.x, v3, v3\ndp4 r2.y, v0, c10\nmin r3, r0, r1\nmax r3.zw, r0, r1\n",
    "vs.1.1\nslt r0, v0, c0\nsge r1, v0, c0\nexpp r2, v0.y\nlogp r3, v0.w\nlit r4, v1\ndst r5, r0, r1\nfrc r6, v2\n",
    "vs.1.1\nm4x4 oPos, v0, c0\nm4x3 r0.xyz, v0, c4\nm3x4 r1, v3, c8\nm3x3 r2.xyz, v3, c12\nm3x2 oT0.xy, v7, c16\n",
    "vs.1.1\nmov a0.x, v1.x\nmov oD1, c[a0.x + 20]\nmov oT3, c[a0.x]\nmov oFog.x, v0.z\nmov oPts.x, c1.x\n",
    "ps.1.0\ndef c0, 1, 0.5, -0.25, 0\nmov r0, c0\n",
    "ps.1.3\ntex t0\ntexreg2ar t1, t0\ntexreg2gb t2, t0\ntexreg2rgb t3, t1\nmov r0, t3\n",
    "ps.1.2\ntex t0\ntexdp3tex t1, t0\ntexdp3 t2, t0\nmul r0, t1, t2\n",
    "ps.1.3\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3 t3, t0\nmov r0, t3\n",
    "ps.1.3\ntex t0\ntexm3x2pad t1, t0\ntexm3x2depth t2, t0\nmov r0, t0\n",
    "ps.1.0\ntex t0\ntex t1\nmul r0.rgb, v0, t0\n+mov r0.a, t0\nmad r0.rgb, t1, r0.a, r0\n",
    "ps.1.0\ntex t0\ntex t1\nmul r0, t1, v0\nmul r1, t0, v0\nlrp r0, v0.a, r0, r1\n",
    "ps.1.1\ntex t0\ntex t1\ntexcoord t2\nmov r0, t1_bx2\ndp3_sat r0.rgb, r0, t2\nmul r0, r0, t0\n",
    "ps.1.0\ntex t0\ntexm3x3pad t1, t0_bx2\ntexm3x3pad t2, t0_bx2\ntexm3x3vspec t3, t0_bx2\nmov r0, t3\n",
    "ps.1.0\ntex t0\ntexbem t1, t0\nmov r0, t1\n",
    "ps.1.1\ntex t0\nadd_x2 r0, 1-v0, -t0_bias\nsub_d2 r1, v1.b, r0_bx2\nmul_x4_sat r0, r1, c7\ncnd r0, r0.a, v0, v1\n",
    "ps.1.3\ntex t0\ntexkill t1\ndp4 r0, t0, c1\ncmp r1, r0, v0, v1\n",
};

TEST(ShaderAssembler, RoundTripsEveryInstructionForm)
{
    for (const char* text : kRoundTrips) {
        SCOPED_TRACE(text);
        const AssemblyResult first = assemble(text);
        ASSERT_TRUE(first.ok()) << first.error;
        const std::string listing = disassemble(first.tokens.data(), first.tokens.size());
        ASSERT_FALSE(listing.empty());
        const AssemblyResult second = assemble(listing);
        ASSERT_TRUE(second.ok()) << second.error << "\n" << listing;
        EXPECT_EQ(first.tokens, second.tokens) << listing;
    }
}

TEST(ShaderAssembler, EncodesTheDirect3DTokenLayout)
{
    const AssemblyResult result = assemble("vs.1.1\nmov a0.x, v1.x\ndp4 oPos.x, v0, c[a0.x + 5]\n");
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_EQ(result.tokens.size(), 9u);
    EXPECT_EQ(result.tokens[0], 0xFFFE0101u);                                          // version
    EXPECT_EQ(result.tokens[1], 1u);                                                   // mov
    EXPECT_EQ(result.tokens[2], 0x80000000u | 3u << 28 | 1u << 16);                    // a0.x
    EXPECT_EQ(result.tokens[3], 0x80000000u | 1u << 28 | 1u);                          // v1.x (xxxx)
    EXPECT_EQ(result.tokens[4], 9u);                                                   // dp4
    EXPECT_EQ(result.tokens[5], 0x80000000u | 4u << 28 | 1u << 16);                    // oPos.x
    EXPECT_EQ(result.tokens[6], 0x80000000u | 1u << 28 | 0xE4u << 16);                 // v0
    EXPECT_EQ(result.tokens[7], 0x80000000u | 2u << 28 | 0xE4u << 16 | 0x2000u | 5u);  // c[a0.x + 5]
    EXPECT_EQ(result.tokens[8], 0x0000FFFFu);                                          // end

    const AssemblyResult pixel = assemble("ps.1.1\ntex t0\n+mov_sat r0.a, 1-t0_bx2.b\n");
    ASSERT_FALSE(pixel.ok());  // 1 - x and _bx2 do not combine
    const AssemblyResult coissue = assemble("ps.1.1\ntex t0\nmov r0.rgb, t0\n+mov_sat r0.a, -t0_bx2.b\n");
    ASSERT_TRUE(coissue.ok()) << coissue.error;
    EXPECT_EQ(coissue.tokens[6], 0x40000001u);                                      // co-issued mov
    EXPECT_EQ(coissue.tokens[7], 0x80000000u | 0x8u << 16 | 0x00100000u);           // r0.a, saturate
    EXPECT_EQ(coissue.tokens[8], 0x80000000u | 3u << 28 | 0xAAu << 16 | 5u << 24);  // -t0_bx2.bbbb
}

TEST(ShaderAssembler, ReportsTheLineOfAnError)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"vs.1.1\nmov r0, v0\nfoo r0, v0\n", "line 3: unknown instruction \"foo\""},
        {"vs.1.1\nmov r0\n", "line 2: wrong number of operands"},
        {"vs.1.1\nmov r0.yx, v0\n", "line 2: bad destination"},
        {"vs.1.1\nmov r0, q7\n", "line 2: bad source"},
        {"vs.2.0\n", "line 1: expected vs.1.1"},
        {"; nothing\n", "no version line"},
        // Found by the token reader: still the line of the instruction.
        {"vs.1.1\nmov r12, v0\n", "line 2: destination register out of range"},
        {"vs.1.1\nmov r0, v0\n\n; comment\nmov r1, v99\n", "line 5: source register out of range"},
        {"ps.1.1\n+mov r0, v0\n", "line 2: co-issue without a preceding pixel instruction"},
        {"vs.1.1\nmov r0, v0\nmov_sat oPos, r0\n", "line 3: result modifier in a vertex shader"},
        {"vs.1.1\ntex t0\n", "not in this shader version"},
        {"ps.1.0\ndp4 r0, v0, v1\n", "not in this shader version"},
        {"ps.1.1\nmov r0, c[a0.x + 1]\n", "bad source"},
    };
    for (const Case& c : cases) {
        const AssemblyResult result = assemble(c.text);
        EXPECT_FALSE(result.ok()) << c.text;
        EXPECT_TRUE(result.tokens.empty());
        EXPECT_THAT(result.error, HasSubstr(c.error)) << c.text;
    }
}

TEST(ShaderDecoder, RefusesMalformedStreams)
{
    const DWORD no_end[] = {0xFFFE0101, 1, 0x800F0000, 0x90E40000};
    const DWORD unknown_opcode[] = {0xFFFE0101, 200, 0x0000FFFF};
    const DWORD parameter_first[] = {0xFFFE0101, 0x800F0000, 0x0000FFFF};
    const DWORD long_comment[] = {0xFFFE0101, 0x7FFFFFFE, 0x0000FFFF};
    const DWORD bad_version[] = {0xFFFE0200, 0x0000FFFF};
    const DWORD empty_mask[] = {0xFFFE0101, 1, 0x80000000, 0x90E40000, 0x0000FFFF};
    struct Case {
        const DWORD* tokens;
        std::size_t count;
    };
    for (const Case c : {Case{no_end, 4}, Case{unknown_opcode, 3}, Case{parameter_first, 3}, Case{long_comment, 3},
                         Case{bad_version, 2}, Case{empty_mask, 5}}) {
        Program program;
        std::string error;
        EXPECT_FALSE(decode(c.tokens, c.count, program, error));
        EXPECT_FALSE(error.empty());
    }
    const DWORD comment[] = {0xFFFE0101, 0x0002FFFE, 0x12345678, 0x9ABCDEF0, 0x0000FFFF};
    Program program;
    std::string error;
    EXPECT_TRUE(decode(comment, 5, program, error)) << error;
    EXPECT_TRUE(program.instructions.empty());
}

TEST(ShaderDecoder, SurvivesMutatedTokenStreams)
{
    // Valid programs with random words replaced, bits flipped or the end cut
    // off: the decoder refuses or accepts, and what it accepts translates.
    std::vector<std::vector<DWORD>> seeds;
    for (const char* text : kRoundTrips) seeds.push_back(assemble(text).tokens);
    std::mt19937 random(1234);
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        std::vector<DWORD> tokens = seeds[std::size_t(round) % seeds.size()];
        const int mutations = 1 + int(random() % 3);
        for (int m = 0; m < mutations; ++m) {
            const std::size_t at = random() % tokens.size();
            switch (random() % 3) {
                case 0:
                    tokens[at] = DWORD(random());
                    break;
                case 1:
                    tokens[at] ^= 1u << (random() % 32);
                    break;
                default:
                    tokens.resize(at + 1);
                    break;
            }
        }
        Program program;
        std::string error;
        if (!decode(tokens.data(), tokens.size(), program, error)) continue;
        ++accepted;
        const std::string glsl = program.pixel ? gl::pixel_glsl(program,
                                                                {gl::TextureKind::flat, gl::TextureKind::cube,
                                                                 gl::TextureKind::none, gl::TextureKind::flat},
                                                                0x12)
                                               : gl::vertex_glsl(program, 0xFFFF);
        EXPECT_FALSE(glsl.empty());
    }
    EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace d3d8::shader
