#include "engine/script/tokenizer.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qrn {
namespace {

struct Keyword {
    std::string_view text;
    TokenKind kind;
};

// Sorted by text for the binary search.
constexpr std::array<Keyword, 17> kKeywords{{
    {"and", TokenKind::KwAnd},
    {"as", TokenKind::KwAs},
    {"catch", TokenKind::KwCatch},
    {"declare", TokenKind::KwDeclare},
    {"else", TokenKind::KwElse},
    {"eval", TokenKind::KwEval},
    {"false", TokenKind::BooleanLiteral},
    {"if", TokenKind::KwIf},
    {"import", TokenKind::KwImport},
    {"interface", TokenKind::KwInterface},
    {"not", TokenKind::KwNot},
    {"or", TokenKind::KwOr},
    {"return", TokenKind::KwReturn},
    {"throw", TokenKind::KwThrow},
    {"true", TokenKind::BooleanLiteral},
    {"try", TokenKind::KwTry},
    {"while", TokenKind::KwWhile},
}};

static_assert(std::ranges::is_sorted(kKeywords, {}, &Keyword::text));

// Characters compare as signed bytes: everything from 128 up is no letter or digit.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) { return is_letter(c) || is_digit(c) || c == '_'; }

Token token(TokenKind kind, std::string text) { return Token{kind, std::move(text)}; }

}  // namespace

TokenKind keyword_kind(const std::string& name) noexcept
{
    const auto found = std::ranges::lower_bound(kKeywords, std::string_view(name), {}, &Keyword::text);
    return found != kKeywords.end() && found->text == name ? found->kind : TokenKind::Identifier;
}

char Tokenizer::next_char()
{
    if (pushed_back_chars_.empty()) return read_char();
    const char c = pushed_back_chars_.back();
    pushed_back_chars_.pop_back();
    return c;
}

Token Tokenizer::next_token()
{
    if (pending_tokens_.empty()) return scan_token();
    Token pending = std::move(pending_tokens_.back());
    pending_tokens_.pop_back();
    return pending;
}

void Tokenizer::error(const std::string& message) const
{
    const int at = line();
    if (at <= 0) throw ScriptParsingError(message);
    throw ScriptParsingError(source_name() + ": line " + std::to_string(at) + ": " + message);
}

Tokenizer::Nesting::Nesting(Tokenizer& tokenizer) : tokenizer_(tokenizer)
{
    if (tokenizer_.nesting_ >= kMaxNesting) tokenizer_.error("Script nested too deeply");
    ++tokenizer_.nesting_;
}

Token Tokenizer::scan_token()
{
    for (;;) {
        const char c = next_char();
        switch (c) {
            case '\t':
            case '\n':
            case ' ':
                continue;
            case 0:
                return token(TokenKind::EndOfFile, {});
            case '/': {
                const char after = next_char();
                if (after == '/') {
                    for (char skipped = next_char(); skipped != '\n' && skipped != 0; skipped = next_char()) {
                    }
                    continue;
                }
                if (after == '*') {
                    skip_block_comment();
                    continue;
                }
                put_back_char(after);
                return token(TokenKind::Slash, "/");
            }
            case '"':
                return scan_string();
            case '<': {
                const char after = next_char();
                if (after == '=') return token(TokenKind::LessEqual, "<=");
                if (after == '>') return token(TokenKind::NotEqual, "<>");
                put_back_char(after);
                return token(TokenKind::Less, "<");
            }
            case '>': {
                const char after = next_char();
                if (after == '=') return token(TokenKind::GreaterEqual, ">=");
                put_back_char(after);
                return token(TokenKind::Greater, ">");
            }
            case ':':
                if (next_char() != '=') error("Unexpected token \":\"");
                return token(TokenKind::ColonEqual, ":=");
            case '%':
                return token(TokenKind::Percent, "%");
            case '(':
                return token(TokenKind::LeftParen, "(");
            case ')':
                return token(TokenKind::RightParen, ")");
            case '*':
                return token(TokenKind::Star, "*");
            case '+':
                return token(TokenKind::Plus, "+");
            case ',':
                return token(TokenKind::Comma, ",");
            case '-':
                return token(TokenKind::Minus, "-");
            case '.':
                return token(TokenKind::Dot, ".");
            case ';':
                return token(TokenKind::Semicolon, ";");
            case '=':
                return token(TokenKind::Equal, "=");
            case '{':
                return token(TokenKind::LeftBrace, "{");
            case '}':
                return token(TokenKind::RightBrace, "}");
            default:
                break;
        }

        if (is_letter(c) || c == '_') {
            std::string name(1, c);
            char more = next_char();
            for (; is_name_char(more); more = next_char()) name += more;
            put_back_char(more);
            const TokenKind kind = keyword_kind(name);
            return token(kind, std::move(name));
        }
        if (is_digit(c)) {
            std::string digits(1, c);
            char more = next_char();
            for (; is_digit(more); more = next_char()) digits += more;
            TokenKind kind = TokenKind::IntegerLiteral;
            if (more == '.') {
                kind = TokenKind::FloatLiteral;
                digits += more;
                for (more = next_char(); is_digit(more); more = next_char()) digits += more;
            }
            put_back_char(more);
            return token(kind, std::move(digits));
        }
        return token(TokenKind::Invalid, {});  // the character is consumed
    }
}

// Block comments nest. The two characters of an opening or closing pair belong to
// it; a "/" or "*" that pairs with nothing leaves the next character to be looked
// at in its turn, so "**/" closes a comment.
void Tokenizer::skip_block_comment()
{
    for (int depth = 1; depth > 0;) {
        const char c = next_char();
        if (c == 0) error("Unexpected end of file - */ expected");
        if (c != '/' && c != '*') continue;
        const char after = next_char();
        if (c == '/' && after == '*') {
            ++depth;
        } else if (c == '*' && after == '/') {
            --depth;
        } else {
            put_back_char(after);
        }
    }
}

// Escapes: \" gives a quote and \n a line feed; a backslash before anything else
// stays, and the character after it is read as if no backslash stood before it.
Token Tokenizer::scan_string()
{
    std::string text;
    for (;;) {
        const char c = next_char();
        switch (c) {
            case '"':
                return token(TokenKind::StringLiteral, std::move(text));
            case '\n':
                error("Can't have strings over multiple lines \" expected");
            case 0:
                error("Unexpected end of file - \" expected");
            case '\\': {
                const char escaped = next_char();
                if (escaped == '"') {
                    text += '"';
                } else if (escaped == 'n') {
                    text += '\n';
                } else {
                    text += '\\';
                    put_back_char(escaped);
                }
                break;
            }
            default:
                text += c;
        }
    }
}

char LineTokenizer::read_char()
{
    if (column_ > line_buffer_.size()) {
        if (!next_line(line_buffer_)) return 0;
        ++line_number_;
        column_ = 0;
    }
    if (column_ == line_buffer_.size()) {
        ++column_;
        return '\n';
    }
    return line_buffer_[column_++];
}

char StringTokenizer::read_char()
{
    if (position_ > text_.size()) return 0;
    const char c = position_ < text_.size() ? text_[position_] : 0;
    ++position_;
    return c;
}

}  // namespace qrn
