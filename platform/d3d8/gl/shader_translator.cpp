#include "platform/d3d8/gl/shader_translator.h"

#include <cstdio>
#include <vector>

namespace d3d8::gl {

using namespace shader;

namespace {

std::string n(std::uint32_t value) { return std::to_string(value); }

std::string literal(float value)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    std::string result = text;
    if (result.find_first_of(".eEn") == std::string::npos) result += ".0";
    if (result == "inf" || result == "-inf" || result == "nan") result = "0.0";  // def never needs these
    return result;
}

std::string swizzle_text(const Source& source)
{
    if (source.swizzle == std::array<std::uint8_t, 4>{0, 1, 2, 3}) return "";
    std::string text = ".";
    for (std::uint8_t c : source.swizzle) text += "xyzw"[c];
    return text;
}

std::string mask_text(std::uint32_t mask)
{
    std::string text;
    for (int c = 0; c < 4; ++c) {
        if (mask & (1u << c)) text += "xyzw"[c];
    }
    return text;
}

// The register a source names, before swizzle and modifier; `row` offsets a
// constant for the matrix instructions.
std::string source_register(const Source& source, bool pixel, std::uint32_t row = 0)
{
    switch (source.type) {
        case kTemp:
            return "r" + n(source.index);
        case kInput:
            return "v" + n(source.index);
        case kConst:
            if (pixel) return "c" + n(source.index + row);
            if (source.relative) return "uC[clamp(a0 + " + n(source.index + row) + ", 0, 95)]";
            return "uC[" + n(std::min<std::uint32_t>(source.index + row, 95)) + "]";
        case kAddressOrTexture:
            return "t" + n(source.index);
        default:
            return "vec4(0.0)";
    }
}

std::string source_text(const Source& source, bool pixel, std::uint32_t row = 0)
{
    const std::string value = source_register(source, pixel, row) + swizzle_text(source);
    switch (source.modifier) {
        case kNegate:
            return "(-" + value + ")";
        case kBias:
            return "(" + value + " - 0.5)";
        case kBiasNegate:
            return "(0.5 - " + value + ")";
        case kSign:
            return "(2.0 * " + value + " - 1.0)";
        case kSignNegate:
            return "(1.0 - 2.0 * " + value + ")";
        case kComplement:
            return "(1.0 - " + value + ")";
        case kTimes2:
            return "(2.0 * " + value + ")";
        case kTimes2Negate:
            return "(-2.0 * " + value + ")";
        default:
            return value;
    }
}

std::string destination_register(const Destination& d, bool pixel)
{
    switch (d.type) {
        case kTemp:
            return "r" + n(d.index);
        case kAddressOrTexture:
            return pixel ? "t" + n(d.index) : "a0";
        case kRastOut:
            return d.index == 0 ? "oPos" : (d.index == 1 ? "oFog" : "oPts");
        case kAttrOut:
            return "oD" + n(d.index);
        case kTexCoordOut:
            return "oT" + n(d.index);
        case kConst:
            return "c" + n(d.index);
        default:
            return "unused";
    }
}

// The value of an arithmetic instruction as a vec4 expression.
std::string arithmetic(const Instruction& ins, bool pixel)
{
    auto s = [&](int i, std::uint32_t row = 0) { return source_text(ins.sources[size_t(i)], pixel, row); };
    switch (ins.opcode) {
        case kMov:
            return s(0);
        case kAdd:
            return s(0) + " + " + s(1);
        case kSub:
            return s(0) + " - " + s(1);
        case kMul:
            return s(0) + " * " + s(1);
        case kMad:
            return s(0) + " * " + s(1) + " + " + s(2);
        case kLrp:
            return "mix(" + s(2) + ", " + s(1) + ", " + s(0) + ")";
        case kDp3:
            return "vec4(dot((" + s(0) + ").xyz, (" + s(1) + ").xyz))";
        case kDp4:
            return "vec4(dot(" + s(0) + ", " + s(1) + "))";
        case kMin:
            return "min(" + s(0) + ", " + s(1) + ")";
        case kMax:
            return "max(" + s(0) + ", " + s(1) + ")";
        case kSlt:
            return "vec4(lessThan(" + s(0) + ", " + s(1) + "))";
        case kSge:
            return "vec4(greaterThanEqual(" + s(0) + ", " + s(1) + "))";
        case kRcp:
            return "vec4(1.0 / (" + s(0) + ").w)";
        case kRsq:
            return "vec4(inversesqrt(abs((" + s(0) + ").w)))";
        case kExp:
            return "vec4(exp2((" + s(0) + ").w))";
        case kLog:
            return "vec4(log2(abs((" + s(0) + ").w)))";
        case kExpP:
            return "expp_((" + s(0) + ").w)";
        case kLogP:
            return "logp_((" + s(0) + ").w)";
        case kLit:
            return "lit_(" + s(0) + ")";
        case kDst:
            return "vec4(1.0, (" + s(0) + ").y * (" + s(1) + ").y, (" + s(0) + ").z, (" + s(1) + ").w)";
        case kFrc:
            return "fract(" + s(0) + ")";
        case kM4x4:
            return "vec4(dot(" + s(0) + ", " + s(1, 0) + "), dot(" + s(0) + ", " + s(1, 1) + "), dot(" + s(0) + ", " +
                   s(1, 2) + "), dot(" + s(0) + ", " + s(1, 3) + "))";
        case kM4x3:
            return "vec4(dot(" + s(0) + ", " + s(1, 0) + "), dot(" + s(0) + ", " + s(1, 1) + "), dot(" + s(0) + ", " +
                   s(1, 2) + "), 0.0)";
        case kM3x4:
            return "vec4(dot((" + s(0) + ").xyz, (" + s(1, 0) + ").xyz), dot((" + s(0) + ").xyz, (" + s(1, 1) +
                   ").xyz), dot((" + s(0) + ").xyz, (" + s(1, 2) + ").xyz), dot((" + s(0) + ").xyz, (" + s(1, 3) +
                   ").xyz))";
        case kM3x3:
            return "vec4(dot((" + s(0) + ").xyz, (" + s(1, 0) + ").xyz), dot((" + s(0) + ").xyz, (" + s(1, 1) +
                   ").xyz), dot((" + s(0) + ").xyz, (" + s(1, 2) + ").xyz), 0.0)";
        case kM3x2:
            return "vec4(dot((" + s(0) + ").xyz, (" + s(1, 0) + ").xyz), dot((" + s(0) + ").xyz, (" + s(1, 1) +
                   ").xyz), 0.0, 0.0)";
        case kCnd:
            return "mix(" + s(2) + ", " + s(1) + ", vec4(greaterThan(" + s(0) + ", vec4(0.5))))";
        case kCmp:
            return "mix(" + s(2) + ", " + s(1) + ", vec4(greaterThanEqual(" + s(0) + ", vec4(0.0))))";
        default:
            return "vec4(0.0)";
    }
}

// The masked write of `value` to an instruction's destination.
std::string write(const Instruction& ins, bool pixel, const std::string& value)
{
    const Destination& d = ins.destination;
    std::uint32_t mask = d.mask;
    if (ins.opcode == kM4x3 || ins.opcode == kM3x3) mask &= 0x7;
    if (ins.opcode == kM3x2) mask &= 0x3;
    if (!pixel && d.type == kAddressOrTexture) return "    a0 = int(floor((" + value + ").x));\n";
    std::string result = value;
    if (pixel) {
        if (d.shift == 1) result = "(" + result + ") * 2.0";
        if (d.shift == 2) result = "(" + result + ") * 4.0";
        if (d.shift == -1) result = "(" + result + ") * 0.5";
        // Pixel-shader registers hold -1..1 (0..1 saturated).
        result = d.saturate ? "clamp(" + result + ", 0.0, 1.0)" : "clamp(" + result + ", -1.0, 1.0)";
    }
    const std::string target = destination_register(d, pixel);
    if (mask == 0xF) return "    " + target + " = " + result + ";\n";
    return "    " + target + "." + mask_text(mask) + " = (" + result + ")." + mask_text(mask) + ";\n";
}

std::string sample(std::uint32_t stage, const std::array<TextureKind, 4>& kinds, const std::string& coordinate)
{
    if (stage >= 4) return "vec4(0.0, 0.0, 0.0, 1.0)";
    switch (kinds[stage]) {
        case TextureKind::flat:
            return "texture(uTex" + n(stage) + ", (" + coordinate + ").xy)";
        case TextureKind::cube:
            return "texture(uTex" + n(stage) + ", (" + coordinate + ").xyz)";
        default:
            return "vec4(0.0, 0.0, 0.0, 1.0)";
    }
}

}  // namespace

