#pragma once

#include <memory>

#include "engine/script/frame.h"
#include "engine/script/name_ref.h"
#include "engine/script/tokenizer.h"
#include "engine/script/value.h"

namespace qrn::Method {

// A node of a parsed expression (or of an assignment target). Nodes are made
// once by the parser, own their children, and never change afterwards; one tree
// may be evaluated any number of times, also recursively, by one thread at a time
// (a name remembers where it was last found). Evaluation delegates every
// operator, member access and call to the values themselves.
class ExpAtom {
public:
    virtual ~ExpAtom() = default;
    ExpAtom(const ExpAtom&) = delete;
    ExpAtom& operator=(const ExpAtom&) = delete;

    // The expression's value in frame, as a new reference. Script faults throw
    // ScriptError; whatever native code throws passes through.
    virtual ValueHandle evaluate(const Frame& frame) const = 0;

    // The value as a condition (its truth). Comparisons and logic answer without
    // making a Boolean.
    virtual bool test(const Frame& frame) const;

    // When the enclosing node uses an operand it asks for.
    enum class Use {
        Later,  // after evaluating other operands, which may run any code
        Now,    // before anything else runs
    };

    // The value into out for the enclosing node's use: a number inline, lent by
    // nodes whose value already exists and stays put until that use (a literal,
    // a frame name; for a use Now also a global variable's content), otherwise a
    // new reference. Arithmetic on numbers computes inline.
    virtual void compute(const Frame& frame, Computed& out, Use) const { out.take(evaluate(frame)); }

    // Levels of nodes from this one down to its deepest leaf.
    int depth() const noexcept { return depth_; }

    // Leaves that enclosing nodes read without a virtual call (see fetch).
    enum class Leaf : unsigned char { None, Constant, FrameSlot };
    Leaf leaf() const noexcept { return leaf_; }

protected:
    explicit ExpAtom(int depth = 1, Leaf leaf = Leaf::None) noexcept : depth_(depth), leaf_(leaf) {}

private:
    int depth_;
    Leaf leaf_;
};

using ExpPtr = std::unique_ptr<ExpAtom>;

// Parses an expression (the or-level) from tokenizer. parse_scope describes the
// frames around the code (null for eval text: names are then looked up when the
// code runs). Syntax errors throw ScriptParsingError through tokenizer.error.
ExpPtr parse_expression(Tokenizer& tokenizer, const ParseScope* parse_scope);
inline ExpPtr parse_or(Tokenizer& tokenizer, const ParseScope* parse_scope)
{
    return parse_expression(tokenizer, parse_scope);
}

// Parses a call's arguments after its "(" up to and including the ")".
std::vector<ExpPtr> parse_arguments(Tokenizer& tokenizer, const ParseScope* parse_scope);

// The value of node in frame.
inline ValueHandle evaluate(const ExpAtom& node, const Frame& frame) { return node.evaluate(frame); }

}  // namespace qrn::Method
