#pragma once

#include <array>
#include <cstdint>

namespace qrn {

// The 32 key entries with which enciphered scripts and mark-up files (".qsf.enc",
// ".xml.enc") are read and written. Byte i of such a file is the plain byte XORed
// with the low 8 bits of entry [i mod 32]. This hides the text from a casual look;
// it protects nothing.
using KeyTable = std::array<std::uint32_t, 32>;

// The game's table. The loaders never build a table: their callers pass this one (the
// application object keeps it for the program's life).
const KeyTable& game_key_table();

}  // namespace qrn
