// The rules of the vs.1.1 and ps.1.0 to ps.1.3 shader models that a decoded
// program must also keep. The runtime refuses programs that break them, and
// so do we: a program accepted here must mean the same on any renderer.

#include <array>
#include <string>

#include "platform/d3d8/shader/shader_program.h"

namespace d3d8::shader {

namespace {

constexpr std::size_t kVertexInstructionLimit = 128;
constexpr int kPixelArithmeticLimit = 8;

// Write masks of ps.1.x arithmetic: all, colour, alpha.
constexpr std::uint32_t kMaskAll = 0xF, kMaskColour = 0x7, kMaskAlpha = 0x8;

std::string register_name(const char* prefix, std::uint32_t index) { return prefix + std::to_string(index); }

bool replicates(const Source& source, std::uint8_t component)
{
    return source.swizzle == std::array<std::uint8_t, 4>{component, component, component, component};
}

bool identity(const Source& source) { return source.swizzle == std::array<std::uint8_t, 4>{0, 1, 2, 3}; }

class Checker {
public:
    Checker(std::string& error, std::size_t& at) : error_(error), at_(at) {}

    bool fail(std::size_t index, std::string what)
    {
        error_ = std::move(what);
        at_ = index;
        return false;
    }

protected:
    std::string& error_;
    std::size_t& at_;
};

class VertexChecker : public Checker {
public:
    using Checker::Checker;

    bool check(const Program& program)
    {
        if (program.instructions.size() > kVertexInstructionLimit) {
            return fail(kVertexInstructionLimit, "more than 128 instructions");
        }
        std::uint32_t written = 0;  // temporaries written so far
        bool address_written = false;
        for (std::size_t i = 0; i < program.instructions.size(); ++i) {
            const Instruction& ins = program.instructions[i];
            const char* name = opcode_name(ins.opcode);
            // One constant and one input register per instruction (the same one may be read twice).
            const Source* constant = nullptr;
            const Source* input = nullptr;
            for (const Source& s : ins.sources) {
                if (s.type == kTemp && !(written & (1u << s.index))) {
                    return fail(i, std::string(name) + " reads " + register_name("r", s.index) + " before it is written");
                }
                if (s.relative && !address_written) return fail(i, std::string(name) + " reads c[a0.x] before a0 is written");
                if (s.type == kConst) {
                    if (constant && (constant->index != s.index || constant->relative != s.relative)) {
                        return fail(i, std::string(name) + " reads two different constant registers");
                    }
                    constant = &s;
                }
                if (s.type == kInput) {
                    if (input && input->index != s.index) return fail(i, std::string(name) + " reads two different input registers");
                    input = &s;
                }
            }
            if (!ins.has_destination) continue;
            const Destination& d = ins.destination;
            if (d.type == kAddressOrTexture) {
                if (d.mask != 0x1) return fail(i, "a0 takes only the .x write mask");
                address_written = true;
            }
            if (d.type == kTemp) written |= 1u << d.index;
        }
        return true;
    }
};

class PixelChecker : public Checker {
public:
    using Checker::Checker;

    bool check(const Program& program)
    {
        program_ = &program;
        enum class Phase { definitions, texture, arithmetic } phase = Phase::definitions;
        int arithmetic = 0;
        for (std::size_t i = 0; i < program.instructions.size(); ++i) {
            const Instruction& ins = program.instructions[i];
            const std::string name = opcode_name(ins.opcode);
            if (ins.opcode == kNop) continue;
            if (ins.opcode == kDef) {
                if (phase != Phase::definitions) return fail(i, "def after other instructions");
                continue;
            }
            if (is_texture_instruction(ins.opcode)) {
                if (phase == Phase::arithmetic) return fail(i, name + " after arithmetic instructions");
                phase = Phase::texture;
                if (!texture_instruction(i)) return false;
                continue;
            }
            phase = Phase::arithmetic;
            if (!ins.co_issue) {
                readable_ = written_;  // a co-issued pair reads what was there before the pair
                // cmp takes two arithmetic slots in the versions that have it.
                arithmetic += ins.opcode == kCmp ? 2 : 1;
                if (arithmetic > kPixelArithmeticLimit) return fail(i, "more than 8 arithmetic instructions");
            } else if (!co_issue_pair(i)) {
                return false;
            }
            if (!arithmetic_instruction(i)) return false;
        }
        return true;
    }

private:
    // Register bit of r0, r1, t0..t3 in the written sets.
    static std::uint32_t bit(RegisterType type, std::uint32_t index)
    {
        return type == kTemp ? 1u << index : 1u << (kPixelTemps + index);
    }

