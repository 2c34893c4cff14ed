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
// input registers v0.. and temporaries r0.. likewise.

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

class Linker {
public:
    // Reads a fragment file. On failure (false) nothing is kept and error()
    // says what and where; every fragment is checked to assemble.
    bool load(std::string_view text);
    const std::string& error() const { return error_; }

    // Ids by name; -1 for a name the file does not define.
    int fragment_id(std::string_view name) const;
    int constant_id(std::string_view name) const;
    int input_id(std::string_view name) const;
    std::size_t fragment_count() const { return fragments_.size(); }

    // Joins the fragments in list order. Null, with error(), for an unknown
    // id, an empty list, or a program that needs more registers than vs.1.1 has.
    std::unique_ptr<LinkedProgram> link(std::span<const int> fragment_ids);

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

    std::unique_ptr<LinkedProgram> join(std::span<const int> fragment_ids, std::string& error) const;

    std::vector<Constant> constants_;
    std::vector<std::string> inputs_;
    std::vector<Fragment> fragments_;
    std::string error_;
};

}  // namespace vplink
