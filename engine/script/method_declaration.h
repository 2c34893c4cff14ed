#pragma once

#include <atomic>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/script/compiled_body.h"
#include "engine/script/frame.h"
#include "engine/script/statement.h"
#include "engine/script/tokenizer.h"

namespace qrn {

// Appends an optional identifier and any further ", identifier" to list. A comma
// without an identifier after it fails with "Expected identifier".
void parse_identifier_list(std::vector<std::string>& list, Tokenizer& tokenizer);

// Appends the names of any number of "declare <identifier list>;" items (stray
// ";" skipped) to list. A list not ended by ";" fails with "Expected ";"".
void parse_declare_section(std::vector<std::string>& list, Tokenizer& tokenizer);

// One parsed script method: name(parameters) { declare section, statements }.
// It never changes after parsing and is shared by the method values made from it.
class MethodDeclaration {
public:
    // Reads one method declaration. Throws ScriptParsingError.
    explicit MethodDeclaration(Tokenizer& tokenizer);
    MethodDeclaration(const MethodDeclaration&) = delete;
    MethodDeclaration& operator=(const MethodDeclaration&) = delete;

    // Runs the method in a new frame enclosed by scope (where the method was
    // defined) and answers its result: the returned value, Void after a return
    // without one, the NoReturn value when the body ends without a return.
    // Parameters bind by position; missing arguments read as Void and surplus ones
    // are ignored. A name repeated among parameters and locals fails every call
    // with "Identifier already defined". Faults of the body pass through; too deep
    // a recursion throws "Script recursion too deep".
    ValueHandle call(const ScriptContext& scope, const ValueList& arguments) const
    {
        return run(scope, arguments, false);
    }

    // As call, for a caller that keeps arguments alive and unchanged until the call
    // returns: the frame reads them where they are instead of taking references.
    ValueHandle call_with_lent_arguments(const ScriptContext& scope, const ValueList& arguments) const
    {
        return run(scope, arguments, true);
    }

    // As call_with_lent_arguments, with the arguments as the caller's code computed
    // them (numbers inline, other values lent) and the result into result.
    void call_computed(const ScriptContext& scope, std::span<Method::Computed> arguments,
                       Method::Computed& result) const;

    // As call_computed, for compiled code: count arguments in cells (numbers
    // inline, other values lent), the result into result.
    void call_cells(const ScriptContext& scope, Method::Slot* arguments, std::size_t count, Method::Slot& result) const;

    // Whether bodies run as compiled code (the default) or by walking their
    // statement trees, which the tests use to check one against the other.
    static void run_compiled(bool compiled) noexcept { run_compiled_.store(compiled, std::memory_order_relaxed); }
    static bool runs_compiled() noexcept { return run_compiled_.load(std::memory_order_relaxed); }

    const std::string& name() const noexcept { return name_; }
    std::span<const std::string> parameters() const noexcept
    {
        return std::span(names_.names()).first(parameter_count_);
    }
    // The declared locals in source order, repetitions kept.
    std::span<const std::string> locals() const noexcept { return std::span(names_.names()).subspan(parameter_count_); }

private:
    ValueHandle run(const ScriptContext& scope, const ValueList& arguments, bool lent) const;
    // Runs the body in a frame of slots whose parameters the caller has bound.
    void run_body(const ScriptContext& scope, Method::Slot* slots, Method::Computed& result) const;
    // Runs the compiled body in cells whose parameters bind binds.
    template <class Bind>
    void run_in_cells(const ScriptContext& scope, Bind bind, Method::Slot& result) const;

    std::string name_;
    std::size_t parameter_count_ = 0;
    Method::FrameNames names_;  // the parameters, then the locals
    Method::StatementList body_;
    std::unique_ptr<Method::CompiledBody> compiled_;  // made from body_

    static inline std::atomic<bool> run_compiled_{true};
};

}  // namespace qrn