    bool texture_instruction(std::size_t i)
    {
        const auto& instructions = program_->instructions;
        const Instruction& ins = instructions[i];
        const std::string name = opcode_name(ins.opcode);
        const Destination& d = ins.destination;
        if (ins.co_issue) return fail(i, name + " cannot be co-issued");
        if (d.mask != kMaskAll) return fail(i, name + " takes no write mask");
        if (d.saturate || d.shift != 0) return fail(i, name + " takes no result modifier");
        for (std::size_t k = 0; k < ins.sources.size(); ++k) {
            const Source& s = ins.sources[k];
            if (ins.opcode == kTexM3x3Spec && k == 1) {
                // The eye vector comes from a constant.
                if (s.type != kConst) return fail(i, name + " takes the eye vector from a constant register");
                continue;
            }
            if (s.type != kAddressOrTexture) return fail(i, name + " reads a register other than a texture register");
            if (!identity(s)) return fail(i, name + " takes no source swizzle");
            if (!(written_ & bit(kAddressOrTexture, s.index))) {
                return fail(i, name + " reads " + register_name("t", s.index) + " before a texture instruction writes it");
            }
        }
        if (ins.opcode == kTexKill) return true;  // reads the coordinates only
        if (stages_ & (1u << d.index)) return fail(i, register_name("t", d.index) + " is written by two texture instructions");
        stages_ |= 1u << d.index;
        // Matrix rows: pads, then the instruction that closes them, on consecutive registers.
        const bool pad3 = ins.opcode == kTexM3x3Pad, pad2 = ins.opcode == kTexM3x2Pad;
        const bool close3 = ins.opcode == kTexM3x3Tex || ins.opcode == kTexM3x3Spec || ins.opcode == kTexM3x3VSpec ||
                            ins.opcode == kTexM3x3;
        const bool close2 = ins.opcode == kTexM3x2Tex || ins.opcode == kTexM3x2Depth;
        const int rows = pad3 || close3 ? 3 : (pad2 || close2 ? 2 : 0);
        if (pad3 || pad2) {
            const Opcode pad = ins.opcode;
            std::size_t next = i + 1;
            int pads = 1;
            while (pads < rows - 1 && next < instructions.size() && instructions[next].opcode == pad) {
                if (instructions[next].destination.index != d.index + std::uint32_t(pads)) break;
                ++pads;
                ++next;
            }
            // Back up to the first pad of the run so that each run is checked once.
            if (i > 0 && instructions[i - 1].opcode == pad) return true;
            const bool closed = next < instructions.size() && pads == rows - 1 &&
                                instructions[next].destination.index == d.index + std::uint32_t(pads) &&
                                (rows == 3 ? is_close3(instructions[next].opcode) : is_close2(instructions[next].opcode));
            if (!closed) return fail(i, name + " without its closing instruction");
            return true;  // a pad leaves no value in its register
        }
        if (close3 || close2) {
            const Opcode pad = close3 ? kTexM3x3Pad : kTexM3x2Pad;
            for (int row = 1; row < rows; ++row) {
                if (i < std::size_t(row) || instructions[i - std::size_t(row)].opcode != pad) {
                    return fail(i, name + " without " + std::to_string(rows - 1) + " " + opcode_name(pad) + " before it");
                }
            }
            if (ins.opcode == kTexM3x2Depth) return true;  // the result goes to depth only
        }
        written_ |= bit(kAddressOrTexture, d.index);
        return true;
    }

    static bool is_close3(Opcode opcode)
    {
        return opcode == kTexM3x3Tex || opcode == kTexM3x3Spec || opcode == kTexM3x3VSpec || opcode == kTexM3x3;
    }
    static bool is_close2(Opcode opcode) { return opcode == kTexM3x2Tex || opcode == kTexM3x2Depth; }

    bool co_issue_pair(std::size_t i)
    {
        if (i == 0) return fail(i, "co-issue without an arithmetic instruction before it");
        const Instruction& first = program_->instructions[i - 1];
        const Instruction& second = program_->instructions[i];
        if (first.co_issue || is_texture_instruction(first.opcode) || first.opcode == kDef || first.opcode == kNop) {
            return fail(i, "co-issue without an arithmetic instruction before it");
        }
        const std::uint32_t a = first.destination.mask, b = second.destination.mask;
        if (!((a == kMaskColour && b == kMaskAlpha) || (a == kMaskAlpha && b == kMaskColour))) {
            return fail(i, "a co-issued pair writes .rgb in one instruction and .a in the other");
        }
        return true;
    }

    bool arithmetic_instruction(std::size_t i)
    {
        const Instruction& ins = program_->instructions[i];
        const std::string name = opcode_name(ins.opcode);
        const Destination& d = ins.destination;
        if (d.mask != kMaskAll && d.mask != kMaskColour && d.mask != kMaskAlpha) {
            return fail(i, name + " write mask must be .rgba, .rgb or .a");
        }
        for (const Source& s : ins.sources) {
            const bool blue = program_->minor >= 1 && replicates(s, 2);
            if (!identity(s) && !replicates(s, 3) && !blue) {
                return fail(i, name + (program_->minor >= 1 ? " source swizzle must be none, .a or .b"
                                                            : " source swizzle must be none or .a"));
            }
            if ((s.type == kTemp || s.type == kAddressOrTexture) && !(readable_ & bit(s.type, s.index))) {
                const char* prefix = s.type == kTemp ? "r" : "t";
                return fail(i, name + " reads " + register_name(prefix, s.index) +
                                   (s.type == kTemp ? " before it is written" : " without a texture instruction writing it"));
            }
        }
        if (ins.opcode == kCnd) {
            const Source& condition = ins.sources[0];
            if (condition.type != kTemp || condition.index != 0 || !replicates(condition, 3) ||
                condition.modifier != kNone) {
                return fail(i, "cnd takes r0.a as its condition");
            }
        }
        written_ |= bit(d.type, d.index);
        return true;
    }

    const Program* program_ = nullptr;
    std::uint32_t written_ = 0;   // registers holding a value: r0, r1, t0..t3
    std::uint32_t readable_ = 0;  // what the current instruction (pair) may read
    std::uint32_t stages_ = 0;    // texture stages already used by a texture instruction
};

}  // namespace

bool validate(const Program& program, std::string& error, std::size_t& failed_instruction)
{
    if (program.pixel) return PixelChecker(error, failed_instruction).check(program);
    return VertexChecker(error, failed_instruction).check(program);
}

}  // namespace d3d8::shader
