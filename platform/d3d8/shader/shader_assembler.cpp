#include "platform/d3d8/shader/shader_assembler.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/d3d8/shader/shader_program.h"

namespace d3d8::shader {

namespace {

std::string_view trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text)
{
    std::string result(text);
    for (char& c : result) c = char(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

bool number(std::string_view text, std::uint32_t& value)
{
    text = trim(text);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool real(std::string_view text, float& value)
{
    const std::string copy(trim(text));
    if (copy.empty()) return false;
    char* end = nullptr;
    value = std::strtof(copy.c_str(), &end);
    return end == copy.c_str() + copy.size();
}

struct Register {
    RegisterType type = kTemp;
    std::uint32_t index = 0;
    bool relative = false;
};

// "r3", "c[a0.x + 4]", "oPos", ... for a vertex or pixel shader.
std::optional<Register> parse_register(std::string_view text, bool pixel)
{
    const std::string name = lower(trim(text));
    if (name.empty()) return std::nullopt;
    Register reg;
    auto indexed = [&](std::size_t prefix, RegisterType type) -> std::optional<Register> {
        reg.type = type;
        if (!number(std::string_view(name).substr(prefix), reg.index)) return std::nullopt;
        return reg;
    };
    if (name == "opos") return Register{kRastOut, 0, false};
    if (name == "ofog") return Register{kRastOut, 1, false};
    if (name == "opts") return Register{kRastOut, 2, false};
    if (name == "a0") return Register{kAddressOrTexture, 0, false};
    if (name.rfind("od", 0) == 0) return indexed(2, kAttrOut);
    if (name.rfind("ot", 0) == 0) return indexed(2, kTexCoordOut);
    if (name[0] == 'c' && name.size() > 1 && name[1] == '[') {
        if (name.back() != ']') return std::nullopt;
        std::string_view inside = trim(std::string_view(name).substr(2, name.size() - 3));
        reg.type = kConst;
        if (inside.rfind("a0.x", 0) == 0) {
            if (pixel) return std::nullopt;
            reg.relative = true;
            inside = trim(inside.substr(4));
            if (inside.empty()) return reg;
            if (inside[0] != '+') return std::nullopt;
            if (!number(inside.substr(1), reg.index)) return std::nullopt;
            return reg;
        }
        if (!number(inside, reg.index)) return std::nullopt;
        return reg;
    }
    switch (name[0]) {
        case 'r':
            return indexed(1, kTemp);
        case 'v':
            return indexed(1, kInput);
        case 'c':
            return indexed(1, kConst);
        case 't':
            if (!pixel) return std::nullopt;
            return indexed(1, kAddressOrTexture);
        default:
            return std::nullopt;
    }
}

// Splits "name.suffix" at the last dot that is not inside brackets.
void split_suffix(std::string_view text, std::string_view& base, std::string_view& suffix)
{
    int depth = 0;
    std::size_t dot = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[') ++depth;
        if (text[i] == ']') --depth;
        if (text[i] == '.' && depth == 0) dot = i;
    }
    base = dot == std::string_view::npos ? text : text.substr(0, dot);
    suffix = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
}

bool ends_with(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && lower(text.substr(text.size() - end.size())) == end;
}

DWORD register_bits(const Register& reg) { return kParameterBit | DWORD(reg.type) << 28 | (reg.index & 0x7FF); }

std::optional<DWORD> destination_token(std::string_view text, bool pixel, bool saturate, int shift)
{
    std::string_view base, suffix;
    split_suffix(trim(text), base, suffix);
    const auto reg = parse_register(base, pixel);
    if (!reg || reg->relative) return std::nullopt;
    DWORD mask = 0xF;
    if (!suffix.empty()) {
        mask = 0;
        int last = -1;
        for (char c : suffix) {
            const int comp = component_of(c);
            if (comp <= last) return std::nullopt;  // components in order, each once
            mask |= 1u << comp;
            last = comp;
        }
    }
    DWORD token = register_bits(*reg) | mask << 16;
    if (saturate) token |= kSaturateBit;
    token |= DWORD(shift < 0 ? 0xF : shift) << 24;
    return token;
}

std::optional<DWORD> source_token(std::string_view text, bool pixel)
{
    text = trim(text);
    DWORD modifier = kNone;
    bool negate = false;
    if (!text.empty() && text[0] == '-') {
        negate = true;
        text = trim(text.substr(1));
    }
    if (text.size() > 1 && text[0] == '1' && trim(text.substr(1)).rfind('-', 0) == 0) {
        modifier = kComplement;
        text = trim(trim(text.substr(1)).substr(1));
    }
    std::string_view base, suffix;
    split_suffix(text, base, suffix);
    if (ends_with(base, "_bx2")) {
        if (modifier != kNone) return std::nullopt;
        modifier = kSign;
        base.remove_suffix(4);
    } else if (ends_with(base, "_bias")) {
        if (modifier != kNone) return std::nullopt;
        modifier = kBias;
        base.remove_suffix(5);
    } else if (ends_with(base, "_x2")) {
        if (modifier != kNone) return std::nullopt;
        modifier = kTimes2;
        base.remove_suffix(3);
    }
    if (negate) {
        switch (modifier) {
            case kNone:
                modifier = kNegate;
                break;
            case kBias:
                modifier = kBiasNegate;
                break;
            case kSign:
                modifier = kSignNegate;
                break;
            case kTimes2:
                modifier = kTimes2Negate;
                break;
            default:
                return std::nullopt;  // -(1 - x) has no token
        }
    }
    const auto reg = parse_register(base, pixel);
    if (!reg) return std::nullopt;
    DWORD swizzle = kNoSwizzle;
    if (!suffix.empty()) {
        if (suffix.size() > 4) return std::nullopt;
        swizzle = 0;
        int comp = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            if (i < suffix.size()) comp = component_of(suffix[i]);
            if (comp < 0) return std::nullopt;
            swizzle |= DWORD(comp) << (2 * i);  // a short swizzle repeats its last component
        }
    }
    DWORD token = register_bits(*reg) | swizzle << 16 | modifier << 24;
    if (reg->relative) token |= kRelativeBit;
    return token;
}

std::vector<std::string_view> split_operands(std::string_view text)
{
    std::vector<std::string_view> operands;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '[') ++depth;
        if (i < text.size() && text[i] == ']') --depth;
        if (i == text.size() || (text[i] == ',' && depth == 0)) {
            operands.push_back(trim(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    return operands;
}

Opcode opcode_of(const std::string& name, bool& found)
{
    for (DWORD opcode = 0; opcode <= kCmp; ++opcode) {
        if (source_count(Opcode(opcode)) >= 0 && name == opcode_name(Opcode(opcode))) {
            found = true;
            return Opcode(opcode);
        }
    }
    found = false;
    return kNop;
}

}  // namespace

int component_of(char c)
{
    switch (std::tolower(static_cast<unsigned char>(c))) {
        case 'x':
        case 'r':
            return 0;
        case 'y':
        case 'g':
            return 1;
        case 'z':
        case 'b':
            return 2;
        case 'w':
        case 'a':
            return 3;
        default:
            return -1;
    }
}

AssemblyResult assemble(std::string_view text)
{
    AssemblyResult result;
    bool have_version = false;
    bool pixel = false;
    std::uint32_t minor = 1;
    int line_number = 0;
    std::vector<int> instruction_lines;  // the line of each instruction, for the decoder's findings
    auto fail = [&](const std::string& what) {
        result.tokens.clear();
        result.error = "line " + std::to_string(line_number) + ": " + what;
        return result;
    };
    while (!text.empty()) {
        ++line_number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (const std::size_t comment = line.find(';'); comment != std::string_view::npos)
            line = line.substr(0, comment);
        if (const std::size_t comment = line.find("//"); comment != std::string_view::npos) {
            line = line.substr(0, comment);
        }
        line = trim(line);
        if (line.empty()) continue;
        if (!have_version) {
            const std::string version = lower(line);
            if (version == "vs.1.1") {
                result.tokens.push_back(D3DVS_VERSION(1, 1));
            } else if (version.size() == 6 && version.rfind("ps.1.", 0) == 0 && version[5] >= '0' &&
                       version[5] <= '3') {
                pixel = true;
                minor = std::uint32_t(version[5] - '0');
                result.tokens.push_back(D3DPS_VERSION(1, minor));
            } else {
                return fail("expected vs.1.1 or ps.1.0 to ps.1.3");
            }
            have_version = true;
            continue;
        }
        bool co_issue = false;
        if (line[0] == '+') {
            co_issue = true;
            line = trim(line.substr(1));
        }
        std::size_t space = 0;
        while (space < line.size() && !std::isspace(static_cast<unsigned char>(line[space]))) ++space;
        std::string mnemonic = lower(line.substr(0, space));
        const std::string_view operand_text = trim(line.substr(space));
        bool saturate = false;
        int shift = 0;
        for (bool stripped = true; stripped;) {
            stripped = false;
            for (auto [suffix, apply] : {std::pair<const char*, int>{"_sat", 0}, {"_x2", 1}, {"_x4", 2}, {"_d2", -1}}) {
                if (ends_with(mnemonic, suffix)) {
                    mnemonic.resize(mnemonic.size() - std::strlen(suffix));
                    if (apply == 0)
                        saturate = true;
                    else
                        shift = apply;
                    stripped = true;
                }
            }
        }
        bool found = false;
        const Opcode opcode = opcode_of(mnemonic, found);
        if (!found) return fail("unknown instruction \"" + mnemonic + "\"");
        if (!opcode_allowed(opcode, pixel, minor)) return fail(mnemonic + " is not in this shader version");
        const std::vector<std::string_view> operands =
            operand_text.empty() ? std::vector<std::string_view>() : split_operands(operand_text);
        const int sources = source_count(opcode);
        const std::size_t expected = opcode == kNop ? 0 : (opcode == kDef ? 5 : std::size_t(sources) + 1);
        if (operands.size() != expected) return fail("wrong number of operands for " + mnemonic);
        result.tokens.push_back(DWORD(opcode) | (co_issue ? kCoIssueBit : 0));
        instruction_lines.push_back(line_number);
        if (opcode == kNop) continue;
        const auto destination = destination_token(operands[0], pixel, saturate, shift);
        if (!destination) return fail("bad destination \"" + std::string(operands[0]) + "\"");
        result.tokens.push_back(*destination);
        if (opcode == kDef) {
            for (std::size_t i = 1; i < 5; ++i) {
                float value = 0;
                if (!real(operands[i], value)) return fail("bad number \"" + std::string(operands[i]) + "\"");
                DWORD bits;
                std::memcpy(&bits, &value, sizeof bits);
                result.tokens.push_back(bits);
            }
            continue;
        }
        for (std::size_t i = 1; i < operands.size(); ++i) {
            const auto source = source_token(operands[i], pixel);
            if (!source) return fail("bad source \"" + std::string(operands[i]) + "\"");
            result.tokens.push_back(*source);
        }
    }
    if (!have_version) {
        line_number = std::max(line_number, 1);
        return fail("no version line");
    }
    result.tokens.push_back(kEndToken);
    // Everything the decoder refuses is refused here too.
    Program program;
    std::string error;
    std::size_t at = 0;
    if (!decode(result.tokens.data(), result.tokens.size(), program, error, &at)) {
        if (at < instruction_lines.size()) line_number = instruction_lines[at];
        return fail(error);
    }
    return result;
}

namespace {

std::string numbered(const char* prefix, std::uint32_t index)
{
    std::string text(prefix);
    text += std::to_string(index);
    return text;
}

std::string register_text(RegisterType type, std::uint32_t index, bool pixel, bool relative)
{
    switch (type) {
        case kTemp:
            return numbered("r", index);
        case kInput:
            return numbered("v", index);
        case kConst:
            return relative ? numbered("c[a0.x + ", index) + "]" : numbered("c", index);
        case kAddressOrTexture:
            return pixel ? numbered("t", index) : std::string("a0");
        case kRastOut:
            return index == 0 ? "oPos" : (index == 1 ? "oFog" : "oPts");
        case kAttrOut:
            return numbered("oD", index);
        default:
            return numbered("oT", index);
    }
}

}  // namespace

std::string disassemble(const DWORD* tokens, std::size_t max_tokens)
{
    Program program;
    std::string error;
    if (!decode(tokens, max_tokens, program, error)) return "";
    std::string text = program.pixel ? numbered("ps.1.", program.minor) + "\n" : std::string("vs.1.1\n");
    const char* const components = "xyzw";
    for (const Instruction& instruction : program.instructions) {
        std::string line = instruction.co_issue ? "+" : "";
        line += opcode_name(instruction.opcode);
        const Destination& d = instruction.destination;
        if (d.saturate) line += "_sat";
        if (d.shift == 1) line += "_x2";
        if (d.shift == 2) line += "_x4";
        if (d.shift == -1) line += "_d2";
        if (instruction.has_destination) {
            line += ' ';
            line += register_text(d.type, d.index, program.pixel, false);
            if (d.mask != 0xF) {
                line += ".";
                for (int c = 0; c < 4; ++c) {
                    if (d.mask & (1u << c)) line += components[c];
                }
            }
        }
        if (instruction.opcode == kDef) {
            for (float value : instruction.values) {
                char number_text[32];
                std::snprintf(number_text, sizeof number_text, ", %.9g", double(value));
                line += number_text;
            }
        }
        for (const Source& s : instruction.sources) {
            line += ", ";
            const bool negate = s.modifier == kNegate || s.modifier == kBiasNegate || s.modifier == kSignNegate ||
                                s.modifier == kTimes2Negate;
            if (negate) line += "-";
            if (s.modifier == kComplement) line += "1-";
            line += register_text(s.type, s.index, program.pixel, s.relative);
            if (s.modifier == kBias || s.modifier == kBiasNegate) line += "_bias";
            if (s.modifier == kSign || s.modifier == kSignNegate) line += "_bx2";
            if (s.modifier == kTimes2 || s.modifier == kTimes2Negate) line += "_x2";
            if (s.swizzle != std::array<std::uint8_t, 4>{0, 1, 2, 3}) {
                line += ".";
                for (int c = 0; c < 4; ++c) line += components[s.swizzle[c]];
            }
        }
        text += line + "\n";
    }
    return text;
}

}  // namespace d3d8::shader
