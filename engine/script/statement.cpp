#include "engine/script/statement.h"

#include <string>

#include "engine/script/statement_nodes.h"
#include "engine/script/recursion_guard.h"
#include "engine/script/string_value.h"

namespace qrn::Method {

const ValueHandle& NoReturn::shared()
{
    static const ValueHandle shared_value(new NoReturn);
    return shared_value;
}

namespace {

// try / catch. A ScriptError from the try body runs the catch body in a frame of
// its own that binds the catch name to a String of the error's text (a value,
// not a variable: it refuses assignment). Other exceptions pass.
class TryExec final : public Exec {
public:
    TryExec(StatementList try_body, FrameNames catch_name, StatementList catch_body)
        : Exec(-1),  // errors of a try statement carry the prefixes of its inner statements only
          try_body_(std::move(try_body)),
          catch_body_(std::move(catch_body)),
          catch_name_(std::move(catch_name))
    {
    }

    bool execute(const Frame& frame, Computed& result) const override
    {
        std::string message;
        try {
            return run_statements(try_body_, frame, result);
        } catch (const ScriptError& error) {
            message = error.what();
        }
        // The catch body runs after the handler, so deep retries pile up no exceptions.
        Slot caught;
        caught.set(String::create(std::move(message)));
        const Frame catch_frame(catch_name_, &caught, &frame, frame.scope());
        return run_statements(catch_body_, catch_frame, result);
    }

private:
    StatementList try_body_;
    StatementList catch_body_;
    FrameNames catch_name_;
};

class ThrowExec final : public Exec {
public:
    ThrowExec(int line, ExpPtr expression) : Exec(line), expression_(std::move(expression)) {}

    bool execute(const Frame& frame, Computed&) const override
    {
        const ValueHandle thrown = expression_->evaluate(frame);
        if (!thrown->is_a(String::type_id)) throw ScriptError("Invalid or Undefined throw");
        throw ScriptError(static_cast<const String&>(*thrown).text());
    }

private:
    ExpPtr expression_;
};

// eval: the string is parsed anew at every run and its statements run in the
// current frame; parsing stops silently at the first token that begins no
// statement.
class EvalExec final : public Exec {
public:
    EvalExec(int line, ExpPtr expression) : Exec(line), expression_(std::move(expression)) {}

