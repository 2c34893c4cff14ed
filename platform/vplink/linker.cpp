#include "platform/vplink/linker.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/d3d8/shader/shader_assembler.h"
#include "platform/vplink/identifier_char.h"
#include "platform/vplink/temporaries.h"

namespace vplink {

namespace {

constexpr std::uint32_t kConstantRegisters = 96;
constexpr std::uint32_t kInputRegisters = 16;
constexpr std::uint32_t kTemporaryRegisters = 12;

std::string_view trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> result;
    while (true) {
        text = trim(text);
        if (text.empty()) return result;
        std::size_t end = 0;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        result.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
}

template <class Names>
int index_of(const Names& names, std::string_view name)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return int(i);
    }
    return -1;
}

}  // namespace

std::optional<std::uint32_t> LinkedProgram::constant_slot(int constant_id, std::uint32_t instance) const
{
    for (const ConstantSlot& slot : constants_) {
        if (slot.constant == constant_id && slot.instance == instance) return slot.slot;
    }
    return std::nullopt;
}

int LinkedProgram::input_slot(int input_id) const
{
    if (input_id < 0 || std::size_t(input_id) >= inputs_.size()) return -1;
    return inputs_[std::size_t(input_id)];
}

bool Linker::load(std::string_view text)
{
    constants_.clear();
    inputs_.clear();
    fragments_.clear();
    error_.clear();
    int line_number = 0;
    Fragment* open = nullptr;
    auto fail = [&](const std::string& what) {
        error_ = "fragments line " + std::to_string(line_number) + ": " + what;
        constants_.clear();
        inputs_.clear();
        fragments_.clear();
        return false;
    };
    while (!text.empty()) {
        ++line_number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (const std::size_t comment = line.find(';'); comment != std::string_view::npos)
            line = line.substr(0, comment);
        line = trim(line);  // also drops the CR of CR LF lines
        if (line.empty()) continue;
        const std::vector<std::string_view> parts = words(line);
        const std::string_view keyword = parts[0];
        if (!open) {
            if (keyword == "constant" && (parts.size() == 2 || (parts.size() == 3 && parts[2] == "per_use"))) {
                if (constant_id(parts[1]) >= 0) return fail("constant defined twice");
                constants_.push_back({std::string(parts[1]), parts.size() == 3});
            } else if (keyword == "input" && parts.size() == 2) {
                if (input_id(parts[1]) >= 0) return fail("input defined twice");
                inputs_.emplace_back(parts[1]);
            } else if (keyword == "fragment" && parts.size() == 2) {
                if (fragment_id(parts[1]) >= 0) return fail("fragment defined twice");
                fragments_.push_back({std::string(parts[1]), {}, {}, {}, line_number});
                open = &fragments_.back();
            } else {
                return fail("unexpected \"" + std::string(line) + "\"");
            }
            continue;
        }
        if (keyword == "end" && parts.size() == 1) {
            open = nullptr;
        } else if (keyword == "constants") {
            for (std::size_t i = 1; i < parts.size(); ++i) {
                const int id = constant_id(parts[i]);
                if (id < 0) return fail("unknown constant \"" + std::string(parts[i]) + "\"");
                open->constants.push_back(id);
            }
        } else if (keyword == "inputs") {
            for (std::size_t i = 1; i < parts.size(); ++i) {
                const int id = input_id(parts[i]);
                if (id < 0) return fail("unknown input \"" + std::string(parts[i]) + "\"");
                open->inputs.push_back(id);
            }
        } else {
            open->code.emplace_back(line);
        }
    }
    if (open) return fail("fragment \"" + open->name + "\" has no end");
    // Every fragment must assemble on its own.
    for (std::size_t f = 0; f < fragments_.size(); ++f) {
        const int id = int(f);
        std::string error;
        if (!join(std::span<const int>(&id, 1), true, error)) {
            line_number = fragments_[f].line;
            return fail("fragment \"" + fragments_[f].name + "\": " + error);
        }
    }
    return true;
}

int Linker::fragment_id(std::string_view name) const
{
    for (std::size_t i = 0; i < fragments_.size(); ++i) {
        if (fragments_[i].name == name) return int(i);
    }
    return -1;
}

int Linker::constant_id(std::string_view name) const
{
    for (std::size_t i = 0; i < constants_.size(); ++i) {
        if (constants_[i].name == name) return int(i);
    }
    return -1;
}

int Linker::input_id(std::string_view name) const { return index_of(inputs_, name); }

std::unique_ptr<LinkedProgram> Linker::link(std::span<const int> fragment_ids)
{
    error_.clear();
    auto program = join(fragment_ids, false, error_);
    return program;
}

