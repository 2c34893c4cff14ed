#pragma once

#include <string>

#include "engine/io/archive.h"
#include "engine/io/enciphered_line_reader.h"
#include "engine/io/key_table.h"
#include "engine/script/tokenizer.h"

namespace qrn {

// Reads a plain script file through an archive the caller owns, from its current
// position, line by line. Errors carry the archive's name and the line.
class ArchiveTokenizer final : public LineTokenizer {
public:
    explicit ArchiveTokenizer(Archive& archive) : archive_(archive) {}

    std::string source_name() const override { return archive_.name(); }

protected:
    bool next_line(std::string& line) override;

private:
    Archive& archive_;
};

// Reads an enciphered script file (".qsf.enc") through an archive the caller owns,
// deciphering it with a copy of keys (see EncipheredLineReader).
class EncryptedArchiveTokenizer final : public LineTokenizer {
public:
    EncryptedArchiveTokenizer(Archive& archive, const KeyTable& keys) : lines_(archive, keys) {}

    std::string source_name() const override { return lines_.archive().name(); }

protected:
    bool next_line(std::string& line) override;

private:
    EncipheredLineReader lines_;
};

}  // namespace qrn
