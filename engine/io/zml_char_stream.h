#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/enciphered_line_reader.h"
#include "engine/io/key_table.h"
#include "engine/io/zml_node.h"

namespace qrn {

// The Zml parser's character source. get() answers the next byte with comments
// ("<!--" up to the first "-->") removed, and 0 at the end of the data; unget() pushes
// bytes back, the last pushed coming back first. Sources deliver their data in runs
// (one text line with its line feed, or a whole string) through refill().
class ZMLNode::CharStream {
public:
    virtual ~CharStream() = default;

    char get()
    {
        const char c = pushed_or_next();
        return c == '<' ? after_less_than() : c;
    }

    void unget(char c) { pushed_.push_back(c); }

    // Takes the bytes from here for which keep.in_run(c) holds, up to the end of the
    // current run, and lends them until the next call of any member. in_run must be
    // false for '<' (it may open a comment) and NUL. Keep::kAllButMarkup says that it
    // is true for every other byte. Empty while pushed-back bytes wait.
    template <class Keep>
    std::string_view take_run(Keep keep)
    {
        if (!pushed_.empty()) return {};
        const std::size_t start = next_;
        std::size_t end = start;
        // Such stretches (text) may run long, where the library's searches beat a
        // byte loop; the indentation between tags is short, where they do not.
        const std::size_t loop_end = Keep::kAllButMarkup ? std::min(run_.size(), start + 16) : run_.size();
        while (end < loop_end && keep.in_run(run_[end])) ++end;
        if (Keep::kAllButMarkup && end == loop_end && end < run_.size()) {
            const std::size_t less = std::min(run_.find('<', end), run_.size());
            end = std::min(run_.substr(0, less).find('\0', end), less);
        }
        next_ = end;
        return run_.substr(start, end - start);
    }

    // When the byte that get() answered last was `c` taken from the current run with
    // nothing pushed back, its place there; else null. Always null unless the stream
    // keeps its runs for the life of the tree (stable()). A following take_run goes on
    // right behind that place.
    const char* last_in_place(char c) const noexcept
    {
        return stable_ && pushed_.empty() && next_ > 0 && run_[next_ - 1] == c ? run_.data() + next_ - 1 : nullptr;
    }

    // Whether the runs lent stay valid as long as the tree's arena, so that stretches
    // taken from them can stand in the tree as they are.
    bool stable() const noexcept { return stable_; }

    // Throws std::runtime_error with the message; archive streams put their place first.
    [[noreturn]] virtual void error(const std::string& message) const;

protected:
    // Makes `run_` the next run of data (never empty), valid until the next refill;
    // false at the end of the data.
    virtual bool refill() = 0;

    std::string_view run_;
    std::size_t next_ = 0;  // index into run_
    bool stable_ = false;

private:
    char next_byte()
    {
        if (next_ == run_.size()) {
            next_ = 0;
            if (!refill()) {
                run_ = {};
                return 0;
            }
        }
        return run_[next_++];
    }

    char pushed_or_next()
    {
        if (pushed_.empty()) return next_byte();
        const char c = pushed_.back();
        pushed_.pop_back();
        return c;
    }

    char after_less_than();
    void skip_comment();

    std::vector<char> pushed_;
};

// Reads an archive line by line (Archive::read_line), each line followed by a line feed.
class ZMLNode::ArchiveCharStream : public CharStream {
public:
    explicit ArchiveCharStream(Archive& archive) : archive_(archive) {}
    [[noreturn]] void error(const std::string& message) const override;

protected:
    // Reads the next line, without its terminator, into `line` (which is empty).
    virtual void read_line(std::string& line);

    Archive& archive_;

private:
    bool refill() final;

    std::string line_text_;  // the line being delivered, with its line feed
    int line_ = 0;           // 1-based number of the line being delivered
};

// Reads an enciphered archive: each byte XORed with the low 8 bits of key entry
// [offset mod 32]. A line is found by deciphering blocks of up to 512 bytes up to its
// line feed or NUL, then stepping back to just behind that terminator, so every byte
// is deciphered once and with the key index of its offset.
class ZMLNode::EncryptedArchiveCharStream final : public ArchiveCharStream {
public:
    EncryptedArchiveCharStream(Archive& archive, const KeyTable& keys) : ArchiveCharStream(archive), lines_(archive, keys)
    {
    }

private:
    void read_line(std::string& line) override { lines_.read_line(line); }

    EncipheredLineReader lines_;
};

// Reads a string, leaving out every carriage return: one run of the whole text,
// copied into the arena of the tree being read, so that its stretches serve as the
// tree's strings.
class ZMLNode::StringCharStream final : public CharStream {
public:
    StringCharStream(const std::string& text, Arena& arena);

private:
    bool refill() override { return false; }
};

}  // namespace qrn
