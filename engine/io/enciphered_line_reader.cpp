#include "engine/io/enciphered_line_reader.h"

#include <algorithm>
#include <cstdint>

namespace qrn {

void EncipheredLineReader::read_line(std::string& line)
{
    constexpr std::uint32_t kBlockSize = 512;
    char block[kBlockSize];
    std::uint32_t block_start = archive_.position();
    const std::size_t line_start = line.size();
    while (archive_.position() < archive_.size()) {
        const std::uint32_t wanted = std::min(kBlockSize, archive_.size() - archive_.position());
        const std::uint32_t got = archive_.checked_read(block, wanted);
        for (std::uint32_t i = 0; i < got; ++i) {
            const char plain = static_cast<char>(block[i] ^ static_cast<char>(keys_[key_index_] & 0xFF));
            key_index_ = (key_index_ + 1) % keys_.size();
            if (plain == '\n' || plain == '\0') {
                archive_.set_position(block_start + i + 1);
                if (line.size() > line_start && line.back() == '\r') line.pop_back();
                return;
            }
            line += plain;
        }
        if (got < wanted) {
            archive_.set_position(archive_.size());  // the store holds less than the archive claims
            return;
        }
        block_start += got;
    }
}

}  // namespace qrn
