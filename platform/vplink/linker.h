#pragma once

// The vertex-program linker: joins vs.1.1 fragments from a fragment file
// into one vertex shader and tells which constant and input registers it
// uses. The fragment file is plain text (see data/d3d/fragments.nvo):
//
//   constant <name> [per_use]      a constant the fragments may read
//   input <name>                   a vertex input the fragments may read
//   fragment <name>                a fragment, up to "end":
//     constants <name> ...         the constants it reads, in slot order
//     inputs <name> ...            the inputs it reads
//     <vs.1.1 instructions>        registers named by constant and input
//   end                            names, temporaries as r_<name>
//
// Ids are positions in the file (fragments, constants and inputs each
// counted from 0). Linking allocates constant registers in order of first
// use (one per instance of a per-use constant: its k-th use is instance k),
// input registers v0.. likewise, and temporaries by liveness: a name holds
// one of r0..r11 from its first write to its last read, so the list links
// as long as no more than 12 are alive at once. A list that reads a
// temporary before any fragment writes it is refused.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vplink {

class LinkedProgram {
public:
    // vs.1.1 function tokens, for CreateVertexShader.
    const std::vector<std::uint32_t>& tokens() const { return tokens_; }
    // What was linked and how: the register allocation and the assembly.
    const std::string& listing() const { return listing_; }
    // The register of a constant's instance; none when the program has no such instance.
    std::optional<std::uint32_t> constant_slot(int constant_id, std::uint32_t instance) const;
    // The input register of a vertex input; -1 when the program does not read it.
    int input_slot(int input_id) const;

private:
    friend class Linker;
    struct ConstantSlot {
        int constant;
        std::uint32_t instance;
        std::uint32_t slot;
    };
    std::vector<std::uint32_t> tokens_;
    std::string listing_;
    std::vector<ConstantSlot> constants_;
    std::vector<int> inputs_;  // register per input id, -1 when unused
};

// The linker's operations as its users call them; Linker is the one that
// links, and tests may stand a recording one in its place.
class LinkerInterface {
public:
    virtual ~LinkerInterface() = default;

    // Reads a fragment file. On failure (false) nothing is kept and error()
    // says what and where.
    virtual bool load(std::string_view text) = 0;
    // Why the last load or link failed.
    virtual const std::string& error() const = 0;

    // Ids by name; -1 for a name the file does not define.
    virtual int fragment_id(std::string_view name) const = 0;
    virtual int constant_id(std::string_view name) const = 0;
    virtual int input_id(std::string_view name) const = 0;

    // Joins the fragments in list order; null, with error(), when it cannot.
    virtual std::unique_ptr<LinkedProgram> link(std::span<const int> fragment_ids) = 0;
};

class Linker final : public LinkerInterface {
public:
    // Every fragment of the file is checked to assemble.
    bool load(std::string_view text) override;
    const std::string& error() const override { return error_; }

    int fragment_id(std::string_view name) const override;
    int constant_id(std::string_view name) const override;
    int input_id(std::string_view name) const override;
    std::size_t fragment_count() const { return fragments_.size(); }

    // Fails for an unknown id, an empty list, or a program that needs more
    // registers than vs.1.1 has.
    std::unique_ptr<LinkedProgram> link(std::span<const int> fragment_ids) override;

private:
    struct Constant {
        std::string name;
        bool per_use = false;
    };
    struct Fragment {
        std::string name;
        std::vector<int> constants;
        std::vector<int> inputs;
        std::vector<std::string> code;
        int line = 0;
    };

    // `standalone`: one fragment checked alone, so temporaries it reads
    // before writing are taken as given by earlier fragments.
    std::unique_ptr<LinkedProgram> join(std::span<const int> fragment_ids, bool standalone, std::string& error) const;

    std::vector<Constant> constants_;
    std::vector<std::string> inputs_;
    std::vector<Fragment> fragments_;
    std::string error_;
};

}  // namespace vplink