std::unique_ptr<LinkedProgram> Linker::join(std::span<const int> fragment_ids, bool standalone,
                                            std::string& error) const
{
    if (fragment_ids.empty()) {
        error = "no fragments to link";
        return nullptr;
    }
    auto program = std::make_unique<LinkedProgram>();
    program->inputs_.assign(inputs_.size(), -1);
    std::vector<std::uint32_t> uses(constants_.size(), 0);  // instances handed out per per-use constant
    std::uint32_t next_constant = 0, next_input = 0;
    std::vector<CodeLine> lines;
    std::string names = ";";
    for (const int id : fragment_ids) {
        if (id < 0 || std::size_t(id) >= fragments_.size()) {
            error = "unknown fragment id " + std::to_string(id);
            return nullptr;
        }
        const Fragment& fragment = fragments_[std::size_t(id)];
        names += " " + fragment.name;
        // This use's register for each constant the fragment declares.
        std::map<int, std::uint32_t> constant_registers;
        for (const int constant : fragment.constants) {
            const std::uint32_t instance =
                constants_[std::size_t(constant)].per_use ? uses[std::size_t(constant)]++ : 0;
            std::optional<std::uint32_t> slot = program->constant_slot(constant, instance);
            if (!slot) {
                if (next_constant == kConstantRegisters) {
                    error = "more than 96 constant registers";
                    return nullptr;
                }
                slot = next_constant++;
                program->constants_.push_back({constant, instance, *slot});
            }
            constant_registers[constant] = *slot;
        }
        for (const int input : fragment.inputs) {
            if (program->inputs_[std::size_t(input)] >= 0) continue;
            if (next_input == kInputRegisters) {
                error = "more than 16 input registers";
                return nullptr;
            }
            program->inputs_[std::size_t(input)] = int(next_input++);
        }
        lines.push_back({"; " + fragment.name, fragment.name});
        for (const std::string& line : fragment.code) {
            // Names become registers: constants and inputs as declared, r_<name> as temporaries.
            std::string out;
            for (std::size_t i = 0; i < line.size();) {
                if (!identifier_char(line[i]) || (i > 0 && (identifier_char(line[i - 1]) || line[i - 1] == '.'))) {
                    out += line[i++];
                    continue;
                }
                std::size_t end = i;
                while (end < line.size() && identifier_char(line[end])) ++end;
                const std::string word = line.substr(i, end - i);
                i = end;
                if (const int constant = constant_id(word); constant >= 0) {
                    auto found = constant_registers.find(constant);
                    if (found == constant_registers.end()) {
                        error = "fragment \"" + fragment.name + "\" reads undeclared constant " + word;
                        return nullptr;
                    }
                    out += 'c';
                    out += std::to_string(found->second);
                } else if (const int input = input_id(word); input >= 0) {
                    if (std::find(fragment.inputs.begin(), fragment.inputs.end(), input) == fragment.inputs.end()) {
                        error = "fragment \"" + fragment.name + "\" reads undeclared input " + word;
                        return nullptr;
                    }
                    out += 'v';
                    out += std::to_string(program->inputs_[std::size_t(input)]);
                } else {
                    out += word;
                }
            }
            lines.push_back({out, fragment.name});
        }
    }
    TemporaryAllocation temporaries;
    if (!allocate_temporaries(lines, kTemporaryRegisters, standalone, temporaries, error)) return nullptr;
    std::string code;
    // Checked alone, a fragment's inputs from earlier fragments get a value first.
    for (const std::uint32_t live_in : temporaries.live_in) code += "mov r" + std::to_string(live_in) + ", v0\n";
    for (const CodeLine& line : lines) code += line.text + "\n";
    const d3d8::shader::AssemblyResult assembled = d3d8::shader::assemble("vs.1.1\n" + code);
    if (!assembled.ok()) {
        error = assembled.error;
        return nullptr;
    }
    program->tokens_.assign(assembled.tokens.begin(), assembled.tokens.end());
    std::string listing = names + "\n";
    for (const auto& slot : program->constants_) {
        listing += "; c";
        listing += std::to_string(slot.slot) + " = " + constants_[std::size_t(slot.constant)].name + "[" +
                   std::to_string(slot.instance) + "]\n";
    }
    for (std::size_t input = 0; input < inputs_.size(); ++input) {
        if (program->inputs_[input] >= 0) {
            listing += "; v" + std::to_string(program->inputs_[input]) + " = " + inputs_[input] + "\n";
        }
    }
    for (const auto& [name, reg] : temporaries.registers) {
        listing += "; r" + std::to_string(reg) + " = " + name + "\n";
    }
    program->listing_ = listing + "vs.1.1\n" + code;
    return program;
}

}  // namespace vplink
