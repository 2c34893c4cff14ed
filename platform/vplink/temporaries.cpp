#include "platform/vplink/temporaries.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "platform/d3d8/shader/shader_assembler.h"
#include "platform/vplink/identifier_char.h"

namespace vplink {

namespace {

// A named temporary in one line: where the name stands and what it does.
struct Use {
    int name = 0;
    std::size_t begin = 0, end = 0;  // the name's characters in the line
    bool write = false;
    std::uint32_t components = 0;  // written (destination) or read (source), bit 0 = x
};

// The components a write mask selects; no mask is all four.
std::uint32_t mask_of(std::string_view suffix)
{
    if (suffix.empty()) return 0xF;
    std::uint32_t mask = 0;
    for (char c : suffix) {
        if (const int component = d3d8::shader::component_of(c); component >= 0) mask |= 1u << component;
    }
    return mask;
}

// The component each of the four result channels reads; a short swizzle repeats its last letter.
std::array<std::uint32_t, 4> swizzle_of(std::string_view suffix)
{
    if (suffix.empty()) return {0, 1, 2, 3};
    std::array<std::uint32_t, 4> swizzle{};
    for (std::size_t i = 0; i < 4; ++i) {
        // A letter that names no component fails in the assembler; read it as x meanwhile.
        swizzle[i] = std::uint32_t(std::max(0, d3d8::shader::component_of(suffix[std::min(i, suffix.size() - 1)])));
    }
    return swizzle;
}

// The letters after "name." at `end`.
std::string_view suffix_at(const std::string& line, std::size_t end)
{
    if (end >= line.size() || line[end] != '.') return {};
    std::size_t stop = end + 1;
    while (stop < line.size() && std::isalpha(static_cast<unsigned char>(line[stop]))) ++stop;
    return std::string_view(line).substr(end + 1, stop - end - 1);
}

class Analysis {
public:
    // The uses of named temporaries in an instruction line.
    std::vector<Use> uses(const std::string& line)
    {
        std::size_t i = 0;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        std::string mnemonic = line.substr(0, i);
        for (char& c : mnemonic) c = char(std::tolower(static_cast<unsigned char>(c)));
        // Sources of per-component instructions read only the channels written.
        const bool per_component = mnemonic == "mov" || mnemonic == "add" || mnemonic == "sub" || mnemonic == "mul" ||
                                   mnemonic == "mad" || mnemonic == "min" || mnemonic == "max" || mnemonic == "slt" ||
                                   mnemonic == "sge" || mnemonic == "frc";
        const std::size_t comma = std::min(line.find(',', i), line.size());
        const std::size_t dot = line.rfind('.', comma);
        const std::uint32_t destination_mask =
            dot != std::string::npos && dot > i ? mask_of(suffix_at(line, dot)) : 0xF;
        std::vector<Use> found;
        int operand = 0, depth = 0;
        for (std::size_t j = i; j < line.size();) {
            const char c = line[j];
            if (c == '[') ++depth;
            if (c == ']') --depth;
            if (c == ',' && depth == 0) ++operand;
            const bool starts =
                j > 0 && line.compare(j, 2, "r_") == 0 && (!identifier_char(line[j - 1]) && line[j - 1] != '.');
            if (!starts) {
                ++j;
                continue;
            }
            std::size_t end = j;
            while (end < line.size() && identifier_char(line[end])) ++end;
            Use use;
            use.name = id(line.substr(j, end - j));
            use.begin = j;
            use.end = end;
            use.write = operand == 0;
            const std::string_view suffix = suffix_at(line, end);
            if (use.write) {
                use.components = mask_of(suffix);
            } else {
                const auto swizzle = swizzle_of(suffix);
                const int channels = mnemonic == "dp3" ? 3 : 4;
                for (int channel = 0; channel < channels; ++channel) {
                    if (per_component && !(destination_mask & (1u << channel))) continue;
                    use.components |= 1u << swizzle[std::size_t(channel)];
                }
            }
            found.push_back(use);
            j = end + suffix.size();
        }
        return found;
    }

    int id(const std::string& name)
    {
        const auto [it, added] = ids_.emplace(name, int(names_.size()));
        if (added) names_.push_back(name);
        return it->second;
    }

