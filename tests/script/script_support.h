#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script/callback_values.h"
#include "engine/script/expression.h"
#include "engine/script/method_declaration.h"
#include "engine/script/method_value.h"
#include "engine/script/script_context.h"
#include "engine/script/variable.h"
#include "tests/foundation/value_support.h"

namespace qrn::testing {

// Text read line by line as the file tokenizers read a file: lines end at line
// feeds, and a last line without one still counts.
class TextFileTokenizer final : public LineTokenizer {
public:
    TextFileTokenizer(std::string name, std::string_view text) : name_(std::move(name))
    {
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            lines_.emplace_back(text.substr(0, end));
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        }
    }

    std::string source_name() const override { return name_; }

protected:
    bool next_line(std::string& line) override
    {
        if (next_ == lines_.size()) return false;
        line = lines_[next_++];
        return true;
    }

private:
    std::string name_;
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

// A native method made from a function.
class NativeFunction final : public CallbackValue::CallProc {
public:
    explicit NativeFunction(std::function<ValueHandle(ValueList&)> function) : function_(std::move(function)) {}
    ValueHandle call(ValueList& arguments) override { return function_(arguments); }

    static ValueHandle create(std::function<ValueHandle(ValueList&)> function)
    {
        return CallbackValue::create(make_handle<NativeFunction>(std::move(function)));
    }

private:
    std::function<ValueHandle(ValueList&)> function_;
};

// describe, knowing the NoReturn value too.
inline std::string describe_result(const ValueHandle& value)
{
    return value->is_a(Method::NoReturn::type_id) ? "NoReturn" : describe(value);
}

// A global scope filled with script methods parsed from a file "test.qsf" and
// with native values, whose methods native code calls by name.
class MethodsFixture {
public:
    using Scope = SmartHandle<ScriptContext>;

    // Method values refer to the scope that holds them: break the cycle as a
    // script's destructor does.
    ~MethodsFixture() { global->clear(); }

    // Parses method declarations up to the end of text and defines each one.
    void load(std::string_view text)
    {
        TextFileTokenizer tokenizer("test.qsf", text);
        for (Token token = tokenizer.next_token(); token.kind != TokenKind::EndOfFile; token = tokenizer.next_token()) {
            tokenizer.put_back_token(std::move(token));
            auto declaration = make_handle<MethodDeclaration>(tokenizer);
            const std::string name = declaration->name();
            global->declare(name, MethodValue::create(declaration, global));
        }
    }

    // Declares a global variable holding value.
    void define(const std::string& name, ValueHandle value)
    {
        global->declare(name, Variable::create(std::move(value)));
    }

    // Declares a native method.
    void define_native(const std::string& name, std::function<ValueHandle(ValueList&)> function)
    {
        global->declare(name, NativeFunction::create(std::move(function)));
    }

    // The value a global variable holds.
    ValueHandle global_value(const std::string& name) const
    {
        const ValueHandle found = global->lookup(name, true);
        return found->value(found);
    }

    // Calls a global method the way native code does.
    ValueHandle call(const std::string& name, ValueList arguments = {}) const
    {
        const ValueHandle method = global->lookup(name, true);
        return method->call(arguments, method);
    }

    // The call's result described, or "error: <text>" for a ScriptError.
    std::string outcome_of(const std::string& name, ValueList arguments = {}) const
    {
        return outcome([&] { return describe_result(call(name, std::move(arguments))); });
    }

    Scope global = make_handle<ScriptContext>(Scope());
};

// The expression text parsed without frame knowledge and evaluated in scope.
inline ValueHandle evaluate_text(const std::string& text, const ScriptContext& scope)
{
    StringTokenizer tokenizer(text);
    const Method::ExpPtr tree = Method::parse_expression(tokenizer, nullptr);
    return tree->evaluate(Method::Frame(scope));
}

}  // namespace qrn::testing
