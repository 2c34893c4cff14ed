#include "platform/d3d8/shader/shader_program.h"

#include <cstring>

namespace d3d8::shader {

namespace {

struct OpcodeInfo {
    Opcode opcode;
    const char* name;
    int sources;
    bool vertex;
    std::uint32_t pixel_minor;  // lowest ps.1.x minor version; 9 = not in pixel shaders
};

constexpr std::uint32_t kNoPixel = 9;

constexpr OpcodeInfo kOpcodes[] = {
    {kNop, "nop", 0, true, 0},
    {kMov, "mov", 1, true, 0},
    {kAdd, "add", 2, true, 0},
    {kSub, "sub", 2, true, 0},
    {kMad, "mad", 3, true, 0},
    {kMul, "mul", 2, true, 0},
    {kRcp, "rcp", 1, true, kNoPixel},
    {kRsq, "rsq", 1, true, kNoPixel},
    {kDp3, "dp3", 2, true, 0},
    {kDp4, "dp4", 2, true, 2},
    {kMin, "min", 2, true, kNoPixel},
    {kMax, "max", 2, true, kNoPixel},
    {kSlt, "slt", 2, true, kNoPixel},
    {kSge, "sge", 2, true, kNoPixel},
    {kExp, "exp", 1, true, kNoPixel},
    {kLog, "log", 1, true, kNoPixel},
    {kLit, "lit", 1, true, kNoPixel},
    {kDst, "dst", 2, true, kNoPixel},
    {kLrp, "lrp", 3, false, 0},
    {kFrc, "frc", 1, true, kNoPixel},
    {kM4x4, "m4x4", 2, true, kNoPixel},
    {kM4x3, "m4x3", 2, true, kNoPixel},
    {kM3x4, "m3x4", 2, true, kNoPixel},
    {kM3x3, "m3x3", 2, true, kNoPixel},
    {kM3x2, "m3x2", 2, true, kNoPixel},
    {kTexCoord, "texcoord", 0, false, 0},
    {kTexKill, "texkill", 0, false, 0},
    {kTex, "tex", 0, false, 0},
    {kTexBem, "texbem", 1, false, 0},
    {kTexBemL, "texbeml", 1, false, 0},
    {kTexReg2AR, "texreg2ar", 1, false, 0},
    {kTexReg2GB, "texreg2gb", 1, false, 0},
    {kTexM3x2Pad, "texm3x2pad", 1, false, 0},
    {kTexM3x2Tex, "texm3x2tex", 1, false, 0},
    {kTexM3x3Pad, "texm3x3pad", 1, false, 0},
    {kTexM3x3Tex, "texm3x3tex", 1, false, 0},
    {kTexM3x3Spec, "texm3x3spec", 2, false, 0},
    {kTexM3x3VSpec, "texm3x3vspec", 1, false, 0},
    {kExpP, "expp", 1, true, kNoPixel},
    {kLogP, "logp", 1, true, kNoPixel},
    {kCnd, "cnd", 3, false, 0},
    {kDef, "def", 0, false, 0},
    {kTexReg2RGB, "texreg2rgb", 1, false, 2},
    {kTexDp3Tex, "texdp3tex", 1, false, 2},
    {kTexM3x2Depth, "texm3x2depth", 1, false, 3},
    {kTexDp3, "texdp3", 1, false, 2},
    {kTexM3x3, "texm3x3", 1, false, 2},
    {kCmp, "cmp", 3, false, 2},
};

const OpcodeInfo* info_of(DWORD opcode)
{
    for (const OpcodeInfo& info : kOpcodes) {
        if (info.opcode == opcode) return &info;
    }
    return nullptr;
}

bool register_in_range(bool pixel, RegisterType type, std::uint32_t index, bool destination)
{
    if (pixel) {
        switch (type) {
            case kTemp:
                return index < kPixelTemps;
            case kInput:
                return !destination && index < 2;
            case kConst:
                return !destination && index < kPixelConstants;
            case kAddressOrTexture:
                return index < kPixelTextures;
            default:
                return false;
        }
    }
    switch (type) {
        case kTemp:
            return index < kVertexTemps;
        case kInput:
            return !destination && index < kVertexInputs;
        case kConst:
            return !destination && index < kVertexConstants;
        case kAddressOrTexture:
            return destination && index == 0;  // a0 is written, read only through c[a0.x + n]
        case kRastOut:
            return destination && index < 3;
        case kAttrOut:
            return destination && index < 2;
        case kTexCoordOut:
            return destination && index < 8;
        default:
            return false;
    }
}

}  // namespace

bool is_texture_instruction(Opcode opcode)
{
    return (opcode >= kTexCoord && opcode <= kTexM3x3VSpec) || (opcode >= kTexReg2RGB && opcode <= kTexM3x3);
}

bool opcode_allowed(Opcode opcode, bool pixel, std::uint32_t minor)
{
    const OpcodeInfo* info = info_of(opcode);
    return info && (pixel ? info->pixel_minor <= minor : info->vertex);
}

int source_count(Opcode opcode)
{
    const OpcodeInfo* info = info_of(opcode);
    return info ? info->sources : -1;
}

const char* opcode_name(Opcode opcode)
{
    const OpcodeInfo* info = info_of(opcode);
    return info ? info->name : "?";
}

bool decode(const DWORD* tokens, std::size_t max_tokens, Program& program, std::string& error,
            std::size_t* failed_instruction)
{
    program = Program();
    auto fail = [&](const std::string& text) {
        error = text;
        if (failed_instruction) *failed_instruction = program.instructions.size();
        return false;
    };
    if (!tokens || max_tokens == 0) return fail("no tokens");
    const DWORD version = tokens[0];
    if ((version & 0xFFFF0000u) == 0xFFFE0000u && (version & 0xFFFF) == 0x0101) {
        program.pixel = false;
    } else if ((version & 0xFFFF0000u) == 0xFFFF0000u && (version & 0xFF00) == 0x0100 && (version & 0xFF) <= 3) {
        program.pixel = true;
    } else {
        return fail("unsupported version token");
    }
    program.major = (version >> 8) & 0xFF;
    program.minor = version & 0xFF;
    std::size_t i = 1;
    auto next = [&](DWORD& token) {
        if (i >= max_tokens) return false;
        token = tokens[i++];
        return true;
    };
    while (true) {
        DWORD token = 0;
        if (!next(token)) return fail("no end token");
        if (token == kEndToken) break;
        if (token & kParameterBit) return fail("parameter token where an instruction was expected");
        const DWORD opcode = token & 0xFFFF;
        if (opcode == kComment) {
            const std::size_t length = (token >> 16) & 0x7FFF;
            if (length > max_tokens - i) return fail("comment runs past the end");
            i += length;
            continue;
        }
        const OpcodeInfo* info = info_of(opcode);
        if (!info) return fail("unknown opcode " + std::to_string(opcode));
        if (!opcode_allowed(Opcode(opcode), program.pixel, program.minor)) {
            return fail(std::string(info->name) + " is not in this shader version");
        }
        Instruction instruction;
        instruction.opcode = Opcode(opcode);
        instruction.co_issue = (token & kCoIssueBit) != 0;
        if (instruction.co_issue && (!program.pixel || program.instructions.empty())) {
            return fail("co-issue without a preceding pixel instruction");
        }
        if ((token & 0x3FFF0000u) != 0) return fail("unknown instruction controls");
        if (opcode != kNop) {
            DWORD d = 0;
            if (!next(d)) return fail("missing destination");
            if (!(d & kParameterBit)) return fail("destination is not a parameter token");
            Destination& dest = instruction.destination;
            instruction.has_destination = true;
            dest.type = RegisterType((d >> 28) & 7);
            dest.index = d & 0x7FF;
            dest.mask = (d >> 16) & 0xF;
            dest.saturate = (d & kSaturateBit) != 0;
            const DWORD shift = (d >> 24) & 0xF;
            dest.shift = shift == 0xF ? -1 : int(shift);
            if ((d & 0x00E0E000u) != 0) return fail("unknown destination bits");
            if (dest.mask == 0) return fail("empty write mask");
            const bool defined_constant = opcode == kDef && dest.type == kConst && dest.index < kPixelConstants;
            if (!defined_constant && !register_in_range(program.pixel, dest.type, dest.index, true)) {
                return fail("destination register out of range");
            }
            if (!program.pixel && (dest.saturate || dest.shift != 0)) return fail("result modifier in a vertex shader");
            if (program.pixel && shift != 0 && shift != 1 && shift != 2 && shift != 0xF) {
                return fail("unknown result shift");
            }
            const bool texture_op = is_texture_instruction(Opcode(opcode));
            if (texture_op && dest.type != kAddressOrTexture) return fail("texture instruction writes a non-texture");
            if (opcode == kDef && dest.type != kConst) return fail("def writes a non-constant");
        }
        if (opcode == kDef) {
            for (float& value : instruction.values) {
                DWORD bits = 0;
                if (!next(bits)) return fail("def runs past the end");
                std::memcpy(&value, &bits, sizeof value);
            }
        }
        for (int s = 0; s < info->sources; ++s) {
            DWORD p = 0;
            if (!next(p)) return fail("missing source");
            if (!(p & kParameterBit)) return fail("source is not a parameter token");
            Source source;
            source.type = RegisterType((p >> 28) & 7);
            source.index = p & 0x7FF;
            source.relative = (p & kRelativeBit) != 0;
            for (int c = 0; c < 4; ++c) source.swizzle[c] = std::uint8_t((p >> (16 + 2 * c)) & 3);
            const DWORD modifier = (p >> 24) & 0xF;
            if (modifier > kTimes2Negate || (p & 0x0000C800u) != 0) return fail("unknown source bits");
            source.modifier = SourceModifier(modifier);
            if (source.relative && (program.pixel || source.type != kConst || source.index >= kVertexConstants)) {
                return fail("relative addressing");
            }
            if (!source.relative && !register_in_range(program.pixel, source.type, source.index, false)) {
                return fail("source register out of range");
            }
            if (!program.pixel && source.modifier != kNone && source.modifier != kNegate) {
                return fail("source modifier in a vertex shader");
            }
            instruction.sources.push_back(source);
        }
        program.instructions.push_back(std::move(instruction));
    }
    program.token_count = i;
    std::size_t at = 0;
    if (!validate(program, error, at)) {
        if (failed_instruction) *failed_instruction = at;
        return false;
    }
    return true;
}

}  // namespace d3d8::shader