std::string vertex_glsl(const Program& program, std::uint32_t inputs)
{
    std::uint32_t read = 0, temps = 0;
    for (const Instruction& ins : program.instructions) {
        for (const Source& s : ins.sources) {
            if (s.type == kInput) read |= 1u << s.index;
        }
        if (ins.destination.type == kTemp) temps |= 1u << ins.destination.index;
    }
    std::string s = "#version 330 core\n";
    for (std::uint32_t r = 0; r < kVertexInputs; ++r) {
        if (!(read & (1u << r))) continue;
        if (inputs & (1u << r)) {
            s += "layout(location = " + n(r) + ") in vec4 v" + n(r) + ";\n";
        } else {
            s += "const vec4 v" + n(r) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
        }
    }
    s += "uniform vec4 uC[96];\nuniform vec2 uPixelOffset;\n"
         "out vec4 vD0;\nout vec4 vD1;\nout vec4 vT0, vT1, vT2, vT3, vT4, vT5, vT6, vT7;\nout float vFog;\n"
         "vec4 expp_(float w) { float f = floor(w); return vec4(exp2(f), w - f, exp2(w), 1.0); }\n"
         "vec4 logp_(float w) { float a = abs(w); float e = floor(log2(a)); "
         "return vec4(e, a / exp2(e), log2(a), 1.0); }\n"
         "vec4 lit_(vec4 s) { return vec4(1.0, max(s.x, 0.0), s.x > 0.0 ? pow(max(s.y, 0.0), clamp(s.w, -128.0, "
         "128.0)) : 0.0, 1.0); }\n"
         "void main() {\n"
         "    int a0 = 0;\n"
         "    vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0), oFog = vec4(1.0), oPts = vec4(1.0);\n"
         "    vec4 oD0 = vec4(1.0), oD1 = vec4(0.0);\n"
         "    vec4 oT0 = vec4(0.0, 0.0, 0.0, 1.0), oT1 = oT0, oT2 = oT0, oT3 = oT0, oT4 = oT0, oT5 = oT0, oT6 = oT0, "
         "oT7 = oT0;\n";
    for (std::uint32_t r = 0; r < kVertexTemps; ++r) {
        if (temps & (1u << r)) s += "    vec4 r" + n(r) + " = vec4(0.0);\n";
    }
    for (const Instruction& ins : program.instructions) {
        if (ins.opcode == kNop) continue;
        s += write(ins, false, arithmetic(ins, false));
    }
    s += vertex_position_output("oPos");
    s += "    vD0 = clamp(oD0, 0.0, 1.0);\n    vD1 = clamp(oD1, 0.0, 1.0);\n";
    for (int t = 0; t < 8; ++t) s += "    vT" + n(t) + " = oT" + n(t) + ";\n";
    s += "    vFog = clamp(oFog.x, 0.0, 1.0);\n}\n";
    return s;
}

