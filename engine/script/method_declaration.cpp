#include "engine/script/method_declaration.h"

#include <algorithm>

#include "engine/script/recursion_guard.h"

namespace qrn {
namespace {

void expect_method_token(Tokenizer& tokenizer, TokenKind kind, const char* message)
{
    if (tokenizer.next_token().kind != kind) tokenizer.error(message);
}

// A number argument is copied in, so the frame reads it without following a
// handle; any other value is shared, or lent when the caller keeps it alive.
void bind_call_argument(Method::Slot& slot, const ValueHandle& argument, bool lent)
{
    if (argument->shape() != Value::Shape::Other) {
        slot.set(Number::of(*argument));
    } else if (lent) {
        slot.lend(argument);
    } else {
        slot.set(argument);
    }
}

}  // namespace

void parse_identifier_list(std::vector<std::string>& list, Tokenizer& tokenizer)
{
    Token token = tokenizer.next_token();
    if (token.kind != TokenKind::Identifier) {
        tokenizer.put_back_token(std::move(token));
        return;
    }
    list.push_back(std::move(token.text));
    for (token = tokenizer.next_token(); token.kind == TokenKind::Comma; token = tokenizer.next_token()) {
        Token name = tokenizer.next_token();
        if (name.kind != TokenKind::Identifier) tokenizer.error("Expected identifier");
        list.push_back(std::move(name.text));
    }
    tokenizer.put_back_token(std::move(token));
}

void parse_declare_section(std::vector<std::string>& list, Tokenizer& tokenizer)
{
    for (Token token = tokenizer.next_token();; token = tokenizer.next_token()) {
        if (token.kind == TokenKind::KwDeclare) {
            parse_identifier_list(list, tokenizer);
            expect_method_token(tokenizer, TokenKind::Semicolon, "Expected \";\"");
        } else if (token.kind != TokenKind::Semicolon) {
            tokenizer.put_back_token(std::move(token));
            return;
        }
    }
}

MethodDeclaration::MethodDeclaration(Tokenizer& tokenizer)
{
    Token name = tokenizer.next_token();
    if (name.kind != TokenKind::Identifier) tokenizer.error("Expectet identifyer");
    name_ = std::move(name.text);
    expect_method_token(tokenizer, TokenKind::LeftParen, "Expected \"(\"");
    std::vector<std::string> names;
    parse_identifier_list(names, tokenizer);
    parameter_count_ = names.size();
    expect_method_token(tokenizer, TokenKind::RightParen, "Expected \")\"");
    expect_method_token(tokenizer, TokenKind::LeftBrace, "Expected \"{\"");
    parse_declare_section(names, tokenizer);
    names_ = Method::FrameNames(std::move(names));
    const Method::ParseScope frame_names = Method::ParseScope::method(names_);
    Method::parse_statements(body_, tokenizer, &frame_names);
    expect_method_token(tokenizer, TokenKind::RightBrace, "Expected \"}\"");
    compiled_ = std::make_unique<Method::CompiledBody>(body_, names_.size());
}

template <class Bind>
QRN_SCRIPT_INLINE inline void MethodDeclaration::run_in_cells(const ScriptContext& scope, Bind bind,
                                                              Method::Slot& result) const
{
    Method::CellStorage cells(compiled_->cell_count());
    bind(cells.data());
    const Method::Frame frame(names_, cells.data(), nullptr, scope);
    compiled_->run(frame, cells.data(), result);
}

void MethodDeclaration::call_cells(const ScriptContext& scope, Method::Slot* arguments, std::size_t count,
                                   Method::Slot& result) const
{
    const ScriptRecursionGuard level;
    if (names_.has_duplicates()) throw ScriptError("Identifier already defined");
    const std::size_t bound = std::min(parameter_count_, count);
    run_in_cells(
        scope,
        [&](Method::Slot* cells) {
            for (std::size_t i = 0; i < bound; ++i) {
                Number number;
                if (arguments[i].number(number)) {
                    cells[i].set(number);
                } else {
                    cells[i].lend(arguments[i].get());
                }
            }
        },
        result);
}

ValueHandle MethodDeclaration::run(const ScriptContext& scope, const ValueList& arguments, bool lent) const
{
    const ScriptRecursionGuard level;
    if (names_.has_duplicates()) throw ScriptError("Identifier already defined");
    const std::size_t bound = std::min(parameter_count_, arguments.size());
    if (runs_compiled()) {
        Method::Slot result;
        run_in_cells(
            scope,
            [&](Method::Slot* cells) {
                for (std::size_t i = 0; i < bound; ++i) bind_call_argument(cells[i], arguments[i], lent);
            },
            result);
        return result.give_handle();
    }
    Method::SlotStorage slots(names_.size());
    for (std::size_t i = 0; i < bound; ++i) bind_call_argument(slots.data()[i], arguments[i], lent);
    Method::Computed result;
    run_body(scope, slots.data(), result);
    return result.to_handle();
}

void MethodDeclaration::call_computed(const ScriptContext& scope, std::span<Method::Computed> arguments,
                                      Method::Computed& result) const
{
    const ScriptRecursionGuard level;
    if (names_.has_duplicates()) throw ScriptError("Identifier already defined");
    const std::size_t bound = std::min(parameter_count_, arguments.size());
    if (runs_compiled()) {
        Method::Slot returned;
        run_in_cells(
            scope,
            [&](Method::Slot* cells) {
                for (std::size_t i = 0; i < bound; ++i) {
                    Number number;
                    if (arguments[i].number(number)) {
                        cells[i].set(number);
                    } else {
                        cells[i].lend(arguments[i].handle());
                    }
                }
            },
            returned);
        returned.give(result);
        return;
    }
    Method::SlotStorage slots(names_.size());
    for (std::size_t i = 0; i < bound; ++i) {
        Number number;
        if (arguments[i].number(number)) {
            slots.data()[i].set(number);
        } else {
            slots.data()[i].lend(arguments[i].handle());
        }
    }
    run_body(scope, slots.data(), result);
}

void MethodDeclaration::run_body(const ScriptContext& scope, Method::Slot* slots, Method::Computed& result) const
{
    const Method::Frame frame(names_, slots, nullptr, scope);
    if (!Method::run_statements(body_, frame, result)) result.lend(Method::NoReturn::shared());
}

}  // namespace qrn
