#pragma once

// Direct3D 8 shader function tokens (vs.1.1 and ps.1.0 to ps.1.3) read into
// instructions: the version token, instruction tokens each followed by their
// destination and source parameter tokens (def: four float constants),
// comment blocks, and the end token.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8_types.h"

namespace d3d8::shader {

// Register types of parameter tokens (bits 28-30).
enum RegisterType : std::uint32_t {
    kTemp = 0,
    kInput = 1,
    kConst = 2,
    kAddressOrTexture = 3,  // a0 in vertex shaders, t# in pixel shaders
    kRastOut = 4,           // oPos (0), oFog (1), oPts (2)
    kAttrOut = 5,           // oD0, oD1
    kTexCoordOut = 6,       // oT0..oT7
};

// Opcodes of instruction tokens (bits 0-15).
enum Opcode : std::uint32_t {
    kNop = 0,
    kMov = 1,
    kAdd = 2,
    kSub = 3,
    kMad = 4,
    kMul = 5,
    kRcp = 6,
    kRsq = 7,
    kDp3 = 8,
    kDp4 = 9,
    kMin = 10,
    kMax = 11,
    kSlt = 12,
    kSge = 13,
    kExp = 14,
    kLog = 15,
    kLit = 16,
    kDst = 17,
    kLrp = 18,
    kFrc = 19,
    kM4x4 = 20,
    kM4x3 = 21,
    kM3x4 = 22,
    kM3x3 = 23,
    kM3x2 = 24,
    kTexCoord = 64,
    kTexKill = 65,
    kTex = 66,
    kTexBem = 67,
    kTexBemL = 68,
    kTexReg2AR = 69,
    kTexReg2GB = 70,
    kTexM3x2Pad = 71,
    kTexM3x2Tex = 72,
    kTexM3x3Pad = 73,
    kTexM3x3Tex = 74,
    kTexM3x3Spec = 76,
    kTexM3x3VSpec = 77,
    kExpP = 78,
    kLogP = 79,
    kCnd = 80,
    kDef = 81,
    kTexReg2RGB = 82,
    kTexDp3Tex = 83,
    kTexM3x2Depth = 84,
    kTexDp3 = 85,
    kTexM3x3 = 86,
    kCmp = 88,
    kComment = 0xFFFE,
    kEnd = 0xFFFF,
};

// Source modifiers (bits 24-27).
enum SourceModifier : std::uint32_t {
    kNone = 0,
    kNegate = 1,
    kBias = 2,  // x - 0.5
    kBiasNegate = 3,
    kSign = 4,  // _bx2: 2x - 1
    kSignNegate = 5,
    kComplement = 6,  // 1 - x
    kTimes2 = 7,
    kTimes2Negate = 8,
};

inline constexpr DWORD kParameterBit = 0x80000000u;
inline constexpr DWORD kCoIssueBit = 0x40000000u;
inline constexpr DWORD kRelativeBit = 0x2000u;  // source: constant index + a0.x
inline constexpr DWORD kSaturateBit = 0x00100000u;
inline constexpr DWORD kEndToken = 0x0000FFFFu;
inline constexpr DWORD kNoSwizzle = 0xE4u;  // x, y, z, w

struct Destination {
    RegisterType type = kTemp;
    std::uint32_t index = 0;
    std::uint32_t mask = 0xF;  // bit 0 x/r .. bit 3 w/a
    bool saturate = false;
    int shift = 0;  // result scale 2^shift: 1 (_x2), 2 (_x4), -1 (_d2)
};

struct Source {
    RegisterType type = kTemp;
    std::uint32_t index = 0;
    std::array<std::uint8_t, 4> swizzle{0, 1, 2, 3};
    SourceModifier modifier = kNone;
    bool relative = false;  // vertex shader constants only: c[a0.x + index]
};

struct Instruction {
    Opcode opcode = kNop;
    bool co_issue = false;
    bool has_destination = false;
    Destination destination;
    std::vector<Source> sources;
    std::array<float, 4> values{};  // def
};

struct Program {
    bool pixel = false;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::vector<Instruction> instructions;
    std::size_t token_count = 0;  // version and end tokens included
};

// Register limits the programs are checked against.
inline constexpr std::uint32_t kVertexTemps = 12;
inline constexpr std::uint32_t kVertexInputs = 16;
inline constexpr std::uint32_t kVertexConstants = 96;
inline constexpr std::uint32_t kPixelTemps = 2;
inline constexpr std::uint32_t kPixelConstants = 8;
inline constexpr std::uint32_t kPixelTextures = 4;

// The most tokens a function may hold. CreateVertexShader and
// CreatePixelShader get no length, so decoding stops at the end token or here.
inline constexpr std::size_t kMaxShaderTokens = 65536;

// Reads and checks a token stream of at most `max_tokens` tokens. Everything
// outside the instruction sets above, out of register range, or against the
// shader model's rules (validate) is refused with a description in `error`;
// nothing is read past `max_tokens`.
// `failed_instruction`, when given, receives the index of the instruction at
// fault (0 for a fault in the version token).
bool decode(const DWORD* tokens, std::size_t max_tokens, Program& program, std::string& error,
            std::size_t* failed_instruction = nullptr);

// The shader model's rules for a program decode has read (registers in
// range): instruction order and counts, registers read before they are
// written, read-port limits, write masks, co-issue pairs, cnd's condition and
// the texm3x2 / texm3x3 sequences.
// On a violation: false, a description in `error` and the index of the
// instruction at fault in `failed_instruction`.
bool validate(const Program& program, std::string& error, std::size_t& failed_instruction);

// Texture-address instructions of pixel shaders (tex, texcoord, texkill,
// texbem, texreg2*, texm3x*, texdp3*): they write t registers and come
// before the arithmetic.
bool is_texture_instruction(Opcode opcode);

// Whether a shader of this kind and version has the instruction.
bool opcode_allowed(Opcode opcode, bool pixel, std::uint32_t minor);

// The number of source parameters of an opcode (-1 for an unknown opcode).
int source_count(Opcode opcode);
const char* opcode_name(Opcode opcode);

}  // namespace d3d8::shader
