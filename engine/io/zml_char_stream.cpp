#include "engine/io/zml_char_stream.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "engine/io/archive.h"

namespace qrn {

void ZMLNode::CharStream::error(const std::string& message) const { throw std::runtime_error(message); }

char ZMLNode::CharStream::after_less_than()
{
    // A '<' has been taken. Unless "!--" follows, put back what was looked at.
    for (;;) {
        const char first = pushed_or_next();
        if (first != '!') {
            unget(first);
            return '<';
        }
        const char second = pushed_or_next();
        if (second != '-') {
            unget(second);
            unget(first);
            return '<';
        }
        const char third = pushed_or_next();
        if (third != '-') {
            unget(third);
            unget(second);
            unget(first);
            return '<';
        }
        skip_comment();
        const char next = pushed_or_next();
        if (next != '<') return next;  // a '<' may open the next comment
    }
}

void ZMLNode::CharStream::skip_comment()
{
    char before_last = 0;
    char last = 0;
    for (;;) {
        const char c = pushed_or_next();
        if (c == 0) error("Zml parser: expected -->");
        if (c == '>' && last == '-' && before_last == '-') return;
        before_last = last;
        last = c;
    }
}

void ZMLNode::ArchiveCharStream::error(const std::string& message) const
{
    throw std::runtime_error(archive_.name() + " (" + std::to_string(line_) + "): " + message);
}

void ZMLNode::ArchiveCharStream::read_line(std::string& line) { archive_.read_line(line); }

bool ZMLNode::ArchiveCharStream::refill()
{
    // The first line is read even from an empty archive.
    if (line_ > 0 && archive_.position() >= archive_.size()) return false;
    ++line_;
    run_.clear();
    read_line(run_);
    run_ += '\n';
    return true;
}

void ZMLNode::EncryptedArchiveCharStream::read_line(std::string& line)
{
    constexpr std::uint32_t kBlockSize = 512;
    char block[kBlockSize];
    std::uint32_t block_start = archive_.position();
    while (archive_.position() < archive_.size()) {
        const std::uint32_t wanted = std::min(kBlockSize, archive_.size() - archive_.position());
        const std::uint32_t got = archive_.checked_read(block, wanted);
        for (std::uint32_t i = 0; i < got; ++i) {
            const char plain = static_cast<char>(block[i] ^ static_cast<char>(keys_[key_index_] & 0xFF));
            key_index_ = (key_index_ + 1) % keys_.size();
            if (plain == '\n' || plain == '\0') {
                archive_.set_position(block_start + i + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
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

ZMLNode::StringCharStream::StringCharStream(const std::string& text)
{
    run_.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(run_), [](char c) { return c != '\r'; });
}

}  // namespace qrn
