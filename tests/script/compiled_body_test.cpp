// Method bodies run as compiled code; the statement trees they are compiled from
// still run them too (eval text, and the tests). These tests run the same
// programs both ways and compare every result, error text and side effect byte
// for byte. CORVANE_SCRIPT_TREE_WALKER=1 makes the whole program run its other
// tests by walking the trees (ctest runs it so as well).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/script/compiled_body.h"
#include "script_support.h"

namespace qrn {
namespace {

using namespace qrn::testing;

const bool tree_walker_chosen = [] {
    const char* setting = std::getenv("CORVANE_SCRIPT_TREE_WALKER");
    if (setting != nullptr && std::string(setting) == "1") MethodDeclaration::run_compiled(false);
    return true;
}();

// Chooses how bodies run for one scope of a test.
class RunMode {
public:
    explicit RunMode(bool compiled) : before_(MethodDeclaration::runs_compiled())
    {
        MethodDeclaration::run_compiled(compiled);
    }
    ~RunMode() { MethodDeclaration::run_compiled(before_); }
    RunMode(const RunMode&) = delete;
    RunMode& operator=(const RunMode&) = delete;

private:
    bool before_;
};

struct Call {
    const char* method;
    std::vector<ValueHandle> arguments;
};

// Loads script into a fresh scope with the natives below and makes the calls;
// answers each call's outcome and everything the natives saw, in order.
//   log(x): notes x and gives it back.
//   bump(): adds 1 to the global g and gives its new value.
//   swap(): the global name "target" stands for the method "other" from now on.
std::string transcript(bool compiled, const std::string& script, const std::vector<Call>& calls)
{
    const RunMode mode(compiled);
    MethodsFixture scripts;
    std::string seen;
    scripts.define("g", integer(0));
    scripts.define_native("log", [&seen](ValueList& arguments) {
        seen += "log(" + (arguments.empty() ? std::string("-") : describe_result(arguments[0])) + ") ";
        return arguments.empty() ? Void::instance() : arguments[0];
    });
    scripts.define_native("bump", [&scripts, &seen](ValueList&) {
        const ValueHandle g = scripts.global->lookup("g", true);
        const ValueHandle next =
            integer(static_cast<const NumberValue&>(*scripts.global_value("g")).integer_value() + 1);
        g->assign(next, g);
        seen += "bump ";
        return next;
    });
    scripts.define_native("swap", [&scripts, &seen](ValueList&) {
        scripts.global->identifiers()["target"] = scripts.global->lookup("other", true);
        seen += "swap ";
        return Void::instance();
    });
    scripts.load(script);
    for (const Call& call : calls) {
        seen += std::string(call.method) + ": ";
        const std::string outcome = scripts.outcome_of(call.method, call.arguments);
        seen += "-> " + outcome + "\n";
    }
    return seen + "g = " + describe(scripts.global_value("g"));
}

struct Program {
    const char* name;
    const char* script;
    std::vector<Call> calls;
};

std::vector<Program> programs()
{
    return {
        {"OperandOrder",
         "sum() { return log(1) + log(2) - log(3) * log(4) % log(5) / log(1) + log(6); }\n"
         "compare() { return log(1) < log(2); }\n"
         "greater() { return log(1) > log(2); }\n"
         "at_least() { return log(1) >= log(2); }\n"
         "equal() { return log(1) = log(1); }\n"
         "unequal() { return log(1) <> log(2); }\n"
         "logic() { return log(0) or log(1) and log(false) or log(true); }\n"
         "negation() { return not log(1) < log(2); }\n"
         "arguments() { return log(log(1) + log(2)); }\n"
         "global_read() { return g + bump() * 10 + g; }\n"
         "global_condition() { if g < bump() { return \"less\"; } return \"not\"; }\n",
         {{"sum", {}},
          {"compare", {}},
          {"greater", {}},
          {"at_least", {}},
          {"equal", {}},
          {"unequal", {}},
          {"logic", {}},
          {"negation", {}},
          {"arguments", {}},
          {"global_read", {}},
          {"global_condition", {}}}},
        {"ErrorsAndTheirLines",
         "nested(n) {\n"
         "  while n > 0 {\n"
         "    if n = 2 {\n"
         "      n := n + log(\"x\") * 2;\n"
         "    } else if n < log(1) + \"y\" {\n"
         "      return 1;\n"
         "    }\n"
         "    n := n - 1;\n"
         "  }\n"
         "}\n"
         "missing() { return log(1) + missing_name(log(2)); }\n"
         "not_function(f) { return f(log(1)); }\n"
         "condition(x) {\n if x {\n return 1; } return 0; }\n"
         "divide(a, b) { declare c; c := a / b; return c % b; }\n"
         "to_undeclared() { nowhere := log(1); }\n"
         "wrong_throw() { throw log(2); }\n"
         "caller() {\n  return log(0) + nested(log(3));\n}\n",
         {{"nested", {integer(3)}},
          {"nested", {integer(1)}},
          {"missing", {}},
          {"not_function", {integer(3)}},
          {"not_function", {text("s")}},
          {"condition", {real(1.5f)}},
          {"condition", {text("s")}},
          {"condition", {integer(2)}},
          {"divide", {integer(7), integer(0)}},
          {"divide", {integer(-2147483647 - 1), integer(-1)}},
          {"divide", {integer(7), integer(2)}},
          {"divide", {real(7.0f), integer(2)}},
          {"to_undeclared", {}},
          {"wrong_throw", {}},
          {"caller", {}}}},
        {"ValuesAndRounding",
         "numbers(a, b) { declare r; r := a + b; r := r * b - a; return r / b; }\n"
         "mixed(a, b) { return a + b * 3 - b / 7; }\n"
         "strings(n) { declare s, i; s := \"\"; i := 0;\n"
         "  while i < n { s := s + i + \",\"; i := i + 1; } return s + s.size; }\n"
         "truths(a) { declare t; t := a < 3; if t and not a = 1 { return t; } return a = 1; }\n"
         "members(x) { return log(x.is_integer) and x.is_number; }\n"
         "voids() { declare v; return v; }\n",
         {{"numbers", {integer(2147483647), integer(2)}},
          {"numbers", {real(0.1f), real(0.2f)}},
          {"numbers", {integer(16777217), real(1.0f)}},
          {"mixed", {integer(3), real(0.7f)}},
          {"mixed", {real(-1e30f), integer(2147483647)}},
          {"strings", {integer(5)}},
          {"truths", {integer(2)}},
          {"truths", {integer(1)}},
          {"truths", {integer(9)}},
          {"truths", {real(2.5f)}},
          {"members", {integer(4)}},
          {"members", {real(4.0f)}},
          {"voids", {}}}},
        {"CallsAndReturns",
         "none() { ; }\n"
         "goes_on() { return none(); return log(\"after\"); }\n"
         "empty() { return; }\n"
         "apply(f, x) { return f(x) + f(x + 1); }\n"
         "twice(x) { return x * 2; }\n"
         "passes() { return apply(twice, 5); }\n"
         "statements() { log(1); none(); twice(log(2)); return log(3); }\n"
         "target() { return 1; }\n"
         "other() { return 100; }\n"
         "swapping() { declare i, s; i := 0; s := 0;\n"
         "  while i < 3 { s := s + target(); swap(); i := i + 1; } return s; }\n"
         "recursive(n) { if n < 2 { return n; } return recursive(n - 1) + recursive(n - 2); }\n"
         "many(a, b, c, d, e, f, g2, h, i, j, k, l, m) { declare x, y, z; x := a + m; y := x * 2;\n"
         "  z := y - l; return z + k; }\n",
         {{"goes_on", {}},
          {"empty", {}},
          {"passes", {}},
          {"statements", {}},
          {"swapping", {}},
          {"recursive", {integer(15)}},
          {"many",
           {integer(1), integer(2), integer(3), integer(4), integer(5), integer(6), integer(7), integer(8), integer(9),
            integer(10), integer(11), integer(12), integer(13)}}}},
        {"TreeStatementsInsideCompiledCode",
         "catches(n) { declare i; i := 0;\n"
         "  while i < n {\n"
         "    try { if i = 2 { throw \"two\"; } i := i + log(1); } catch e { log(e); i := i + 10; }\n"
         "  }\n"
         "  return i; }\n"
         "evals() { declare a, b; a := 1; eval \"a := a + 1; b := a * 10;\"; return a + b; }\n"
         "eval_return(x) { eval \"return x + 1;\"; return 0; }\n"
         "eval_error() {\n  eval \"log(1); nothing := 2;\";\n}\n"
         "global_assign() { g := g + log(5); return g; }\n"
         "constant() { try { throw \"x\"; } catch e { e := log(1); } }\n",
         {{"catches", {integer(4)}},
          {"evals", {}},
          {"eval_return", {integer(41)}},
          {"eval_error", {}},
          {"global_assign", {}},
          {"constant", {}}}},
    };
}

TEST(CompiledBodies, GiveWhatWalkingTheTreesGives)
{
    for (const Program& program : programs()) {
        const std::string compiled = transcript(true, program.script, program.calls);
        const std::string walked = transcript(false, program.script, program.calls);
        EXPECT_EQ(compiled, walked) << program.name;
        // Each program's calls did run and report.
        EXPECT_EQ(std::count(compiled.begin(), compiled.end(), '\n'), static_cast<long>(program.calls.size()))
            << program.name;
    }
}

// A few of the transcripts spelled out, so that both ways cannot go wrong alike.
TEST(CompiledBodies, KeepTheOrderTheErrorsAndTheirLines)
{
    const std::string script =
        "f(n) {\n"
        "  while n > 0 {\n"
        "    if n = 2 {\n"
        "      n := n + log(\"x\") * 2;\n"
        "    }\n"
        "    n := n - 1;\n"
        "  }\n"
        "}\n"
        "order() { return log(1) - log(2) * log(3); }\n"
        "equal() { return log(1) = log(2); }\n";
    EXPECT_EQ(transcript(true, script, {{"f", {integer(3)}}, {"order", {}}, {"equal", {}}}),
              "f: log(String x) -> error: Error on line 2: Error on line 3: Error on line 4: Operator not allowed "
              "in this type\n"
              "order: log(Integer 3) log(Integer 2) log(Integer 1) -> Integer -5\n"
              "equal: log(Integer 1) log(Integer 2) log(Integer 2) log(Integer 1) -> Boolean false\n"
              "g = Integer 0");
}

}  // namespace
}  // namespace qrn