    const std::string& name(int id) const { return names_[std::size_t(id)]; }
    std::size_t count() const { return names_.size(); }

private:
    std::map<std::string, int> ids_;
    std::vector<std::string> names_;
};

}  // namespace

bool allocate_temporaries(std::vector<CodeLine>& lines, std::uint32_t limit, bool allow_live_in,
                          TemporaryAllocation& allocation, std::string& error)
{
    allocation = TemporaryAllocation();
    Analysis analysis;
    std::vector<std::vector<Use>> uses(lines.size());
    for (std::size_t p = 0; p < lines.size(); ++p) {
        if (!lines[p].text.empty() && lines[p].text[0] != ';') uses[p] = analysis.uses(lines[p].text);
    }
    // Backwards: the components of each name still to be read after each line.
    const std::size_t names = analysis.count();
    std::vector<std::vector<std::uint32_t>> live_after(lines.size());
    std::vector<std::uint32_t> live(names, 0);
    for (std::size_t p = lines.size(); p-- > 0;) {
        live_after[p] = live;
        for (const Use& use : uses[p]) {
            if (use.write) live[std::size_t(use.name)] &= ~use.components;
        }
        for (const Use& use : uses[p]) {
            if (!use.write) live[std::size_t(use.name)] |= use.components;
        }
    }
    // Forwards: a register from a name's first write until nothing more of it is read.
    std::vector<int> reg(names, -1);
    std::vector<bool> written(names, false);
    std::vector<bool> taken(limit, false);
    auto take = [&](int name, const CodeLine& line) {
        for (std::uint32_t r = 0; r < limit; ++r) {
            if (taken[r]) continue;
            taken[r] = true;
            reg[std::size_t(name)] = int(r);
            const std::pair<std::string, std::uint32_t> entry{analysis.name(name), r};
            if (std::find(allocation.registers.begin(), allocation.registers.end(), entry) ==
                allocation.registers.end()) {
                allocation.registers.push_back(entry);
            }
            return true;
        }
        error = "more than " + std::to_string(limit) + " temporary registers alive at once in fragment \"" +
                std::string(line.fragment) + "\"";
        return false;
    };
    auto release = [&](int name) {
        if (reg[std::size_t(name)] < 0) return;
        taken[std::size_t(reg[std::size_t(name)])] = false;
        reg[std::size_t(name)] = -1;
    };
    for (std::size_t p = 0; p < lines.size(); ++p) {
        CodeLine& line = lines[p];
        for (const Use& use : uses[p]) {
            if (use.write || reg[std::size_t(use.name)] >= 0) continue;
            if (!written[std::size_t(use.name)] && !allow_live_in) {
                error = "fragment \"" + std::string(line.fragment) + "\" reads " + analysis.name(use.name) +
                        " before any fragment writes it";
                return false;
            }
            if (!take(use.name, line)) return false;
            if (!written[std::size_t(use.name)]) allocation.live_in.push_back(std::uint32_t(reg[std::size_t(use.name)]));
            written[std::size_t(use.name)] = true;
        }
        std::vector<int> at(uses[p].size());
        for (std::size_t u = 0; u < uses[p].size(); ++u) at[u] = reg[std::size_t(uses[p][u].name)];
        // A name read here for the last time gives its register to this line's result.
        for (const Use& use : uses[p]) {
            if (!use.write && live_after[p][std::size_t(use.name)] == 0) {
                bool also_written = false;
                for (const Use& other : uses[p]) also_written |= other.write && other.name == use.name;
                if (!also_written) release(use.name);
            }
        }
        for (std::size_t u = 0; u < uses[p].size(); ++u) {
            const Use& use = uses[p][u];
            if (!use.write) continue;
            if (reg[std::size_t(use.name)] < 0 && !take(use.name, line)) return false;
            written[std::size_t(use.name)] = true;
            at[u] = reg[std::size_t(use.name)];
        }
        for (std::size_t u = uses[p].size(); u-- > 0;) {
            const Use& use = uses[p][u];
            std::string name = "r";
            name += std::to_string(at[u]);
            line.text.replace(use.begin, use.end - use.begin, name);
        }
        for (std::size_t name = 0; name < names; ++name) {
            if (live_after[p][name] == 0) release(int(name));
        }
    }
    return true;
}

}  // namespace vplink
