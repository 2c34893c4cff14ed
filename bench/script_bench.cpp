// The script interpreter's hot paths, measured in the Release build.
//
// BM_Fib25: native code calls the script method fib(25), which recurses
//   (242,785 script calls per fib(25)); reported as script calls per second.
// BM_Expression*: one evaluation of the parsed expression a + b * c < d per
//   iteration, reported as evaluations per second; a, b, c and d are Integers
//   held by frame names (a method's parameters), or by global variables, or the
//   expression runs as a statement inside a script while loop of 10^6 passes.
#include <benchmark/benchmark.h>

#include <string_view>

#include "engine/script/expression.h"
#include "engine/script/method_declaration.h"
#include "engine/script/method_value.h"
#include "engine/script/number_values.h"
#include "engine/script/variable.h"

namespace {

using namespace qrn;

// A global scope holding the methods of text.
class Methods {
public:
    explicit Methods(std::string_view text)
    {
        StringTokenizer tokenizer{std::string(text)};
        for (Token token = tokenizer.next_token(); token.kind != TokenKind::EndOfFile; token = tokenizer.next_token()) {
            tokenizer.put_back_token(std::move(token));
            auto declaration = make_handle<MethodDeclaration>(tokenizer);
            global->declare(declaration->name(), MethodValue::create(declaration, global));
        }
    }
    ~Methods() { global->clear(); }

    ValueHandle find(const std::string& name) const { return global->lookup(name, true); }

    SmartHandle<ScriptContext> global = make_handle<ScriptContext>(SmartHandle<ScriptContext>());
};

void BM_Fib25(benchmark::State& state)
{
    const Methods methods("fib(n) { if n < 2 { return n; } return fib(n - 1) + fib(n - 2); }");
    const ValueHandle fib = methods.find("fib");
    ValueList arguments;
    for (auto _ : state) {
        arguments.assign({Integer::create(25)});
        const ValueHandle result = fib->call(arguments, fib);
        benchmark::DoNotOptimize(result.get());
    }
    state.SetItemsProcessed(state.iterations() * 242785);
}
BENCHMARK(BM_Fib25)->Unit(benchmark::kMillisecond);

void BM_ExpressionOnFrameNames(benchmark::State& state)
{
    const Method::FrameNames names({"a", "b", "c", "d"});
    const Method::ParseScope parse_scope = Method::ParseScope::method(names);
    StringTokenizer tokenizer("a + b * c < d");
    const Method::ExpPtr expression = Method::parse_expression(tokenizer, &parse_scope);

    const ScriptContext scope{SmartHandle<ScriptContext>()};
    Method::SlotStorage slots(4);
    for (int i = 0; i < 4; ++i) slots.data()[i].set(Integer::create(i + 2));
    const Method::Frame frame(names, slots.data(), nullptr, scope);
    for (auto _ : state) {
        const ValueHandle result = expression->evaluate(frame);
        benchmark::DoNotOptimize(result.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExpressionOnFrameNames);

void BM_ExpressionOnGlobals(benchmark::State& state)
{
    ScriptContext scope{SmartHandle<ScriptContext>()};
    for (const char* name : {"a", "b", "c", "d"}) scope.declare(name, Variable::create(Integer::create(3)));
    // Parsed as in a method without parameters or locals.
    const Method::FrameNames no_names;
    const Method::ParseScope parse_scope = Method::ParseScope::method(no_names);
    StringTokenizer tokenizer("a + b * c < d");
    const Method::ExpPtr expression = Method::parse_expression(tokenizer, &parse_scope);
    const Method::Frame frame(scope);
    for (auto _ : state) {
        const ValueHandle result = expression->evaluate(frame);
        benchmark::DoNotOptimize(result.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExpressionOnGlobals);

void BM_ExpressionInScriptLoop(benchmark::State& state)
{
    const Methods methods(R"(
        run(a, b, c, d) {
            declare i, r;
            i := 0;
            while i < 1000000 { r := a + b * c < d; i := i + 1; }
        }
    )");
    const ValueHandle run = methods.find("run");
    ValueList arguments;
    for (auto _ : state) {
        arguments.assign({Integer::create(2), Integer::create(3), Integer::create(4), Integer::create(5)});
        const ValueHandle result = run->call(arguments, run);
        benchmark::DoNotOptimize(result.get());
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_ExpressionInScriptLoop)->Unit(benchmark::kMillisecond);

}  // namespace
