#pragma once

#include <string>

#include "engine/io/key_table.h"

namespace qrn::tools {

// The line end a shipped text file must have, from its name and folder:
// CR LF for scripts, mark-up, the fragment file and the white-space-split
// tables; LF for weapon properties (their values keep a trailing CR) and
// menu texts (their reader would print a CR LF as two lines).
enum class LineEnd { crlf, lf };

// The class of the output `path` (slashes or backslashes); throws
// std::runtime_error for a file of no known class.
LineEnd line_end_class(const std::string& path);

// `text` with every line ended by `end`. Lines may come in with LF or CR LF;
// a lone CR, a NUL, a byte of 128 or above and a missing line end after the
// last line are refused with SourceError naming `file` and the line.
std::string convert_text(const std::string& file, const std::string& text, LineEnd end);

// The whole file XORed with the key table from offset 0 (entry [i mod 32]),
// as enciphered scripts and mark-up files are stored; the same call deciphers.
std::string encipher(const std::string& bytes, const KeyTable& keys);

// A profile: the mark-up read and written again through the engine's
// enciphered Zml writer. Throws std::runtime_error naming `file` for mark-up
// that does not parse or cannot be written.
std::string encipher_profile(const std::string& file, const std::string& text, const KeyTable& keys);

}  // namespace qrn::tools
