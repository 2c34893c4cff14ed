#pragma once

#include <memory>
#include <vector>

#include "engine/script/expression.h"

namespace qrn::Method {

// A statement of a method body. Statements are made once by the parser and never
// change; one list may run any number of times, also recursively.
class Exec {
public:
    explicit Exec(int line) noexcept : line_(line) {}
    virtual ~Exec() = default;
    Exec(const Exec&) = delete;
    Exec& operator=(const Exec&) = delete;

    // Runs the statement in frame. True when a return statement ran inside it,
    // with the returned value in result (a value of its own, never one lent by
    // the frame); false when it completed without one.
    virtual bool execute(const Frame& frame, Computed& result) const = 0;

    // The source line its errors are prefixed with; negative: no prefix.
    int line() const noexcept { return line_; }

private:
    int line_;
};

using StatementList = std::vector<std::unique_ptr<Exec>>;

// Appends the statements read from tokenizer to list; stops at the first token
// that begins no statement and puts it back. parse_scope describes the frames
// around the code (null for eval text). Throws ScriptParsingError.
void parse_statements(StatementList& list, Tokenizer& tokenizer, const ParseScope* parse_scope);

// Reads an assignment target: a name followed by member accesses and calls.
// A first token that is no name fails with "Not lvalue: <token>".
ExpPtr parse_lvalue(Tokenizer& tokenizer, const ParseScope* parse_scope);

// Runs list in frame; the answer and result as for Exec::execute. A ScriptError
// raised by a statement with a line is rethrown as a ScriptError prefixed
// "Error on line <line>: "; other exceptions pass through unchanged.
bool run_statements(const StatementList& list, const Frame& frame, Computed& result);

// The value a method call gives when its body ended without a return statement.
class NoReturn final : public Value {
public:
    static constexpr std::uint32_t type_id = 0x264f4248;

    // A new reference to the one shared instance.
    static ValueHandle instance() { return shared(); }
    // The shared instance itself, for callers that only borrow it.
    static const ValueHandle& shared();

    bool is_a(std::uint32_t id) const override { return id == type_id || Value::is_a(id); }
    ValueHandle value(const ValueHandle& self) override { return self; }

private:
    NoReturn() = default;
};

}  // namespace qrn::Method
