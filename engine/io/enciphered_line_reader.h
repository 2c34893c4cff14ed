#pragma once

#include <cstddef>
#include <string>

#include "engine/io/archive.h"
#include "engine/io/key_table.h"

namespace qrn {

// Reads the text lines of an enciphered archive (".qsf.enc", ".xml.enc") from its
// current position: each byte is XORed with the low 8 bits of key entry
// [(offset - starting position) mod 32]. A line is found by deciphering blocks of up
// to 512 bytes up to its line feed or NUL, then stepping the archive back to just
// behind that terminator, so every byte is deciphered once, with the key entry of its
// offset, whatever the line lengths.
class EncipheredLineReader {
public:
    // Copies the keys; reads archive, which must outlive the reader.
    EncipheredLineReader(Archive& archive, const KeyTable& keys) : archive_(archive), keys_(keys) {}

    // Appends the next line, without the line feed or NUL that ends it and without
    // a carriage return just before that, to line. At the end of the archive the line ends
    // there (an empty line when nothing is left).
    void read_line(std::string& line);

    Archive& archive() const noexcept { return archive_; }

private:
    Archive& archive_;
    KeyTable keys_;
    std::size_t key_index_ = 0;
};

}  // namespace qrn
