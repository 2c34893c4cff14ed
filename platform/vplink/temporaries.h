#pragma once

// Register allocation for the linker's named temporaries (r_<name>): each
// name gets one of r0..r11 from its first write to its last read, so names
// whose values are never alive at the same time share a register.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vplink {

// One line of joined vs.1.1 assembly and the fragment it came from. Lines
// starting with ';' are comments and pass unchanged.
struct CodeLine {
    std::string text;
    std::string_view fragment;
};

struct TemporaryAllocation {
    // Each name with each register it was given, in order of first write.
    std::vector<std::pair<std::string, std::uint32_t>> registers;
    // With live-ins allowed: the registers of names read before any write.
    std::vector<std::uint32_t> live_in;
};

// Rewrites the names in `lines` to registers. Fails (false, with `error`)
// when more than `limit` names are alive at once, or when a name is read
// before any line writes it, unless `allow_live_in` (one fragment checked
// alone, whose inputs come from fragments before it).
bool allocate_temporaries(std::vector<CodeLine>& lines, std::uint32_t limit, bool allow_live_in,
                          TemporaryAllocation& allocation, std::string& error);

}  // namespace vplink
