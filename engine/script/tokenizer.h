#pragma once

#include <string>
#include <vector>

#include "engine/core/exceptions.h"
#include "engine/script/token.h"

namespace qrn {

// A syntax error of script text. what() is "<source>: line <n>: <message>" when
// the text came from a file, the bare message otherwise.
class ScriptParsingError : public ScriptError {
public:
    using ScriptError::ScriptError;
};

// A character source with a line counter, and the lexer that turns its characters
// into tokens. Every script parser reads through one; a tokenizer serves one parse
// and is a local object of the function that parses.
//
// Sources implement read_char (0 at the end, and every call after it), line and
// source_name; pushing characters and tokens back is common to all of them.
class Tokenizer {
public:
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    // The number of the line being read: 1 for a file's first line, 0 before it is
    // read, -1 for a source without lines.
    virtual int line() const = 0;
    // The name that error messages carry.
    virtual std::string source_name() const = 0;

    // The next character (a pushed-back one first); 0 means the end.
    char next_char();
    // Makes c the next character that next_char returns.
    void put_back_char(char c) { pushed_back_chars_.push_back(c); }

    // The next token: one put back by a parser first, otherwise one scanned from
    // the characters. Throws ScriptParsingError for an unterminated comment or
    // string, a line end inside a string, and a colon not followed by "=".
    Token next_token();
    // Makes token the next one that next_token returns; tokens put back come out
    // in the reverse order of putting back.
    void put_back_token(Token token) { pending_tokens_.push_back(std::move(token)); }

    // Throws ScriptParsingError with message, prefixed by the source name and line
    // when line() is positive.
    [[noreturn]] void error(const std::string& message) const;

    // Bounds how deeply a text may nest parentheses, calls and blocks, so that no
    // text can exhaust the native stack of the parser or of the code it builds.
    // A scope object: construction enters one level and fails with
    // "Script nested too deeply" past the limit.
    class Nesting {
    public:
        explicit Nesting(Tokenizer& tokenizer);
        ~Nesting() { --tokenizer_.nesting_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Tokenizer& tokenizer_;
    };
    static constexpr int kMaxNesting = 200;
    // The deepest expression tree the evaluator recurses through: a nesting
    // level adds a few tree levels at most, a run of operators one.
    static constexpr int kMaxTreeDepth = 4 * kMaxNesting;

protected:
    Tokenizer() = default;
    ~Tokenizer() = default;

    // The source's next character; 0 at the end and at every call after it.
    virtual char read_char() = 0;

private:
    Token scan_token();
    void skip_block_comment();
    Token scan_string();

    std::vector<Token> pending_tokens_;    // the last one is returned first
    std::vector<char> pushed_back_chars_;  // likewise
    int nesting_ = 0;
};

// A source read line by line (the script files). Every line, the last included,
// reads as followed by one line feed; before the first line it delivers one
// line feed of an empty line 0.
class LineTokenizer : public Tokenizer {
public:
    int line() const override { return line_number_; }

protected:
    LineTokenizer() = default;
    ~LineTokenizer() = default;

    char read_char() final;

    // Reads the next line, without its line end, into line; false (and nothing
    // changed) at the end of the source.
    virtual bool next_line(std::string& line) = 0;

private:
    std::string line_buffer_;
    std::size_t column_ = 0;
    int line_number_ = 0;
};

// Reads the text of a string value (the eval statement). It has no lines: its
// errors carry the bare message. A 0 character inside the text reads as the end.
class StringTokenizer final : public Tokenizer {
public:
    explicit StringTokenizer(std::string text) : text_(std::move(text)) {}

    int line() const override { return -1; }
    std::string source_name() const override { return std::string(); }

protected:
    char read_char() override;

private:
    std::string text_;
    std::size_t position_ = 0;
};

}  // namespace qrn
