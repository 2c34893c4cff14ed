#include "engine/io/zml_char_stream.h"

#include <cstring>
#include <stdexcept>

#include "engine/io/archive.h"
#include "engine/io/zml_arena.h"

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
    line_text_.clear();
    read_line(line_text_);
    line_text_ += '\n';
    run_ = line_text_;
    return true;
}

ZMLNode::StringCharStream::StringCharStream(const std::string& text, Arena& arena)
{
    // Copied a stretch between carriage returns at a time.
    char* const copy = arena.allocate_array<char>(text.size());
    char* end = copy;
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t cr = rest.find('\r');
        const std::string_view stretch = rest.substr(0, cr);
        std::memcpy(end, stretch.data(), stretch.size());
        end += stretch.size();
        rest.remove_prefix(cr == std::string_view::npos ? rest.size() : cr + 1);
    }
    run_ = std::string_view(copy, static_cast<std::size_t>(end - copy));
    stable_ = true;
}

}  // namespace qrn
