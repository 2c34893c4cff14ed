#include <gtest/gtest.h>

#include "engine/script/expression_nodes.h"
#include "script_support.h"

namespace qrn {
namespace {

using namespace qrn::testing;

// A scope with x = 5, s = "ab", and r(v, tag): appends tag to a log and answers v.
class Expressions : public ::testing::Test {
protected:
    Expressions()
    {
        scripts.define("x", integer(5));
        scripts.define("s", text("ab"));
        scripts.define_native("r", [this](ValueList& arguments) {
            log += static_cast<const String&>(*arguments.at(1)).text();
            return arguments.at(0);
        });
    }

    std::string result(const std::string& expression)
    {
        return outcome([&] { return describe(evaluate_text(expression, *scripts.global)); });
    }

    MethodsFixture scripts;
    std::string log;
};

TEST_F(Expressions, PrecedenceAssociativityAndLiterals)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1 + 2 * 3", "Integer 7"},
        {"(1 + 2) * 3", "Integer 9"},
        {"10 - 4 - 3", "Integer 3"},
        {"2 * -3", "Integer -6"},
        {"x - -1", "Integer 6"},
        {"17 % 5 * 2", "Integer 4"},
        {"7 / 2 + 0.5", "Float 3.500000"},
        {"2147483648", "Integer -2147483648"},
        {"-2147483648", "Integer -2147483648"},
        {"4294967297", "Integer 1"},
        {"7.", "Float 7.000000"},
        {"-2147483648 / -1", "Integer -2147483648"},
        {"-2147483648 % -1", "Integer 0"},
        {"2147483647 + 1", "Integer -2147483648"},
        {"99999999999999999999999999999999999999999.0.floor", "Integer 2147483647"},
        {"-99999999999999999999999999999999999999999.0.round", "Integer -2147483648"},
        {"(0.0 / 0.0).floor", "Integer 0"},
        {"0.000000000000000000000000000000000000000000000001", "Float 0.000000"},
        {"-0.25", "Float -0.250000"},
        {"1.5.floor", "Integer 1"},
        {"\"a\" + 1 + true", "String a1true"},
        {"s.size + s.upper_case.size", "Integer 4"},
        {"\"abc\".contains(\"bc\")", "Boolean true"},
        {"x.is_integer", "Boolean true"},
        {"1 < 2", "Boolean true"},
        {"2 > 1", "Boolean true"},
        {"2 >= 2", "Boolean true"},
        {"2 <= 2", "Boolean true"},
        {"3 <= 2", "Boolean false"},
        {"1 = 1.0", "Boolean true"},
        {"\"a\" <> \"a\"", "Boolean false"},
        {"not 1 = 2", "Boolean true"},
        {"true or false and false", "Boolean true"},
        {"(true or false) and false", "Boolean false"},
        {"s < \"abc\"", "Boolean true"},
        // Decided by the left operand without looking at the right one.
        {"1 or undeclared", "Boolean true"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(result(expression), expected) << expression;
}

TEST_F(Expressions, ParseAndEvaluationErrors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"-x", "error: Expected number to negate"},
        {"-(1)", "error: Expected number to negate"},
        {"not not true", "error: Unexpected token \"not\" found"},
        {"x(,)", "error: Unexpected token \",\" found"},
        {"x(1 2)", "error: Expected \")\""},
        {"x.5", "error: Expected identifier"},
        {"(1", "error: Expected \")\""},
        {"", "error: Unexpected token \"\" found"},
        {"return", "error: Unexpected token \"return\" found"},
        {"y + 1", "error: Identifier \"y\" not declared"},
        {"x + \"a\"", "error: Operator not allowed between these types"},
        {"x.nothing", "error: Object does not contain member: nothing"},
        {"x(1)", "error: Object is no function"},
        {"1.5 and true", "error: Operator not allowed in this type"},
        {"true < false", "error: Operator not allowed in this type"},
        {"1 / 0", "error: Division by zero in script"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(result(expression), expected) << expression;
}

TEST_F(Expressions, ASecondComparisonIsLeftToTheEnclosingText)
{
    StringTokenizer tokenizer("1 < 2 < 3");
    const Method::ExpPtr tree = Method::parse_expression(tokenizer, nullptr);
    EXPECT_EQ(describe(tree->evaluate(Method::Frame(*scripts.global))), "Boolean true");
    EXPECT_EQ(tokenizer.next_token().kind, TokenKind::Less);
}

TEST_F(Expressions, RightOperandsFirstAndEqualityEvaluatesTwice)
{
    const std::pair<const char*, const char*> cases[] = {
        {"r(1, \"a\") + r(2, \"b\")", "ba"},
        {"r(1, \"a\") < r(2, \"b\")", "ba"},
        {"r(1, \"a\") >= r(2, \"b\")", "ba"},
        {"r(1, \"a\") > r(2, \"b\")", "ab"},
        {"r(1, \"a\") <= r(2, \"b\")", "ab"},
        // b is not less than a: both are evaluated again, b before a.
        {"r(1, \"a\") = r(2, \"b\")", "abba"},
        {"r(1, \"a\") <> r(1, \"b\")", "abba"},
        // b less than a decides at once.
        {"r(2, \"a\") = r(1, \"b\")", "ab"},
        {"r(0, \"a\") or r(1, \"b\")", "ab"},
        {"r(1, \"a\") or r(1, \"b\")", "a"},
        {"r(0, \"a\") and r(1, \"b\")", "a"},
        // Longer runs keep the order of the nested operators they stand for.
        {"r(1, \"a\") + r(2, \"b\") - r(3, \"c\")", "cba"},
        {"r(2, \"a\") * r(2, \"b\") % r(3, \"c\") / r(1, \"d\")", "dcba"},
        {"r(0, \"a\") or r(0, \"b\") or r(1, \"c\") or r(1, \"d\")", "abc"},
        {"r(1, \"a\") and r(1, \"b\") and r(0, \"c\") and r(1, \"d\")", "abc"},
        // The function first, then the arguments from first to last, then the call.
        {"r(r, \"f\")(r(1, \"a\"), r(\"c\", \"b\"))", "fabc"},
    };
    for (const auto& [expression, expected] : cases) {
        log.clear();
        result(expression);
        EXPECT_EQ(log, expected) << expression;
    }
}

TEST_F(Expressions, LiteralsAreMadeOnceAndBooleansAreShared)
{
    StringTokenizer tokenizer("\"abc\"");
    const Method::ExpPtr literal = Method::parse_expression(tokenizer, nullptr);
    const Method::Frame frame(*scripts.global);
    EXPECT_EQ(literal->evaluate(frame).get(), literal->evaluate(frame).get());
    EXPECT_EQ(evaluate_text("true", *scripts.global).get(), Boolean::shared(true).get());
    EXPECT_EQ(evaluate_text("1 = 2", *scripts.global).get(), Boolean::shared(false).get());
}

TEST_F(Expressions, AnIdentifierPassesTheCurrentValueNotTheVariable)
{
    const ValueHandle value = evaluate_text("x", *scripts.global);
    EXPECT_TRUE(value->is_a(Integer::type_id));
    EXPECT_EQ(value.get(), scripts.global_value("x").get());
}

TEST_F(Expressions, TextsNestedTooDeeplyAreRefusedButFlatRunsOfAnyLengthLoad)
{
    const std::string parentheses = std::string(300, '(') + "1" + std::string(300, ')');
    EXPECT_EQ(result(parentheses), "error: Script nested too deeply");
    EXPECT_EQ(result(std::string(50, '(') + "1" + std::string(50, ')')), "Integer 1");

    // Runs of one operator level are no nesting, however long.
    const auto run = [](const std::string& first, const std::string& link, int count) {
        std::string text = first;
        for (int i = 0; i < count; ++i) text += link;
        return text;
    };
    const std::pair<std::string, std::string> cases[] = {
        {run("1", " + 1", 300), "Integer 301"},
        {run("1", " + 1", 200000), "Integer 200001"},
        {run("1000000", " - 2", 200000), "Integer 600000"},
        {run("\"\"", " + \"x\"", 210), "String " + std::string(210, 'x')},
        {run("\"item\"", " + x", 3), "String item555"},
        {run("1", " * 1", 100000), "Integer 1"},
        {run("1000", " / 2 * 2 % 7", 3), "Integer 6"},
        {run("false", " or false", 100000) + " or true", "Boolean true"},
        {run("true", " and true", 100000) + " and false", "Boolean false"},
        {"(" + run("1", " + 1", 150) + ") * (" + run("2", " - 1", 3) + ")", "Integer -151"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(result(expression), expected) << expression.substr(0, 60);
}

TEST_F(Expressions, MixedIntegerAndFloatSumsRoundOnceFromTheExactValue)
{
    // 2^-50 as a float literal.
    const std::string tiny = "0.00000000000000088817841970012523233890533447265625";
    const std::pair<std::string, const char*> cases[] = {
        {"16777217 + " + tiny, "Float 16777218.000000"},
        {tiny + " + 16777217", "Float 16777218.000000"},
        {"-16777217 - " + tiny, "Float -16777218.000000"},
        {"16777219 - " + tiny, "Float 16777218.000000"},
        {tiny + " - 16777219", "Float -16777218.000000"},
        {"16777217 + 0.0", "Float 16777216.000000"},
        {"16777219 + 0.0", "Float 16777220.000000"},
        {"1 - 0.5", "Float 0.500000"},
        {"2147483647 + 0.5", "Float 2147483648.000000"},
        {"1 + 1.0 / 0.0", "Float inf"},
        {"1 - 1.0 / 0.0", "Float -inf"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(result(expression), expected) << expression;
}

}  // namespace
}  // namespace qrn
