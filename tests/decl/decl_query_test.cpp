#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>

#include "tests/decl/decl_support.h"

namespace {

enum class Ask { Integer, Float, String };

// One loaded file, one query and its answer (or the query's failure text).
struct QueryCase {
    const char* label;
    std::string text;
    const char* name;
    Ask ask;
    const char* answer;  // the answer as text (floats compared as numbers), or the failure text
    bool fails;
};

class DeclQueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(DeclQueryTest, AnswersTheQuery)
{
    const QueryCase& c = GetParam();
    DeclDatabase database;
    ASSERT_EQ(load_error(c.text), "");
    load_text(database, c.text);
    std::int32_t integer = -99;
    float number = -99.0f;
    std::string text = "unset";
    try {
        switch (c.ask) {
        case Ask::Integer:
            database.get_integer(c.name, integer);
            EXPECT_EQ(std::to_string(integer), c.answer);
            break;
        case Ask::Float:
            database.get_float(c.name, number);
            EXPECT_FLOAT_EQ(number, std::stof(c.answer));
            break;
        case Ask::String:
            database.get_string(c.name, text);
            EXPECT_EQ(text, c.answer);
            break;
        }
        EXPECT_FALSE(c.fails) << "answered";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(c.fails) << e.what();
        EXPECT_STREQ(e.what(), c.answer);
        // A failed query writes nothing.
        EXPECT_EQ(integer, -99);
        EXPECT_EQ(number, -99.0f);
        EXPECT_EQ(text, "unset");
    }
}

const std::string kForms =
    "integer top = 40;\n"
    "namespace form0 = {\n"
    "  string name = \"wedge\";\n"
    "  float up = top + 2;\n"
    "  namespace inner = { integer deep = up * 2; }\n"
    "}\n";
const std::string kRecords =
    "typedef R = { integer a; string b; }\n"
    "R full = { a = 7 / 2; b = \"x\"; c = 9; };\n"
    "R alias = full;\n"
    "integer via = alias.a + 1;\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, DeclQueryTest,
    ::testing::Values(
        QueryCase{"IntegerOfIntegerLiteral", "integer formcount = 5;\n", "formcount", Ask::Integer, "5", false},
        QueryCase{"FloatOfIntegerLiteral", "integer formcount = 5;\n", "formcount", Ask::Float, "5", false},
        QueryCase{"StringOfIntegerLiteral", "integer formcount = 5;\n", "formcount", Ask::String, "5", false},
        QueryCase{"NegativeIntegerText", "integer v = -5;\n", "v", Ask::String, "-5", false},
        QueryCase{"DivisionRoundsHalfAwayFromZero", "integer v = 7 / 2;\n", "v", Ask::Integer, "4", false},
        QueryCase{"DivisionAsFloat", "integer v = 7 / 2;\n", "v", Ask::Float, "3.5", false},
        QueryCase{"NegativeDivisionRoundsAway", "integer v = -7 / 2;\n", "v", Ask::Integer, "-4", false},
        QueryCase{"PrecedenceAndLeftAssociation", "float v = 10 - 4 - 3 * 2 / 4;\n", "v", Ask::Float, "4.5",
                  false},
        QueryCase{"StringAsFloat", "string v = \"12.5\";\n", "v", Ask::Float, "12.5", false},
        QueryCase{"StringAsInteger", "string v = \"12.5\";\n", "v", Ask::Integer, "13", false},
        QueryCase{"StringWithoutNumberIsZero", "string v = \"abc\";\n", "v", Ask::Integer, "0", false},
        QueryCase{"ConcatenationText", "integer v = 2 & 3;\n", "v", Ask::String, "23", false},
        QueryCase{"ConcatenationAsInteger", "integer v = 2 & 3;\n", "v", Ask::Integer, "23", false},
        QueryCase{"FloatTextHasSixDigits", "float v = 1 / 3;\n", "v", Ask::String, "0.333333", false},
        QueryCase{"SmallFloatTextUsesExponent", "float v = 0.00001;\n", "v", Ask::String, "1e-05", false},
        QueryCase{"LargeFloatTextUsesExponent", "float v = 1000000.0;\n", "v", Ask::String, "1e+06", false},
        QueryCase{"DivisionByZeroHasNoInteger", "integer v = 1 / 0;\n", "v", Ask::Integer,
                  "Value out of integer range", true},
        QueryCase{"FloatBeyond32BitsHasNoInteger", "float v = 3e9;\n", "v", Ask::Integer,
                  "Value out of integer range", true},
        QueryCase{"NamespacedValueByFullName", kForms, "form0.name", Ask::String, "wedge", false},
        QueryCase{"ReferenceClimbsToTheRoot", kForms, "form0.up", Ask::Integer, "42", false},
        QueryCase{"NestedNamespaceClimbsOneLevel", kForms, "form0.inner.deep", Ask::Integer, "84", false},
        QueryCase{"QueryDoesNotClimb", kForms, "name", Ask::String, "Object not defined", true},
        QueryCase{"TopLevelValueWithoutPrefix", kForms, "top", Ask::Integer, "40", false},
        QueryCase{"NamespaceItself", kForms, "form0", Ask::String, "is a namespace", true},
        QueryCase{"BaseValueHasNoMembers", kForms, "top.x", Ask::String, "does not have members", true},
        QueryCase{"RecordMember", kRecords, "full.a", Ask::Integer, "4", false},
        QueryCase{"RecordMemberThroughAlias", kRecords, "alias.b", Ask::String, "x", false},
        QueryCase{"ReferenceWithMemberPath", kRecords, "via", Ask::Float, "4.5", false},
        QueryCase{"ExtraAssignmentIsDropped", kRecords, "full.c", Ask::Integer, "no such member", true},
        QueryCase{"RecordValueItself", kRecords, "full", Ask::String, "Unexpected node type", true},
        QueryCase{"TypeName", kRecords, "R", Ask::String, "variable does not exist", true},
        QueryCase{"BaseMemberWithMorePath", kRecords, "full.a.z", Ask::String, "lhs not a compound object", true},
        QueryCase{"UnknownName", kRecords, "nothing", Ask::String, "Object not defined", true},
        QueryCase{"CycleOfValues", "integer a = b + 1; integer b = a;\n", "a", Ask::Integer, "Reference cycle",
                  true},
        QueryCase{"CycleOfRecords", "typedef R = { integer x; } R a = b; R b = a;\n", "a.x", Ask::Integer,
                  "Reference cycle", true},
        QueryCase{"CycleThroughAMember", "typedef R = { integer x; } R a = { x = a.x; };\n", "a.x", Ask::Integer,
                  "Reference cycle", true},
        QueryCase{"NestedRecordLiteralInABaseValue", "integer v = { x = 1; };\n", "v", Ask::Integer,
                  "Unexpected node type", true},
        QueryCase{"RecordTypedMember", "typedef P = { integer x; } typedef R = { P p; } R r = { p = { x = 1; }; };\n",
                  "r.p.x", Ask::Integer, "Members of record type are not supported", true}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.label); });

