// The script interpreter's hot paths, measured in the Release build.
//
// BM_Fib25: native code calls the script method fib(25), which recurses
//   (242,785 script calls per fib(25)); reported as script calls per second.
// BM_Expression*: one evaluation of the parsed expression a + b * c < d per
//   iteration, reported as evaluations per second; a, b, c and d are Integers
//   held by frame names (a method's parameters), or by global variables, or the
//   expression runs as a statement inside a script while loop of 10^6 passes.
// BM_NativeToScriptCallback: a loaded Script's loop_cb(dt, t) called 10,000
//   times per iteration from native code, as the menu world calls it each frame
//   (two new Floats per call); its body has 50 statements mixing local and
//   global arithmetic, conditions, Math calls and a bound object's method and
//   property. Reported as callbacks per second.
#include <benchmark/benchmark.h>

#include <string_view>

#include "engine/script/expression.h"
#include "engine/script/method_declaration.h"
#include "engine/script/method_value.h"
#include "engine/script/number_values.h"
#include "engine/script/script.h"
#include "engine/script/script_arguments.h"
#include "engine/script/variable.h"
#include "tests/support/memory_data_store.h"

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

// A bound object like the HUD's: a method taking a number and a property.
class Gauge final : public Scriptable {
public:
    std::string name() const override { return "Gauge"; }
    void bind(const ScopeHandle& scope, MemberList& members) override
    {
        Scriptable::bind(scope, members);
        members.method("set_value", this, &Gauge::set_value);
        members.property("level", this, &Gauge::level);
    }

private:
    ValueHandle set_value(ValueList& arguments)
    {
        if (const NumberValue* number = number_argument(arguments, 0)) value_ = number->float_value();
        return Void::instance();
    }
    ValueHandle level(const ValueHandle& value, const ValueHandle&, bool set)
    {
        if (!set) return Integer::create(level_);
        if (value->is_a(NumberValue::type_id)) level_ = static_cast<const NumberValue*>(value.get())->integer_value();
        return Void::instance();
    }

    float value_ = 0.0f;
    std::int32_t level_ = 0;
};

// Ten statements, five times over: 50 in all.
std::string callback_script()
{
    std::string body;
    for (int block = 0; block < 5; ++block) {
        body += R"(
            a := dt * 2.0;
            b := t + a * 0.5;
            c := a * b - 1.5;
            elapsed := elapsed + dt;
            frames := frames + 1;
            if frames % 60 = 0 { score := score + 1; }
            angle := angle + dt * 90;
            if angle > 360 { angle := angle - 360; } else { v := Math.Vector(a, b, c); }
            Gauge.set_value(c + Math.cos(angle));
            Gauge.level := Gauge.level + 1;)";
    }
    return "import Math, Gauge;\n"
           "declare frames, elapsed, angle, score;\n"
           "init() { frames := 0; elapsed := 0.0; angle := 0.0; score := 0; }\n"
           "loop_cb(dt, t) {\n declare a, b, c, v;" +
           body + "\n}\n";
}

void BM_NativeToScriptCallback(benchmark::State& state)
{
    Gauge gauge;
    Script script;
    script.add_scriptable(&gauge);
    Archive archive = corvane_test::fixed_archive("bench.qsf", callback_script());
    script.load(archive);
    ValueList arguments;
    const ValueHandle init = script.context()->lookup("init", false);
    init->call(arguments, init);
    const ValueHandle loop_cb = script.context()->lookup("loop_cb", false);
    for (auto _ : state) {
        for (int call = 0; call < 10000; ++call) {
            arguments.assign({Float::create(0.016f), Float::create(static_cast<float>(call) * 0.016f)});
            const ValueHandle result = loop_cb->call(arguments, loop_cb);
            benchmark::DoNotOptimize(result.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_NativeToScriptCallback)->Unit(benchmark::kMillisecond);

}  // namespace
