// Recursive descent over the precedence levels, loosest first:
// or, and, not, comparison, sum, product, postfix, atom.
#include <charconv>
#include <cstdint>
#include <limits>

#include "engine/script/expression_nodes.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"

namespace qrn::Method {
namespace {

// Makes a node, refusing trees deeper than the evaluator's stack allows (their
// evaluation and destruction recurse once per level). Runs of one operator level
// are single nodes, so only real nesting (parentheses, calls, comparisons)
// deepens a tree, by a few levels per nesting level at most.
template <class Node, class... Args>
ExpPtr make_node(Tokenizer& tokenizer, Args&&... args)
{
    auto node = std::make_unique<Node>(std::forward<Args>(args)...);
    if (node->depth() > Tokenizer::kMaxTreeDepth) tokenizer.error("Script nested too deeply");
    return node;
}

// One operand, one binary node or one chain node for a run of operators of one level.
ExpPtr arithmetic_run(Tokenizer& tokenizer, ExpPtr first, std::vector<ArithmeticChain::Link> links)
{
    if (links.empty()) return first;
    if (links.size() >= 2) return make_node<ArithmeticChain>(tokenizer, std::move(first), std::move(links));
    ArithmeticChain::Link& link = links.front();
    if (link.operation == &Value::plus) return make_node<PlusOp>(tokenizer, std::move(first), std::move(link.operand));
    if (link.operation == &Value::minus) return make_node<MinusOp>(tokenizer, std::move(first), std::move(link.operand));
    if (link.operation == &Value::multiply) return make_node<MulOp>(tokenizer, std::move(first), std::move(link.operand));
    if (link.operation == &Value::divide) return make_node<DivOp>(tokenizer, std::move(first), std::move(link.operand));
    return make_node<ModOp>(tokenizer, std::move(first), std::move(link.operand));
}

template <class Binary>
ExpPtr logic_run(Tokenizer& tokenizer, std::vector<ExpPtr> operands, bool any_true)
{
    if (operands.size() == 1) return std::move(operands.front());
    if (operands.size() == 2) return make_node<Binary>(tokenizer, std::move(operands[0]), std::move(operands[1]));
    return make_node<LogicChain>(tokenizer, std::move(operands), any_true);
}

// Reads the next token and answers whether it is of kind; any other token is put back.
bool accept(Tokenizer& tokenizer, TokenKind kind)
{
    Token token = tokenizer.next_token();
    if (token.kind == kind) return true;
    tokenizer.put_back_token(std::move(token));
    return false;
}

// Decimal digits as a 32-bit integer, wrapping modulo 2^32 like the original
// conversion; computed unsigned so that no digit string is undefined behaviour.
std::uint32_t integer_literal_bits(const std::string& digits)
{
    std::uint32_t bits = 0;
    for (const char digit : digits) bits = bits * 10u + static_cast<std::uint32_t>(digit - '0');
    return bits;
}

// Digits, a point and optional digits, read as the C "%f" conversion reads them,
// independently of the process locale. Too large gives infinity, too small 0.
float float_literal_value(const std::string& text)
{
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        const bool whole_part_nonzero = text.find_first_not_of('0') < text.find('.');
        return whole_part_nonzero ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    return value;
}

ExpPtr parse_and(Tokenizer& tokenizer, const ParseScope* scope);
ExpPtr parse_not(Tokenizer& tokenizer, const ParseScope* scope);
ExpPtr parse_comparison(Tokenizer& tokenizer, const ParseScope* scope);
ExpPtr parse_sum(Tokenizer& tokenizer, const ParseScope* scope);
ExpPtr parse_product(Tokenizer& tokenizer, const ParseScope* scope);
ExpPtr parse_postfix(Tokenizer& tokenizer, const ParseScope* scope);
ExpPtr parse_atom(Tokenizer& tokenizer, const ParseScope* scope);

ExpPtr parse_and(Tokenizer& tokenizer, const ParseScope* scope)
{
    std::vector<ExpPtr> operands;
    operands.push_back(parse_not(tokenizer, scope));
    while (accept(tokenizer, TokenKind::KwAnd)) operands.push_back(parse_not(tokenizer, scope));
    return logic_run<AndOp>(tokenizer, std::move(operands), false);
}

// At most one "not"; it binds looser than the comparison after it.
ExpPtr parse_not(Tokenizer& tokenizer, const ParseScope* scope)
{
    if (accept(tokenizer, TokenKind::KwNot)) return make_node<NegOp>(tokenizer, parse_comparison(tokenizer, scope));
    return parse_comparison(tokenizer, scope);
}

// At most one comparison; all are built from less:
//   a < b: a less b            a > b: b less a
//   a >= b: not (a less b)     a <= b: not (b less a)
//   a = b: EqOp(b, a)          a <> b: not EqOp(b, a)
ExpPtr parse_comparison(Tokenizer& tokenizer, const ParseScope* scope)
{
    ExpPtr a = parse_sum(tokenizer, scope);
    Token token = tokenizer.next_token();
    switch (token.kind) {
        case TokenKind::Less:
            return make_node<LessOp>(tokenizer, std::move(a), parse_sum(tokenizer, scope));
        case TokenKind::Greater:
            return make_node<LessOp>(tokenizer, parse_sum(tokenizer, scope), std::move(a));
        case TokenKind::GreaterEqual:
            return make_node<NegOp>(tokenizer, make_node<LessOp>(tokenizer, std::move(a), parse_sum(tokenizer, scope)));
        case TokenKind::LessEqual:
            return make_node<NegOp>(tokenizer, make_node<LessOp>(tokenizer, parse_sum(tokenizer, scope), std::move(a)));
        case TokenKind::Equal:
            return make_node<EqOp>(tokenizer, parse_sum(tokenizer, scope), std::move(a));
        case TokenKind::NotEqual:
            return make_node<NegOp>(tokenizer, make_node<EqOp>(tokenizer, parse_sum(tokenizer, scope), std::move(a)));
        default:
            tokenizer.put_back_token(std::move(token));
            return a;
    }
}

ExpPtr parse_sum(Tokenizer& tokenizer, const ParseScope* scope)
{
    ExpPtr first = parse_product(tokenizer, scope);
    std::vector<ArithmeticChain::Link> links;
    for (;;) {
        Token token = tokenizer.next_token();
        if (token.kind == TokenKind::Plus) {
            links.push_back({&Value::plus, parse_product(tokenizer, scope)});
        } else if (token.kind == TokenKind::Minus) {
            links.push_back({&Value::minus, parse_product(tokenizer, scope)});
        } else {
            tokenizer.put_back_token(std::move(token));
            return arithmetic_run(tokenizer, std::move(first), std::move(links));
        }
    }
}

ExpPtr parse_product(Tokenizer& tokenizer, const ParseScope* scope)
{
    ExpPtr first = parse_postfix(tokenizer, scope);
    std::vector<ArithmeticChain::Link> links;
    for (;;) {
        Token token = tokenizer.next_token();
        if (token.kind == TokenKind::Star) {
            links.push_back({&Value::multiply, parse_postfix(tokenizer, scope)});
        } else if (token.kind == TokenKind::Slash) {
            links.push_back({&Value::divide, parse_postfix(tokenizer, scope)});
        } else if (token.kind == TokenKind::Percent) {
            links.push_back({&Value::modulo, parse_postfix(tokenizer, scope)});
        } else {
            tokenizer.put_back_token(std::move(token));
            return arithmetic_run(tokenizer, std::move(first), std::move(links));
        }
    }
}

// Member accesses and calls, in any order, each applying to everything before it.
ExpPtr parse_postfix(Tokenizer& tokenizer, const ParseScope* scope)
{
    ExpPtr tree = parse_atom(tokenizer, scope);
    for (;;) {
        Token token = tokenizer.next_token();
        if (token.kind == TokenKind::Dot) {
            Token member = tokenizer.next_token();
            if (member.kind != TokenKind::Identifier) tokenizer.error("Expected identifier");
            tree = make_node<RefValue>(tokenizer, std::move(tree), std::move(member.text));
        } else if (token.kind == TokenKind::LeftParen) {
            tree = make_node<CallOp>(tokenizer, std::move(tree), parse_arguments(tokenizer, scope));
        } else {
            tokenizer.put_back_token(std::move(token));
            return tree;
        }
    }
}

ExpPtr parse_atom(Tokenizer& tokenizer, const ParseScope* scope)
{
    Token token = tokenizer.next_token();
    switch (token.kind) {
        case TokenKind::LeftParen: {
            ExpPtr inner = parse_expression(tokenizer, scope);
            if (tokenizer.next_token().kind != TokenKind::RightParen) tokenizer.error("Expected \")\"");
            return inner;
        }
        case TokenKind::Minus: {
            // A sign belongs to a number literal only.
            const Token number = tokenizer.next_token();
            if (number.kind == TokenKind::IntegerLiteral)
                return std::make_unique<Const>(
                    Integer::create(static_cast<std::int32_t>(0u - integer_literal_bits(number.text))));
            if (number.kind == TokenKind::FloatLiteral)
                return std::make_unique<Const>(Float::create(-float_literal_value(number.text)));
            tokenizer.error("Expected number to negate");
        }
        case TokenKind::IntegerLiteral:
            return std::make_unique<Const>(
                Integer::create(static_cast<std::int32_t>(integer_literal_bits(token.text))));
        case TokenKind::FloatLiteral:
            return std::make_unique<Const>(Float::create(float_literal_value(token.text)));
        case TokenKind::StringLiteral:
            return std::make_unique<Const>(String::create(std::move(token.text)));
        case TokenKind::BooleanLiteral:
            return std::make_unique<Const>(Boolean::instance(token.text == "true"));
        case TokenKind::Identifier:
            return std::make_unique<IdValue>(std::move(token.text), scope);
        default:
            tokenizer.error("Unexpected token \"" + token.text + "\" found");
    }
}

}  // namespace

ExpPtr parse_expression(Tokenizer& tokenizer, const ParseScope* parse_scope)
{
    const Tokenizer::Nesting nesting(tokenizer);
    std::vector<ExpPtr> operands;
    operands.push_back(parse_and(tokenizer, parse_scope));
    while (accept(tokenizer, TokenKind::KwOr)) operands.push_back(parse_and(tokenizer, parse_scope));
    return logic_run<OrOp>(tokenizer, std::move(operands), true);
}

std::vector<ExpPtr> parse_arguments(Tokenizer& tokenizer, const ParseScope* parse_scope)
{
    std::vector<ExpPtr> arguments;
    if (accept(tokenizer, TokenKind::RightParen)) return arguments;
    do {
        arguments.push_back(parse_expression(tokenizer, parse_scope));
    } while (accept(tokenizer, TokenKind::Comma));
    if (tokenizer.next_token().kind != TokenKind::RightParen) tokenizer.error("Expected \")\"");
    return arguments;
}

}  // namespace qrn::Method
