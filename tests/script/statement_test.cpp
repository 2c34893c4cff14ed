#include <gtest/gtest.h>

#include <pthread.h>

#include <stdexcept>

#include "engine/script/recursion_guard.h"
#include "script_support.h"

namespace qrn {
namespace {

using namespace qrn::testing;

std::string load_error(std::string_view text)
{
    try {
        MethodsFixture scripts;
        scripts.load(text);
        return "loaded";
    } catch (const ScriptParsingError& error) {
        return error.what();
    }
}

TEST(Statements, ReturnsAndTheirResults)
{
    MethodsFixture scripts;
    scripts.load(R"(
        value() { return 1 + 1; }
        empty() { return; }
        none() { ;;; }
        nothing_to_return() { return none(); return 3; }
        branch(n) { if n < 0 { return "negative"; } else if n = 0 { return "zero"; } else { return "positive"; } }
        first_true(n) { if n > 1 { return 2; } else if n > 0 { return 1; } return 0; }
        loop(n) { declare sum; sum := 0; while n > 0 { sum := sum + n; n := n - 1; } return sum; }
        early(n) { while true { if n = 3 { return n; } n := n + 1; } }
        never() { while false { throw "ran"; } }
    )");
    EXPECT_EQ(scripts.outcome_of("value"), "Integer 2");
    EXPECT_EQ(scripts.outcome_of("empty"), "Void");
    EXPECT_EQ(scripts.outcome_of("none"), "NoReturn");
    EXPECT_EQ(scripts.outcome_of("nothing_to_return"), "Integer 3");
    EXPECT_EQ(scripts.outcome_of("branch", {integer(-4)}), "String negative");
    EXPECT_EQ(scripts.outcome_of("branch", {integer(0)}), "String zero");
    EXPECT_EQ(scripts.outcome_of("branch", {integer(9)}), "String positive");
    EXPECT_EQ(scripts.outcome_of("first_true", {integer(5)}), "Integer 2");
    EXPECT_EQ(scripts.outcome_of("first_true", {integer(1)}), "Integer 1");
    EXPECT_EQ(scripts.outcome_of("first_true", {integer(0)}), "Integer 0");
    EXPECT_EQ(scripts.outcome_of("loop", {integer(4)}), "Integer 10");
    EXPECT_EQ(scripts.outcome_of("early", {integer(0)}), "Integer 3");
    EXPECT_EQ(scripts.outcome_of("never"), "NoReturn");
}

TEST(Statements, ParseErrorsCarryTheFileAndLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"f(x) {\n x = 1;\n}", "test.qsf: line 2: Expected \";\""},
        {"f() {\n return 1\n}", "test.qsf: line 3: Expected \";\""},
        {"f() { if true { } else { } else { } }", "test.qsf: line 1: Expected \"}\""},
        {"f() { if true { } else return; }", "test.qsf: line 1: Expected \"{\" or \"if\""},
        {"f() { if true return; }", "test.qsf: line 1: Expected \"{\""},
        {"f() { while true { }", "test.qsf: line 1: Expected \"}\""},
        {"f() { try { } }", "test.qsf: line 1: Expected \"catch\""},
        {"f() { try { } catch { } }", "test.qsf: line 1: Expected identifier"},
        {"f() { a.b(1; }", "test.qsf: line 1: Expected \")\""},
        {"f() { a.; }", "test.qsf: line 1: Expected identifier"},
        {"f() { throw 1 }", "test.qsf: line 1: Expected \";\""},
        {"f() { (a); }", "test.qsf: line 1: Expected \"}\""},
        {"f() { declare a; a := 1; declare b; }", "test.qsf: line 1: Expected \"}\""},
        {"f(a,) { }", "test.qsf: line 1: Expected identifier"},
        {"f(a b) { }", "test.qsf: line 1: Expected \")\""},
        {"(a) { }", "test.qsf: line 1: Expectet identifyer"},
        {"f { }", "test.qsf: line 1: Expected \"(\""},
        {"f() return; }", "test.qsf: line 1: Expected \"{\""},
        {"f() { declare a b; }", "test.qsf: line 1: Expected \";\""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(load_error(text), expected) << text;
}

TEST(Statements, DeclareSectionsCollectTheLocalsInOrder)
{
    StringTokenizer tokenizer("f(p, q) { declare a, b; declare c; ; return; }");
    const MethodDeclaration method(tokenizer);
    EXPECT_EQ(method.name(), "f");
    EXPECT_EQ(std::vector<std::string>(method.parameters().begin(), method.parameters().end()),
              (std::vector<std::string>{"p", "q"}));
    EXPECT_EQ(std::vector<std::string>(method.locals().begin(), method.locals().end()),
              (std::vector<std::string>{"a", "b", "c"}));
}

TEST(Statements, ErrorsArePrefixedOncePerEnclosingStatementWithALine)
{
    MethodsFixture scripts;
    scripts.load(
        "boom() {\n"                    // 1
        "  ;\n"                         // 2
        "  throw \"boom\";\n"           // 3
        "}\n"                           // 4
        "nested(n) {\n"                 // 5
        "  if n > 0 {\n"                // 6
        "    while n > 0 {\n"           // 7
        "      n := n - 1;\n"           // 8
        "      n := n + \"x\";\n"       // 9
        "    }\n"                       // 10
        "  }\n"                         // 11
        "}\n"                           // 12
        "calls() {\n"                   // 13
        "  boom();\n"                   // 14
        "}\n"                           // 15
        "bad_throw() { throw 5; }\n"    // 16
        "undeclared() { y := 1; }\n");  // 17
    EXPECT_EQ(scripts.outcome_of("boom"), "error: Error on line 3: boom");
    EXPECT_EQ(scripts.outcome_of("nested", {integer(2)}),
              "error: Error on line 6: Error on line 7: Error on line 9: Operator not allowed between these types");
    EXPECT_EQ(scripts.outcome_of("calls"), "error: Error on line 14: Error on line 3: boom");
    EXPECT_EQ(scripts.outcome_of("bad_throw"), "error: Error on line 16: Invalid or Undefined throw");
    EXPECT_EQ(scripts.outcome_of("undeclared"), "error: Error on line 17: Identifier \"y\" not declared");
}

TEST(Statements, TryCatchBindsTheErrorTextAndLetsNativeFailuresPass)
{
    MethodsFixture scripts;
    scripts.define_native("native_failure", [](ValueList&) -> ValueHandle { throw std::runtime_error("native"); });
    scripts.load(
        "caught() {\n"                                                                                      // 1
        "  try {\n"                                                                                         // 2
        "    ;\n"                                                                                           // 3
        "    throw \"inner\";\n"                                                                            // 4
        "  } catch e {\n"                                                                                   // 5
        "    return e;\n"                                                                                   // 6
        "  }\n"                                                                                             // 7
        "}\n"                                                                                               // 8
        "rethrown() {\n"                                                                                    // 9
        "  try { throw \"first\"; } catch e {\n"                                                            // 10
        "    throw \"again: \" + e;\n"                                                                      // 11
        "  }\n"                                                                                             // 12
        "}\n"                                                                                               // 13
        "native() { try { native_failure(); } catch e { return e; } }\n"                                    // 14
        "constant() { try { throw \"x\"; } catch e { e := 1; } }\n"                                         // 15
        "shadows(e) { declare x; x := 1; try { throw \"t\"; } catch x { e := x; } return e + x; }\n"        // 16
        "nested() { try { try { throw \"a\"; } catch e { throw e + \"b\"; } } catch f { return f; } }\n");  // 17
    EXPECT_EQ(scripts.outcome_of("caught"), "String Error on line 4: inner");
    EXPECT_EQ(scripts.outcome_of("rethrown"), "error: Error on line 11: again: Error on line 10: first");
    EXPECT_THROW(
        {
            try {
                scripts.call("native");
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "native");
                EXPECT_EQ(dynamic_cast<const ScriptError*>(&error), nullptr);
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(scripts.outcome_of("constant"), "error: Error on line 15: Cant assign this object other values");
    EXPECT_EQ(scripts.outcome_of("shadows", {text("<")}), "String Error on line 16: t1");
    EXPECT_EQ(scripts.outcome_of("nested"), "String Error on line 17: Error on line 17: ab");
}

TEST(Statements, EvalRunsStringsInTheCurrentFrame)
{
    MethodsFixture scripts;
    scripts.define("g", integer(0));
    scripts.load(
        "assigns() { declare a, b; a := 0; b := 0; eval \"a := 1; } b := 2;\"; return a * 10 + b; }\n"  // 1
        "returns(x) { eval \"return x + 1;\"; return 0; }\n"                                            // 2
        "not_a_string() { eval 1; }\n"                                                                  // 3
        "syntax() {\n eval \"a := ;\";\n}\n"                                                            // 4-6
        "global() { eval \"g := g + 1; throw \\\"from eval\\\";\"; }\n"                                 // 7
        "in_catch() { try { throw \"t\"; } catch e { eval \"return e;\"; } }\n"                         // 8
        "self_eval() { declare s; s := \"eval s;\"; eval s; }\n");                                      // 9
    EXPECT_EQ(scripts.outcome_of("assigns"), "Integer 10");
    EXPECT_EQ(scripts.outcome_of("returns", {integer(41)}), "Integer 42");
    EXPECT_EQ(scripts.outcome_of("not_a_string"), "error: Error on line 3: Can only evaluate strings");
    EXPECT_EQ(scripts.outcome_of("syntax"), "error: Error on line 5: Unexpected token \";\" found");
    EXPECT_EQ(scripts.outcome_of("global"), "error: Error on line 7: from eval");
    EXPECT_EQ(describe(scripts.global_value("g")), "Integer 1");
    EXPECT_EQ(scripts.outcome_of("in_catch"), "String Error on line 8: t");
    EXPECT_EQ(scripts.outcome_of("self_eval").find("Script recursion too deep") != std::string::npos, true);
}

TEST(CallFrames, ArgumentsBindByPositionAndNamesMustBeDistinct)
{
    MethodsFixture scripts;
    scripts.load(R"(
        pair(a, b) { return b; }
        first(a, b) { return a; }
        count(a, b) { declare c; return c; }
        repeats_parameter(a) { declare a; return 1; }
        repeats_local() { declare a, a; return 1; }
        two_parameters(a, a) { return 1; }
        assigns_parameter(a) { a := a + 1; return a; }
        caller() { declare x; x := 1; return assigns_parameter(x) * 10 + x; }
    )");
    EXPECT_EQ(scripts.outcome_of("pair", {integer(1)}), "Void");
    EXPECT_EQ(scripts.outcome_of("first", {integer(1), integer(2), integer(3)}), "Integer 1");
    EXPECT_EQ(scripts.outcome_of("count", {}), "Void");
    EXPECT_EQ(scripts.outcome_of("repeats_parameter", {integer(1)}), "error: Identifier already defined");
    EXPECT_EQ(scripts.outcome_of("repeats_local"), "error: Identifier already defined");
    EXPECT_EQ(scripts.outcome_of("two_parameters"), "error: Identifier already defined");

    // The frame holds the argument reference itself; assigning replaces it there only.
    const ValueHandle argument = integer(4);
    EXPECT_EQ(scripts.outcome_of("assigns_parameter", {argument}), "Integer 5");
    EXPECT_EQ(describe(argument), "Integer 4");
    EXPECT_EQ(scripts.outcome_of("caller"), "Integer 21");
}

TEST(CallFrames, FrameNamesHideGlobalsWhichStayReachable)
{
    MethodsFixture scripts;
    scripts.define("x", integer(1));
    scripts.define("y", integer(10));
    scripts.load(R"(
        hides(x) { return x + y; }
        sets() { y := y + 1; }
        recurse(n) { if n = 0 { return 0; } return n + recurse(n - 1); }
        ping(n) { if n = 0 { return "done"; } return pong(n - 1); }
        pong(n) { return ping(n); }
    )");
    EXPECT_EQ(scripts.outcome_of("hides", {integer(100)}), "Integer 110");
    scripts.call("sets");
    scripts.call("sets");
    EXPECT_EQ(describe(scripts.global_value("y")), "Integer 12");
    EXPECT_EQ(scripts.outcome_of("recurse", {integer(100)}), "Integer 5050");
    EXPECT_EQ(scripts.outcome_of("ping", {integer(7)}), "String done");

    // Native code may change what a global name stands for between calls.
    scripts.global->identifiers()["y"] = Variable::create(integer(-100));
    EXPECT_EQ(scripts.outcome_of("hides", {integer(100)}), "Integer 0");
}

TEST(CallFrames, ANumberSharedBetweenFramesStaysItsOwnValueInEach)
{
    MethodsFixture scripts;
    std::vector<ValueHandle> kept;
    scripts.define_native("keep", [&](ValueList& arguments) {
        kept.push_back(arguments.at(0));
        return Void::instance();
    });
    scripts.load(R"(
        bump(n) { n := n + 1; return n; }
        passes() { declare x, y; x := 7; y := bump(x); return x * 100 + y; }
        hands_out() { declare x; x := 3; keep(x); x := x + 1; keep(x); x := 2.5; keep(x); return x; }
        returns_parameter(n) { return n; }
        round_trip() { declare x; x := 41; x := returns_parameter(x) + 1; return returns_parameter(x); }
        deep(n, acc) { if n = 0 { return acc; } return deep(n - 1, acc + n); }
    )");
    // The callee's assignment changes its own slot only.
    EXPECT_EQ(scripts.outcome_of("passes"), "Integer 708");
    // Values native code took from a frame keep what they read, whatever the frame holds later.
    EXPECT_EQ(scripts.outcome_of("hands_out"), "Float 2.500000");
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(describe(kept[0]), "Integer 3");
    EXPECT_EQ(describe(kept[1]), "Integer 4");
    EXPECT_EQ(describe(kept[2]), "Float 2.500000");
    EXPECT_EQ(scripts.outcome_of("round_trip"), "Integer 42");
    EXPECT_EQ(scripts.outcome_of("deep", {integer(100), integer(0)}), "Integer 5050");
}

TEST(CallFrames, AMethodRemovedFromItsScopeWhileItRunsFinishesItsCall)
{
    const std::pair<bool, const char*> cases[] = {
        {true, "error: Error on line 3: Identifier \"victim\" not declared"},
        {false, "error: Error on line 3: Object is no function"},
    };
    for (const auto& [erase, second_call] : cases) {
        MethodsFixture scripts;
        scripts.define_native("remove_me", [&scripts, erase = erase](ValueList&) {
            if (erase) {
                scripts.global->identifiers().erase("victim");
            } else {
                scripts.global->identifiers()["victim"] = Variable::create(integer(5));
            }
            return Void::instance();
        });
        scripts.load(R"(
            victim(n) { declare a; remove_me(); a := n + 1; return a * victim_twice(n); }
            caller() { return victim(3); }
            victim_twice(n) { return n + n; }
        )");
        EXPECT_EQ(scripts.outcome_of("caller"), "Integer 24") << erase;
        EXPECT_EQ(scripts.outcome_of("caller"), second_call) << erase;
    }
}

TEST(CallFrames, NumbersInFramesFailAsNumberValuesDo)
{
    MethodsFixture scripts;
    scripts.load(R"(
        add(a, b) { return a + b; }
        divide(a, b) { return a / b; }
        remainder(a, b) { return a % b; }
        less(a, b) { return a < b; }
        condition(a) { if a { return "yes"; } return "no"; }
        chain(a, b, c) { return a - b * c % 5; }
    )");
    const std::pair<std::string, std::string> cases[] = {
        {scripts.outcome_of("add", {integer(2147483647), integer(1)}), "Integer -2147483648"},
        {scripts.outcome_of("add", {integer(16777217), real(0.0f)}), "Float 16777216.000000"},
        {scripts.outcome_of("add", {integer(1), text("x")}),
         "error: Error on line 2: Operator not allowed between these types"},
        {scripts.outcome_of("add", {text("x"), integer(1)}), "String x1"},
        {scripts.outcome_of("divide", {integer(7), integer(0)}), "error: Error on line 3: Division by zero in script"},
        {scripts.outcome_of("divide", {integer(-2147483647 - 1), integer(-1)}), "Integer -2147483648"},
        {scripts.outcome_of("divide", {real(1.0f), integer(0)}), "Float inf"},
        {scripts.outcome_of("remainder", {integer(-7), integer(3)}), "Integer -1"},
        {scripts.outcome_of("remainder", {integer(7), real(2.0f)}),
         "error: Error on line 4: Operator not allowed between these types"},
        {scripts.outcome_of("remainder", {real(7.0f), integer(2)}),
         "error: Error on line 4: Operator not allowed in this type"},
        {scripts.outcome_of("less", {integer(16777217), real(16777216.0f)}), "Boolean false"},
        {scripts.outcome_of("less", {real(16777216.0f), integer(16777217)}), "Boolean true"},
        {scripts.outcome_of("condition", {integer(0)}), "String no"},
        {scripts.outcome_of("condition", {real(1.0f)}), "error: Error on line 6: Operator not allowed in this type"},
        {scripts.outcome_of("chain", {integer(10), integer(3), integer(4)}), "Integer 8"},
        {scripts.outcome_of("chain", {real(10.0f), integer(3), integer(4)}), "Float 8.000000"},
    };
    for (const auto& [outcome, expected] : cases) EXPECT_EQ(outcome, expected);
}

TEST(CallFrames, RunawayRecursionFailsWithAScriptError)
{
    MethodsFixture scripts;
    scripts.load(R"(
        forever(n) { return forever(n + 1); }
        deep(n) { if n = 0 { return 0; } return 1 + deep(n - 1); }
        catches(n) { try { return catches(n + 1); } catch e { return n; } }
    )");
    const std::string failure = scripts.outcome_of("forever", {integer(0)});
    EXPECT_NE(failure.find("Script recursion too deep"), std::string::npos);
    EXPECT_EQ(failure.rfind("error: Error on line 2: ", 0), 0u);
    EXPECT_EQ(ScriptRecursionGuard::depth(), 0);
    // Sensible depths still work after the failure.
    EXPECT_EQ(scripts.outcome_of("deep", {integer(1000)}), "Integer 1000");
    // A script that catches the failure gets the depth at which it happened.
    const ValueHandle reached = scripts.call("catches", {integer(0)});
    EXPECT_GT(static_cast<const NumberValue&>(*reached).integer_value(), 100);
}

// On a thread whose stack is too small for the depth limit the stack runs short first.
TEST(CallFrames, RunawayRecursionOnASmallStackFailsBeforeTheStackEnds)
{
    struct Run {
        MethodsFixture scripts;
        std::string failure;
        std::string caught_at;
    } run;
    run.scripts.load(R"(
        forever(n) { return forever(n + 1); }
        catches(n) { try { return catches(n + 1); } catch e { return n; } }
    )");
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 2 * 1024 * 1024);
    pthread_t thread;
    const auto body = [](void* argument) -> void* {
        auto* run = static_cast<Run*>(argument);
        run->failure = run->scripts.outcome_of("forever", {integer(0)});
        run->caught_at = run->scripts.outcome_of("catches", {integer(0)});
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, body, &run), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_NE(run.failure.find("Script recursion too deep"), std::string::npos);
    ASSERT_EQ(run.caught_at.rfind("Integer ", 0), 0u);
    EXPECT_LT(std::stoi(run.caught_at.substr(8)), ScriptRecursionGuard::kMaxDepth - 1);
}

}  // namespace
}  // namespace qrn