    bool execute(const Frame& frame, Computed& result) const override
    {
        const ValueHandle text = expression_->evaluate(frame);
        if (!text->is_a(String::type_id)) throw ScriptError("Can only evaluate strings");
        const ScriptRecursionGuard level;  // eval text may eval itself
        StringTokenizer tokenizer(static_cast<const String&>(*text).text());
        StatementList statements;
        parse_statements(statements, tokenizer, nullptr);
        return run_statements(statements, frame, result);
    }

private:
    ExpPtr expression_;
};

void expect(Tokenizer& tokenizer, TokenKind kind, const char* message)
{
    if (tokenizer.next_token().kind != kind) tokenizer.error(message);
}

// "{" statement list "}"
StatementList parse_block(Tokenizer& tokenizer, const ParseScope* parse_scope)
{
    expect(tokenizer, TokenKind::LeftBrace, "Expected \"{\"");
    StatementList body;
    parse_statements(body, tokenizer, parse_scope);
    expect(tokenizer, TokenKind::RightBrace, "Expected \"}\"");
    return body;
}

std::unique_ptr<Exec> parse_if(int line, Tokenizer& tokenizer, const ParseScope* parse_scope)
{
    auto statement = std::make_unique<IfExec>(line);
    ExpPtr condition = parse_or(tokenizer, parse_scope);
    statement->add(std::move(condition), parse_block(tokenizer, parse_scope));
    for (;;) {
        Token token = tokenizer.next_token();
        if (token.kind != TokenKind::KwElse) {
            tokenizer.put_back_token(std::move(token));
            return statement;
        }
        token = tokenizer.next_token();
        if (token.kind == TokenKind::KwIf) {
            condition = parse_or(tokenizer, parse_scope);
            statement->add(std::move(condition), parse_block(tokenizer, parse_scope));
        } else if (token.kind == TokenKind::LeftBrace) {
            tokenizer.put_back_token(std::move(token));
            statement->add_else(parse_block(tokenizer, parse_scope));
            return statement;
        } else {
            tokenizer.error("Expected \"{\" or \"if\"");
        }
    }
}

std::unique_ptr<Exec> parse_try(Tokenizer& tokenizer, const ParseScope* parse_scope)
{
    StatementList try_body = parse_block(tokenizer, parse_scope);
    expect(tokenizer, TokenKind::KwCatch, "Expected \"catch\"");
    Token name = tokenizer.next_token();
    if (name.kind != TokenKind::Identifier) tokenizer.error("Expected identifier");
    FrameNames catch_name({std::move(name.text)}, true);
    const ParseScope catch_scope = ParseScope::inner(catch_name, parse_scope);
    StatementList catch_body = parse_block(tokenizer, &catch_scope);
    // The catch body found its names by position, so they may move now.
    return std::make_unique<TryExec>(std::move(try_body), std::move(catch_name), std::move(catch_body));
}

}  // namespace

void parse_statements(StatementList& list, Tokenizer& tokenizer, const ParseScope* parse_scope)
{
    const Tokenizer::Nesting nesting(tokenizer);
    for (;;) {
        Token token = tokenizer.next_token();
        const int line = tokenizer.line();
        switch (token.kind) {
            case TokenKind::Semicolon:
                continue;
            case TokenKind::KwReturn: {
                Token after = tokenizer.next_token();
                if (after.kind == TokenKind::Semicolon) {
                    list.push_back(std::make_unique<VoidReturn>(line));
                    continue;
                }
                tokenizer.put_back_token(std::move(after));
                ExpPtr value = parse_expression(tokenizer, parse_scope);
                expect(tokenizer, TokenKind::Semicolon, "Expected \";\"");
                list.push_back(std::make_unique<ValueReturn>(line, std::move(value)));
                continue;
            }
            case TokenKind::KwIf:
                list.push_back(parse_if(line, tokenizer, parse_scope));
                continue;
            case TokenKind::KwWhile: {
                ExpPtr condition = parse_or(tokenizer, parse_scope);
                list.push_back(
                    std::make_unique<WhileExec>(line, std::move(condition), parse_block(tokenizer, parse_scope)));
                continue;
            }
            case TokenKind::KwTry:
                list.push_back(parse_try(tokenizer, parse_scope));
                continue;
            case TokenKind::KwThrow:
            case TokenKind::KwEval: {
                ExpPtr expression = parse_expression(tokenizer, parse_scope);
                expect(tokenizer, TokenKind::Semicolon, "Expected \";\"");
                if (token.kind == TokenKind::KwThrow) {
                    list.push_back(std::make_unique<ThrowExec>(line, std::move(expression)));
                } else {
                    list.push_back(std::make_unique<EvalExec>(line, std::move(expression)));
                }
                continue;
            }
            case TokenKind::Identifier: {
                tokenizer.put_back_token(std::move(token));
                ExpPtr target = parse_lvalue(tokenizer, parse_scope);
                const TokenKind after = tokenizer.next_token().kind;
                if (after == TokenKind::ColonEqual) {
                    ExpPtr value = parse_expression(tokenizer, parse_scope);
                    expect(tokenizer, TokenKind::Semicolon, "Expected \";\"");
                    list.push_back(std::make_unique<Assign>(line, std::move(target), std::move(value)));
                } else if (after == TokenKind::Semicolon) {
                    list.push_back(std::make_unique<LValueEval>(line, std::move(target)));
                } else {
                    tokenizer.error("Expected \";\"");
                }
                continue;
            }
            default:
                tokenizer.put_back_token(std::move(token));
                return;
        }
    }
}

ExpPtr parse_lvalue(Tokenizer& tokenizer, const ParseScope* parse_scope)
{
    Token token = tokenizer.next_token();
    if (token.kind != TokenKind::Identifier) tokenizer.error("Not lvalue: " + token.text);
    ExpPtr chain = std::make_unique<LValue>(std::move(token.text), parse_scope);
    for (;;) {
        token = tokenizer.next_token();
        if (token.kind == TokenKind::Dot) {
            Token member = tokenizer.next_token();
            if (member.kind != TokenKind::Identifier) tokenizer.error("Expected identifier");
            chain = std::make_unique<RefLValue>(std::move(chain), std::move(member.text));
        } else if (token.kind == TokenKind::LeftParen) {
            chain = std::make_unique<CallOp>(std::move(chain), parse_arguments(tokenizer, parse_scope));
        } else {
            tokenizer.put_back_token(std::move(token));
            return chain;
        }
        if (chain->depth() > Tokenizer::kMaxTreeDepth) tokenizer.error("Script nested too deeply");
    }
}

bool run_statements(const StatementList& list, const Frame& frame, Computed& result)
{
    for (const std::unique_ptr<Exec>& statement : list) {
        try {
            if (statement->execute(frame, result)) return true;
        } catch (const ScriptError& error) {
            if (statement->line() < 0) throw;
            throw ScriptError("Error on line " + std::to_string(statement->line()) + ": " + error.what());
        }
    }
    return false;
}

}  // namespace qrn::Method
