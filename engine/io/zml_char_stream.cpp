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

ZMLNode::StringCharStream::StringCharStream(const std::string& text)
{
    run_.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(run_), [](char c) { return c != '\r'; });
}

}  // namespace qrn
