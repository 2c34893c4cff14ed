#include "engine/script/archive_tokenizer.h"

namespace qrn {

bool ArchiveTokenizer::next_line(std::string& line)
{
    if (archive_.position() >= archive_.size()) return false;
    archive_.read_line(line);
    return true;
}

bool EncryptedArchiveTokenizer::next_line(std::string& line)
{
    const Archive& archive = lines_.archive();
    if (archive.position() >= archive.size()) return false;
    line.clear();
    lines_.read_line(line);
    return true;
}

}  // namespace qrn