std::uint32_t sampled_stages(const Program& program)
{
    std::uint32_t stages = 0;
    for (const Instruction& ins : program.instructions) {
        switch (ins.opcode) {
            case kTex:
            case kTexBem:
            case kTexBemL:
            case kTexM3x2Tex:
            case kTexM3x3Tex:
            case kTexM3x3Spec:
            case kTexM3x3VSpec:
            case kTexReg2AR:
            case kTexReg2GB:
            case kTexReg2RGB:
            case kTexDp3Tex:
                stages |= 1u << ins.destination.index;
                break;
            default:
                break;
        }
    }
    return stages;
}

std::string pixel_glsl(const Program& program, const std::array<TextureKind, 4>& kinds, std::uint32_t epilogue)
{
    std::string s = fragment_prologue();
    const std::uint32_t sampled = sampled_stages(program);
    for (std::uint32_t stage = 0; stage < 4; ++stage) {
        if (!(sampled & (1u << stage))) continue;
        if (kinds[stage] == TextureKind::flat) s += "uniform sampler2D uTex" + n(stage) + ";\n";
        if (kinds[stage] == TextureKind::cube) s += "uniform samplerCube uTex" + n(stage) + ";\n";
    }
    s += "uniform vec4 uPC[8];\nvoid main() {\n"
         "    vec4 r0 = vec4(0.0), r1 = vec4(0.0);\n"
         "    vec4 t0 = vec4(0.0), t1 = vec4(0.0), t2 = vec4(0.0), t3 = vec4(0.0);\n"
         "    vec4 v0 = clamp(vD0, 0.0, 1.0), v1 = clamp(vD1, 0.0, 1.0);\n"
         "    vec3 m = vec3(0.0);\n";
    // Constants: what SetPixelShaderConstant gave, unless the program defines them.
    std::array<const Instruction*, shader::kPixelConstants> defined{};
    for (const Instruction& ins : program.instructions) {
        if (ins.opcode == kDef) defined[ins.destination.index] = &ins;
    }
    for (std::uint32_t c = 0; c < shader::kPixelConstants; ++c) {
        if (defined[c]) {
            const auto& v = defined[c]->values;
            s += "    vec4 c" + n(c) + " = vec4(" + literal(v[0]) + ", " + literal(v[1]) + ", " + literal(v[2]) + ", " +
                 literal(v[3]) + ");\n";
        } else {
            s += "    vec4 c" + n(c) + " = uPC[" + n(c) + "];\n";
        }
    }
    std::string pending;  // writes held back so that a co-issued pair reads the same inputs
    int pad_rows = 0;
    int temporary = 0;
    for (const Instruction& ins : program.instructions) {
        if (ins.opcode == kDef || ins.opcode == kNop) continue;
        if (!ins.co_issue) {
            s += pending;
            pending.clear();
        }
        const std::uint32_t d = ins.destination.index;
        const std::string tcoord = "vT" + n(d);
        const std::string dest = "t" + n(d);
        switch (ins.opcode) {
            case kTex:
                s += "    " + dest + " = " + sample(d, kinds, tcoord) + ";\n";
                break;
            case kTexCoord:
                s += "    " + dest + " = vec4(clamp(" + tcoord + ".xyz, 0.0, 1.0), 1.0);\n";
                break;
            case kTexKill:
                s += "    if (any(lessThan(" + tcoord + ".xyz, vec3(0.0)))) discard;\n";
                break;
            case kTexBem:
            case kTexBemL: {
                // Offsets come from an unsigned texture: 0.5 means no offset.
                const std::string source = source_text(ins.sources[0], true);
                s += "    {\n        vec2 duv = (" + source +
                     ").xy * 2.0 - 1.0;\n"
                     "        vec4 b = uBumpEnv[" +
                     n(d) +
                     "];\n"
                     "        vec2 uv = " +
                     tcoord +
                     ".xy + vec2(b.x * duv.x + b.z * duv.y, b.y * duv.x + b.w * duv.y);\n"
                     "        " +
                     dest + " = " + sample(d, kinds, "vec4(uv, 0.0, 1.0)") + ";\n    }\n";
                break;
            }
            case kTexM3x2Pad:
            case kTexM3x3Pad: {
                const std::string source = source_text(ins.sources[0], true);
                s += "    m[" + n(std::uint32_t(pad_rows % 3)) + "] = dot(" + tcoord + ".xyz, (" + source + ").xyz);\n";
                ++pad_rows;
                break;
            }
            case kTexM3x2Tex:
            case kTexM3x2Depth: {
                const std::string source = source_text(ins.sources[0], true);
                s += "    m.y = dot(" + tcoord + ".xyz, (" + source + ").xyz);\n";
                if (ins.opcode == kTexM3x2Tex) {
                    s += "    " + dest + " = " + sample(d, kinds, "vec4(m.xy, 0.0, 1.0)") + ";\n";
                } else {
                    // The pixel's depth becomes the first row over the second (1 when that is 0).
                    s += "    gl_FragDepth = m.y == 0.0 ? 1.0 : clamp(m.x / m.y, 0.0, 1.0);\n";
                }
                pad_rows = 0;
                break;
            }
            case kTexReg2AR:
            case kTexReg2GB:
            case kTexReg2RGB: {
                // Another texture register's components as this stage's coordinates.
                const std::string source = "(" + source_text(ins.sources[0], true) + ")";
                const std::string coordinate = ins.opcode == kTexReg2AR   ? "vec4(" + source + ".wx, 0.0, 1.0)"
                                               : ins.opcode == kTexReg2GB ? "vec4(" + source + ".yz, 0.0, 1.0)"
                                                                          : "vec4(" + source + ".xyz, 1.0)";
                s += "    " + dest + " = " + sample(d, kinds, coordinate) + ";\n";
                break;
            }
            case kTexDp3Tex:
            case kTexDp3: {
                const std::string dot = "dot(" + tcoord + ".xyz, (" + source_text(ins.sources[0], true) + ").xyz)";
                if (ins.opcode == kTexDp3Tex) {
                    s += "    " + dest + " = " + sample(d, kinds, "vec4(" + dot + ", 0.0, 0.0, 1.0)") + ";\n";
                } else {
                    s += "    " + dest + " = vec4(clamp(" + dot + ", -1.0, 1.0));\n";
                }
                break;
            }
            case kTexM3x3Tex:
            case kTexM3x3Spec:
            case kTexM3x3VSpec:
            case kTexM3x3: {
                const std::string source = source_text(ins.sources[0], true);
                s += "    m.z = dot(" + tcoord + ".xyz, (" + source + ").xyz);\n";
                if (ins.opcode == kTexM3x3Tex) {
                    s += "    " + dest + " = " + sample(d, kinds, "vec4(m, 1.0)") + ";\n";
                } else if (ins.opcode == kTexM3x3) {
                    s += "    " + dest + " = vec4(clamp(m, -1.0, 1.0), 1.0);\n";
                } else {
                    // Reflect the eye vector about the normal m.
                    const std::string eye = ins.opcode == kTexM3x3Spec
                                                ? "(" + source_text(ins.sources[1], true) + ").xyz"
                                                : "vec3(vT" + n(d >= 2 ? d - 2 : 0) + ".w, vT" + n(d >= 1 ? d - 1 : 0) +
                                                      ".w, " + tcoord + ".w)";
                    s += "    {\n        vec3 e = " + eye +
                         ";\n"
                         "        vec3 reflected = 2.0 * m * dot(m, e) / max(dot(m, m), 1e-20) - e;\n"
                         "        " +
                         dest + " = " + sample(d, kinds, "vec4(reflected, 1.0)") + ";\n    }\n";
                }
                pad_rows = 0;
                break;
            }
            default: {
                const std::string name = "i" + std::to_string(temporary++);
                s += "    vec4 " + name + " = " + arithmetic(ins, true) + ";\n";
                pending += write(ins, true, name);
                break;
            }
        }
    }
    s += pending;
    s += "    vec4 color = clamp(r0, 0.0, 1.0);\n";
    s += fragment_epilogue(epilogue & ~kEpilogueSpecular);
    s += "}\n";
    return s;
}

}  // namespace d3d8::gl
