#pragma once

#include <memory>
#include <optional>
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

    // Runs the statement in frame. The result is the returned value when a return
    // statement ran inside it, and empty when it completed without one.
    virtual std::optional<ValueHandle> execute(const Frame& frame) const = 0;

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

// Runs list in frame; the result as for Exec::execute. A ScriptError raised by a
// statement with a line is rethrown as a ScriptError prefixed
// "Error on line <line>: "; other exceptions pass through unchanged.
std::optional<ValueHandle> run_statements(const StatementList& list, const Frame& frame);

// The value a method call gives when its body ended without a return statement.
class NoReturn final : public Value {
public:
    static constexpr std::uint32_t type_id = 0x264f4248;

    // A new reference to the one shared instance.
    static ValueHandle instance();

    bool is_a(std::uint32_t id) const override { return id == type_id || Value::is_a(id); }
    ValueHandle value(const ValueHandle& self) override { return self; }

private:
    NoReturn() = default;
};

}  // namespace qrn::Method