// One file that fails in resolution or the record check.
struct LoadCase {
    const char* label;
    std::string text;
    const char* error;
};

class DeclLoadCheckTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(DeclLoadCheckTest, RejectsTheFile) { EXPECT_EQ(load_error(GetParam().text), GetParam().error); }

INSTANTIATE_TEST_SUITE_P(
    Cases, DeclLoadCheckTest,
    ::testing::Values(
        LoadCase{"UndefinedReference", "integer a = b;\n", "Object not defined"},
        LoadCase{"UndefinedType", "T a = 1;\n", "Object not defined"},
        LoadCase{"ReferenceToANamespace", "namespace n = { } integer a = n;\n", "is a namespace"},
        LoadCase{"MemberOfABaseValue", "integer b = 1; integer a = b.x;\n", "does not have members"},
        LoadCase{"MissingMember", "typedef R = { integer a; integer b; }\nR r = { a = 1; };\n",
                 "All members were not assigned to"},
        LoadCase{"RecordFromANumber", "typedef R = { integer a; }\nR r = 5;\n",
                 "Right hand side must be a compound object"},
        LoadCase{"ValueInATypePosition", "integer v = 1; v r = 2;\n", "Not a type"},
        LoadCase{"TypeInAnExpression", "typedef R = { } integer v = R;\n", "variable does not exist"},
        LoadCase{"RecordAssigningAnExtraMemberLoads", "typedef R = { integer a; integer b; }\n"
                                                      "R r = { a = 1; b = 2; c = 3; };\n",
                 ""}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.label); });

TEST(DeclDatabaseReload, AFailedLoadLeavesNothingToQuery)
{
    DeclDatabase database;
    // b's references were never resolved when the load stopped at c.
    EXPECT_THROW(load_text(database, "integer b = p + q + r; integer c = (;\n"), std::runtime_error);
    std::int32_t value = -1;
    try {
        database.get_integer("b", value);
        ADD_FAILURE() << "answered " << value;
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Object not defined");
    }
    EXPECT_EQ(value, -1);
}

TEST(DeclDatabaseReload, ALaterLoadStartsFromAnEmptyDatabase)
{
    DeclDatabase database;
    load_text(database, "integer a = 1;\n");
    EXPECT_THROW(load_text(database, "integer b = (;\n"), std::runtime_error);
    load_text(database, "integer b = 2;\n");
    std::int32_t value = 0;
    EXPECT_THROW(database.get_integer("a", value), std::runtime_error);
    database.get_integer("b", value);
    EXPECT_EQ(value, 2);
}

// Mutated declaration files either load or throw a std::exception; queries on
// those that load answer or throw likewise.
TEST(DeclFuzz, MutatedFilesLoadOrFailCleanly)
{
    const std::string seed_text =
        "integer formcount = 2;\n"
        "typedef F = { string name; string alphaformtype; float betaposx; }\n"
        "namespace form0 = { string name = \"a\" & 1; string alphaformtype = \"ARROW\"; float betaposx = -2 * (3 + top); }\n"
        "F form1 = { name = [x y]; alphaformtype = \"LINE\"; betaposx = 1.5e1 / 2; };\n"
        "string [x y] = \"wedge\";\n"
        "integer top = formcount - 1;\n";
    const char alphabet[] = "(){};=&-+*/.[]\"aeE019 \n,#form_";
    std::mt19937 random(12345);
    int loaded = 0;
    int failed = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string text = seed_text;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % text.size();
            const char c = alphabet[random() % (sizeof alphabet - 1)];
            switch (random() % 3) {
            case 0: text[at] = c; break;
            case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
            default: text.erase(at, 1 + random() % 8); break;
            }
        }
        DeclDatabase database;
        try {
            load_text(database, text);
            ++loaded;
        } catch (const std::exception&) {
            ++failed;
            continue;
        }
        for (const char* name : {"formcount", "form0.name", "form0.betaposx", "form1.name", "form1.betaposx", "top"}) {
            std::string out;
            try {
                database.get_string(name, out);
                std::int32_t integer = 0;
                database.get_integer(name, integer);
            } catch (const std::exception&) {
            }
        }
    }
    // Both outcomes occur, so the mutations exercise the loader and the queries.
    EXPECT_GT(loaded, 100);
    EXPECT_GT(failed, 100);
}

}  // namespace
