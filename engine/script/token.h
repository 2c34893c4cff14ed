#pragma once

#include <cstdint>
#include <string>

namespace qrn {

// The kinds of the script language's tokens. The codes are fixed (34 is unused).
enum class TokenKind : std::int32_t {
    Invalid = 0,  // a character that starts no token
    Identifier = 1,
    StringLiteral = 2,  // text: the content, escapes resolved
    IntegerLiteral = 3,
    FloatLiteral = 4,
    Dot = 5,
    Comma = 6,
    Semicolon = 7,
    Plus = 8,
    Minus = 9,
    Star = 10,
    Slash = 11,
    Percent = 12,
    LeftParen = 13,
    RightParen = 14,
    NotEqual = 15,
    Equal = 16,
    Less = 17,
    LessEqual = 18,
    GreaterEqual = 19,
    Greater = 20,
    KwAnd = 21,
    KwOr = 22,
    KwNot = 23,
    BooleanLiteral = 24,  // "true" or "false"
    ColonEqual = 25,
    LeftBrace = 26,
    RightBrace = 27,
    KwIf = 28,
    KwElse = 29,
    KwInterface = 30,
    KwDeclare = 31,
    KwImport = 32,
    KwReturn = 33,
    KwAs = 35,
    KwWhile = 36,
    KwTry = 37,
    KwCatch = 38,
    KwThrow = 39,
    KwEval = 40,
    EndOfFile = 41,
};

// One token: its kind and what it says (empty for Invalid and EndOfFile).
struct Token {
    TokenKind kind = TokenKind::Invalid;
    std::string text;
};

// The keyword a name stands for, or Identifier. Exact, case-sensitive match.
TokenKind keyword_kind(const std::string& name) noexcept;

}  // namespace qrn
