#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/decl/decl_support.h"

namespace {

// One file, one string query and its answer (or the load's failure text).
struct LexCase {
    const char* label;
    std::string text;
    const char* name;    // queried with get_string when the file loads
    const char* answer;  // expected text, or the load's failure text
    bool loads;
};

class DeclLexerTest : public ::testing::TestWithParam<LexCase> {};

TEST_P(DeclLexerTest, ReadsTheTokensOfTheFile)
{
    const LexCase& c = GetParam();
    DeclDatabase database;
    if (!c.loads) {
        try {
            load_text(database, c.text);
            FAIL() << "loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.answer);
        }
        return;
    }
    ASSERT_NO_THROW(load_text(database, c.text));
    std::string out = "unset";
    database.get_string(c.name, out);
    EXPECT_EQ(out, c.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeclLexerTest,
    ::testing::Values(
        LexCase{"ExponentFloat", "float v = 2.5e2;\n", "v", "250", true},
        LexCase{"ExponentWithoutDigitsIsZero", "float v = 3e;\n", "v", "3", true},
        LexCase{"IntegerKeepsAllDigits", "integer v = 123456789;\n", "v", "123456789", true},
        LexCase{"TrailingPointMakesAFloat", "float v = 123456789.;\n", "v", "1.23457e+08", true},
        LexCase{"SmallIntegerLiteral", "integer v = 12;\n", "v", "12", true},
        LexCase{"SecondPointIsUnrecognized", "float v = 1.2.3;\n", "", "Unrecognized character", false},
        LexCase{"CommaIsUnrecognized", "integer v = ,;\n", "", "Unrecognized character", false},
        LexCase{"HighByteIsUnrecognized", "integer v = \xC3;\n", "", "Unrecognized character", false},
        LexCase{"CloseParenWhereAnOperandBelongs", "integer v = );\n", "", "Unexpected token", false},
        LexCase{"BracketedNameHoldsBlanks", "integer [max speed] = 3;\n", "max speed", "3", true},
        LexCase{"BracketedKeywordIsAName", "integer [typedef] = 4;\n", "typedef", "4", true},
        LexCase{"MinusBetweenNamesIsAnOperator", "integer a = 5; integer b = 2; integer c = a-b;\n", "c", "3",
                true},
        LexCase{"OperatorsNeedNoBlanks", "integer a = 1; integer v = 2*(3)&a;\n", "v", "61", true},
        LexCase{"StringKeepsLineBreaksAndBackslashes", "string s = \"a\\n\nb\";\n", "s", "a\\n\nb", true},
        LexCase{"SlashesEndTheTopLevel", "integer a = 1;\n// integer b = 2; junk , #\n", "a", "1", true},
        LexCase{"SlashesInsideANamespaceFail", "namespace n = { // x\n integer a = 1; }\n", "",
                "SyNTAx eRrOR", false},
        LexCase{"RecordAssigningTwice", "typedef R = { integer x; }\nR r = { x = 1; x = 2; };\n", "",
                "Member value already assigned", false},
        LexCase{"RecordMissingLastSemicolon", "typedef R = { integer x; }\nR r = { x = 1 };\n", "",
                "SyNTAx eRrOR", false},
        LexCase{"MemberDeclaredTwice", "typedef R = { integer x; float x; }\n", "", "Member already declared",
                false},
        LexCase{"MemberWithoutType", "typedef R = { 5 x; }\n", "", "SyNTAx eRrOR", false},
        LexCase{"LinkStatement", "link a = 1;\n", "", "SyNTAx eRrOR", false},
        LexCase{"DynamicStatement", "dynamic a = 1;\n", "", "SyNTAx eRrOR", false},
        LexCase{"MissingEquals", "integer a 1;\n", "", "SyNTAx eRrOR", false},
        LexCase{"MissingCloseParen", "integer a = (1;\n", "", "SyNTAx eRrOR", false},
        LexCase{"NameDeclaredTwice", "integer a = 1; float a = 2;\n", "", "Redefinition of object", false},
        LexCase{"NamespaceAndValueShareNames", "namespace a = { } integer a = 1;\n", "", "Redefinition of object",
                false},
        LexCase{"DottedDeclaredName", "integer [a.b] = 1;\n", "", "Illegal object name (may not contain a '.')",
                false},
        LexCase{"IntegerLiteralBeyond32Bits", "integer a = 2147483648;\n", "", "Integer literal out of range",
                false},
        LexCase{"LargestIntegerLiteral", "integer a = 2147483647;\n", "a", "2147483647", true}),
    [](const ::testing::TestParamInfo<LexCase>& info) { return std::string(info.param.label); });

TEST(DeclLexerEnd, TheLastTokenNeedsAWhiteSpaceAfterIt)
{
    for (const char* text : {"integer a = 1;", "", "string s = \"open", "integer [open", "integer a = 1; b"}) {
        DeclDatabase database;
        try {
            load_text(database, text);
            ADD_FAILURE() << "loaded: " << text;
        } catch (const std::range_error& e) {
            EXPECT_STREQ(e.what(), "Archive::checked_read() Attempt to read past end of archive 'test.txt'") << text;
        }
    }
    DeclDatabase database;
    ASSERT_NO_THROW(load_text(database, "integer a = 1;\n"));
    std::int32_t a = 0;
    database.get_integer("a", a);
    EXPECT_EQ(a, 1);
}

TEST(DeclLexerEnd, TheDeclarationsAfterATopLevelStopDoNotExist)
{
    DeclDatabase database;
    load_text(database, "typedef T = { integer a; }; integer b = 2;\n");
    std::int32_t b = 0;
    EXPECT_THROW(database.get_integer("b", b), std::runtime_error);
}

std::string repeat(const std::string& part, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

TEST(DeclDepth, DeepNestingFailsTheLoadInsteadOfOverflowingTheStack)
{
    const int deep = 100000;
    EXPECT_EQ(load_error("float a = " + repeat("(", deep) + "1" + repeat(")", deep) + ";\n"), "SyNTAx eRrOR");
    EXPECT_EQ(load_error("float a = " + repeat("-", deep) + "1;\n"), "SyNTAx eRrOR");
    EXPECT_EQ(load_error("float a = 1" + repeat(" + 1", deep) + ";\n"), "SyNTAx eRrOR");
    EXPECT_EQ(load_error("float a = 1" + repeat(" & 1 * 2", deep) + ";\n"), "SyNTAx eRrOR");
    EXPECT_EQ(load_error(repeat("namespace n = { ", deep) + repeat("} ", deep) + "\n"), "SyNTAx eRrOR");
    EXPECT_EQ(load_error("typedef R = { integer x; } R r = " + repeat("{ x = ", deep) + "1" + repeat("; }", deep) +
                         ";\n"),
              "SyNTAx eRrOR");
}

TEST(DeclDepth, NestingWithinTheLimitStillLoads)
{
    DeclDatabase database;
    load_text(database, "float a = " + repeat("(", 200) + "1" + repeat(")", 200) + " + " + repeat("-", 100) +
                            "2" + repeat(" + 1", 100) + ";\n");
    float a = 0.0f;
    database.get_float("a", a);
    EXPECT_FLOAT_EQ(a, 103.0f);
}

}  // namespace
