#include <gtest/gtest.h>

#include "engine/script/tokenizer.h"
#include "script_support.h"

namespace qrn {
namespace {

using namespace qrn::testing;

std::string kind_name(TokenKind kind)
{
    switch (kind) {
        case TokenKind::Invalid:
            return "Invalid";
        case TokenKind::Identifier:
            return "Identifier";
        case TokenKind::StringLiteral:
            return "String";
        case TokenKind::IntegerLiteral:
            return "Integer";
        case TokenKind::FloatLiteral:
            return "Float";
        case TokenKind::BooleanLiteral:
            return "Boolean";
        case TokenKind::EndOfFile:
            return "EOF";
        default: {
            std::string code = std::to_string(static_cast<int>(kind));
            code.insert(code.begin(), '#');
            return code;
        }
    }
}

// Every token up to the end as "Kind" or "Kind:text" (symbols and keywords by code).
std::vector<std::string> scan(Tokenizer& tokenizer)
{
    std::vector<std::string> tokens;
    for (;;) {
        const Token token = tokenizer.next_token();
        const std::string name = kind_name(token.kind);
        tokens.push_back(token.text.empty() ? name : name + ":" + token.text);
        if (token.kind == TokenKind::EndOfFile) return tokens;
    }
}

std::string scan_error(Tokenizer& tokenizer)
{
    try {
        scan(tokenizer);
        return "no error";
    } catch (const ScriptParsingError& error) {
        return error.what();
    }
}

struct LexerCase {
    const char* text;
    std::vector<std::string> tokens;
};

void PrintTo(const LexerCase& c, std::ostream* out) { *out << c.text; }

class LexerTokens : public ::testing::TestWithParam<LexerCase> {};

// The same tokens whether the text is a one-line file without a line end or a string.
TEST_P(LexerTokens, FromAFileLineAndFromAString)
{
    TextFileTokenizer file("s.qsf", GetParam().text);
    EXPECT_EQ(scan(file), GetParam().tokens);
    StringTokenizer string(GetParam().text);
    EXPECT_EQ(scan(string), GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LexerTokens,
    ::testing::Values(
        LexerCase{"", {"EOF"}}, LexerCase{"x:=1;", {"Identifier:x", "#25::=", "Integer:1", "#7:;", "EOF"}},
        LexerCase{"a<>b", {"Identifier:a", "#15:<>", "Identifier:b", "EOF"}},
        LexerCase{"a<=b>=c<d>e",
                  {"Identifier:a", "#18:<=", "Identifier:b", "#19:>=", "Identifier:c", "#17:<", "Identifier:d", "#20:>",
                   "Identifier:e", "EOF"}},
        LexerCase{"a< =b", {"Identifier:a", "#17:<", "#16:=", "Identifier:b", "EOF"}},
        LexerCase{"a==b", {"Identifier:a", "#16:=", "#16:=", "Identifier:b", "EOF"}},
        LexerCase{"a/b", {"Identifier:a", "#11:/", "Identifier:b", "EOF"}},
        LexerCase{"/* a /* b */ c */ d", {"Identifier:d", "EOF"}}, LexerCase{"/* a **/ d", {"Identifier:d", "EOF"}},
        LexerCase{"a // the rest", {"Identifier:a", "EOF"}},
        LexerCase{"x7_y _z If true false",
                  {"Identifier:x7_y", "Identifier:_z", "Identifier:If", "Boolean:true", "Boolean:false", "EOF"}},
        LexerCase{
            "7. 1.5.2 12ab .5",
            {"Float:7.", "Float:1.5", "#5:.", "Integer:2", "Integer:12", "Identifier:ab", "#5:.", "Integer:5", "EOF"}},
        // A backslash before anything but a quote or n stays, and what follows is read afresh.
        LexerCase{R"("a\tb" "q\"q" "l\nf" "" "\\n")",
                  {"String:a\\tb", "String:q\"q", "String:l\nf", "String", "String:\\\n", "EOF"}},
        LexerCase{"a\rb#\xe9", {"Identifier:a", "Invalid", "Identifier:b", "Invalid", "Invalid", "EOF"}},
        LexerCase{"and or not if else interface declare import return as while try catch throw eval",
                  {"#21:and", "#22:or", "#23:not", "#28:if", "#29:else", "#30:interface", "#31:declare", "#32:import",
                   "#33:return", "#35:as", "#36:while", "#37:try", "#38:catch", "#39:throw", "#40:eval", "EOF"}},
        LexerCase{"%(){}+,-*", {"#12:%", "#13:(", "#14:)", "#26:{", "#27:}", "#8:+", "#6:,", "#9:-", "#10:*", "EOF"}}));

TEST(Lexer, LinesEndWithLineFeedsAndCommentsEndAtThem)
{
    TextFileTokenizer file("s.qsf", "a // comment\r\n  b\n\n\"c\"");
    EXPECT_EQ(scan(file), (std::vector<std::string>{"Identifier:a", "Identifier:b", "String:c", "EOF"}));
    EXPECT_EQ(file.line(), 4);
    EXPECT_EQ(file.next_token().kind, TokenKind::EndOfFile);  // and again
}

TEST(Lexer, ErrorsCarryTheFileAndLineButEvalTextGivesTheBareMessage)
{
    struct ErrorCase {
        const char* text;
        const char* from_file;
        const char* from_string;
    };
    const ErrorCase cases[] = {
        {"x\ny\n a:b", "s.qsf: line 3: Unexpected token \":\"", "Unexpected token \":\""},
        {"a /* never /* closed */", "s.qsf: line 1: Unexpected end of file - */ expected",
         "Unexpected end of file - */ expected"},
        {"\n\"open", "s.qsf: line 2: Can't have strings over multiple lines \" expected",
         "Unexpected end of file - \" expected"},
        {"\"two\nlines\"", "s.qsf: line 1: Can't have strings over multiple lines \" expected",
         "Can't have strings over multiple lines \" expected"},
    };
    for (const ErrorCase& c : cases) {
        TextFileTokenizer file("s.qsf", c.text);
        EXPECT_EQ(scan_error(file), c.from_file) << c.text;
        StringTokenizer string(c.text);
        EXPECT_EQ(scan_error(string), c.from_string) << c.text;
    }
}

TEST(Lexer, TokensPutBackComeOutInReverseOrder)
{
    StringTokenizer tokenizer("c");
    tokenizer.put_back_token(Token{TokenKind::Identifier, "b"});
    tokenizer.put_back_token(Token{TokenKind::Identifier, "a"});
    EXPECT_EQ(scan(tokenizer), (std::vector<std::string>{"Identifier:a", "Identifier:b", "Identifier:c", "EOF"}));
}

TEST(Lexer, AZeroCharacterEndsStringText)
{
    StringTokenizer tokenizer(std::string("a\0b", 3));
    EXPECT_EQ(scan(tokenizer), (std::vector<std::string>{"Identifier:a", "EOF"}));
}

TEST(Lexer, AFileStartsWithAnEmptyLineZero)
{
    TextFileTokenizer file("s.qsf", "ab");
    EXPECT_EQ(file.line(), 0);
    EXPECT_EQ(file.next_char(), '\n');
    EXPECT_EQ(file.next_char(), 'a');
    EXPECT_EQ(file.line(), 1);
    EXPECT_EQ(file.next_char(), 'b');
    EXPECT_EQ(file.next_char(), '\n');
    EXPECT_EQ(file.next_char(), 0);
    EXPECT_EQ(file.next_char(), 0);
}

}  // namespace
}  // namespace qrn
