#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/script/expression.h"

namespace qrn {
class MethodValue;
}

namespace qrn::Method {

// A literal: its value is made once by the parser and is the same value object
// at every evaluation.
class Const final : public ExpAtom {
public:
    explicit Const(ValueHandle value)
        : ExpAtom(1, Leaf::Constant), value_(std::move(value)), is_number_(value_->shape() != Value::Shape::Other)
    {
        if (is_number_) number_ = Number::of(*value_);
    }

    ValueHandle evaluate(const Frame&) const override { return value_; }
    void compute(const Frame&, Computed& out, Use) const override { read(out); }

    const ValueHandle& value() const noexcept { return value_; }
    bool is_number() const noexcept { return is_number_; }
    Number number() const noexcept { return number_; }

    void read(Computed& out) const noexcept
    {
        if (is_number_) {
            out.set(number_);
        } else {
            out.lend(value_);
        }
    }

private:
    ValueHandle value_;
    Number number_{};
    bool is_number_;
};

// An identifier: the current value of what the name stands for.
class IdValue final : public ExpAtom {
public:
    IdValue(std::string name, const ParseScope* parse_scope) : IdValue(NameRef(std::move(name), parse_scope)) {}

    ValueHandle evaluate(const Frame& frame) const override { return name_.read(frame); }
    void compute(const Frame& frame, Computed& out, Use use) const override
    {
        if (const Slot* slot = name_.lexical_slot(frame)) {
            slot->read(out);
            return;
        }
        if (use == Use::Now) {
            if (const ValueHandle* content = name_.peek(frame)) {
                out.lend(*content);
                return;
            }
        }
        out.take(name_.read(frame));
    }

    const NameRef& name() const noexcept { return name_; }

    // The value of a name the parser resolved to a frame slot (leaf FrameSlot).
    void read_slot(const Frame& frame, Computed& out) const noexcept { name_.lexical_slot(frame)->read(out); }

private:
    explicit IdValue(NameRef name)
        : ExpAtom(1, name.is_lexical() ? Leaf::FrameSlot : Leaf::None), name_(std::move(name))
    {
    }

    NameRef name_;
};

// node's value into out as node.compute gives it, the common leaves read in place.
inline void fetch(const ExpAtom& node, const Frame& frame, Computed& out, ExpAtom::Use use)
{
    switch (node.leaf()) {
        case ExpAtom::Leaf::Constant:
            static_cast<const Const&>(node).read(out);
            return;
        case ExpAtom::Leaf::FrameSlot:
            static_cast<const IdValue&>(node).read_slot(frame, out);
            return;
        case ExpAtom::Leaf::None:
            break;
    }
    node.compute(frame, out, use);
}

// A node with two children, first and second.
class BinaryNode : public ExpAtom {
public:
    const ExpAtom& first() const noexcept { return *first_; }
    const ExpAtom& second() const noexcept { return *second_; }

protected:
    BinaryNode(ExpPtr first, ExpPtr second)
        : ExpAtom(1 + std::max(first->depth(), second->depth())), first_(std::move(first)), second_(std::move(second))
    {
    }

    ExpPtr first_;
    ExpPtr second_;
};

// first op second where both are numbers, computed inline: the common cases of
// Integers straight here, the rest as the number values compute them.
template <Arithmetic op>
inline Number number_arithmetic(Number first, Number second)
{
    if (first.shape == Value::Shape::Integer && second.shape == Value::Shape::Integer) {
        const auto a = static_cast<std::uint32_t>(first.integer);
        const auto b = static_cast<std::uint32_t>(second.integer);
        if constexpr (op == Arithmetic::Plus) return Number::of(static_cast<std::int32_t>(a + b));
        if constexpr (op == Arithmetic::Minus) return Number::of(static_cast<std::int32_t>(a - b));
        if constexpr (op == Arithmetic::Multiply) return Number::of(static_cast<std::int32_t>(a * b));
    }
    return arithmetic(op, first, second);
}

// Applies an arithmetic operator to first (the result goes there) and second:
// inline for two numbers, else the operation of first's value.
template <ValueHandle (Value::*operation)(const ValueHandle&), Arithmetic op>
inline void apply_arithmetic(Computed& first, Computed& second)
{
    Number a;
    Number b;
    if (first.number(a) && second.number(b)) {
        first.set(number_arithmetic<op>(a, b));
        return;
    }
    first.take((first.value().*operation)(second.handle()));
}

// "+", "-", "*", "/", "%": second is evaluated before first, then first's
// operation runs with second.
template <ValueHandle (Value::*operation)(const ValueHandle&), Arithmetic op>
class ArithmeticOp final : public BinaryNode {
public:
    ArithmeticOp(ExpPtr first, ExpPtr second) : BinaryNode(std::move(first), std::move(second)) {}

    ValueHandle evaluate(const Frame& frame) const override
    {
        Computed result;
        compute(frame, result, Use::Later);
        return result.to_handle();
    }

    void compute(const Frame& frame, Computed& out, Use) const override
    {
        Computed second;
        fetch(*second_, frame, second, Use::Later);
        fetch(*first_, frame, out, Use::Now);
        apply_arithmetic<operation, op>(out, second);
    }
};

using PlusOp = ArithmeticOp<&Value::plus, Arithmetic::Plus>;
using MinusOp = ArithmeticOp<&Value::minus, Arithmetic::Minus>;
using MulOp = ArithmeticOp<&Value::multiply, Arithmetic::Multiply>;
using DivOp = ArithmeticOp<&Value::divide, Arithmetic::Divide>;
using ModOp = ArithmeticOp<&Value::modulo, Arithmetic::Modulo>;

// A run of three or more operands joined by "+" and "-", or by "*", "/" and
// "%": a op1 b op2 c ... It gives what the nested binary operators
// (((a op1 b) op2 c) ...) give, evaluating the operands last to first and then
// applying the operators from the left, without recursing once per operator.
class ArithmeticChain final : public ExpAtom {
public:
    using Operation = ValueHandle (Value::*)(const ValueHandle&);
    struct Link {
        Operation operation;
        ExpPtr operand;
        Arithmetic arithmetic = Arithmetic::Plus;  // operation's, for numbers; the chain sets it
    };
    // links holds at least two operators.
    ArithmeticChain(ExpPtr first, std::vector<Link> links);

    ValueHandle evaluate(const Frame& frame) const override;
    void compute(const Frame& frame, Computed& out, Use) const override;

    const ExpAtom& first() const noexcept { return *first_; }
    const std::vector<Link>& links() const noexcept { return links_; }

private:
    ExpPtr first_;
    std::vector<Link> links_;
};

// first less than second; second is evaluated first. "<" and ">" (with the
// operands swapped) and, under a NegOp, ">=" and "<=".
class LessOp final : public BinaryNode {
public:
    LessOp(ExpPtr first, ExpPtr second) : BinaryNode(std::move(first), std::move(second)) {}

    ValueHandle evaluate(const Frame& frame) const override { return Boolean::instance(test(frame)); }
    void compute(const Frame& frame, Computed& out, Use) const override { out.lend(Boolean::shared(test(frame))); }
    bool test(const Frame& frame) const override;
};

// Neither operand less than the other. Second, then first are evaluated; unless
// first is less than second, both are evaluated again, first then second, and
// the second evaluations are compared the other way round. "a = b" is built with
// first b and second a; "<>" is its NegOp.
class EqOp final : public BinaryNode {
public:
    EqOp(ExpPtr first, ExpPtr second) : BinaryNode(std::move(first), std::move(second)) {}

    ValueHandle evaluate(const Frame& frame) const override { return Boolean::instance(test(frame)); }
    void compute(const Frame& frame, Computed& out, Use) const override { out.lend(Boolean::shared(test(frame))); }
    bool test(const Frame& frame) const override;
};

// "or" and "and": the second operand is evaluated only when the first does not
// decide.
class OrOp final : public BinaryNode {
public:
    OrOp(ExpPtr first, ExpPtr second) : BinaryNode(std::move(first), std::move(second)) {}

    ValueHandle evaluate(const Frame& frame) const override { return Boolean::instance(test(frame)); }
    void compute(const Frame& frame, Computed& out, Use) const override { out.lend(Boolean::shared(test(frame))); }
    bool test(const Frame& frame) const override { return first_->test(frame) || second_->test(frame); }
};

class AndOp final : public BinaryNode {
public:
    AndOp(ExpPtr first, ExpPtr second) : BinaryNode(std::move(first), std::move(second)) {}

    ValueHandle evaluate(const Frame& frame) const override { return Boolean::instance(test(frame)); }
    void compute(const Frame& frame, Computed& out, Use) const override { out.lend(Boolean::shared(test(frame))); }
    bool test(const Frame& frame) const override { return first_->test(frame) && second_->test(frame); }
};

// A run of three or more operands joined by "or" (any_true) or by "and":
// tested from the left until one decides, as the nested binary nodes do.
class LogicChain final : public ExpAtom {
public:
    LogicChain(std::vector<ExpPtr> operands, bool any_true);

    ValueHandle evaluate(const Frame& frame) const override { return Boolean::instance(test(frame)); }
    void compute(const Frame& frame, Computed& out, Use) const override { out.lend(Boolean::shared(test(frame))); }
    bool test(const Frame& frame) const override;

    const std::vector<ExpPtr>& operands() const noexcept { return operands_; }
    bool any_true() const noexcept { return any_true_; }

private:
    std::vector<ExpPtr> operands_;
    bool any_true_;
};

// "not", and the negated comparisons.
class NegOp final : public ExpAtom {
public:
    explicit NegOp(ExpPtr operand) : ExpAtom(1 + operand->depth()), operand_(std::move(operand)) {}

    ValueHandle evaluate(const Frame& frame) const override { return Boolean::instance(test(frame)); }
    void compute(const Frame& frame, Computed& out, Use) const override { out.lend(Boolean::shared(test(frame))); }
    bool test(const Frame& frame) const override { return !operand_->test(frame); }

    const ExpAtom& operand() const noexcept { return *operand_; }

private:
    ExpPtr operand_;
};

// A call: the function expression is evaluated first, then the arguments from
// first to last; then the function value is called with them.
class CallOp final : public ExpAtom {
public:
    CallOp(ExpPtr function, std::vector<ExpPtr> arguments);

    ValueHandle evaluate(const Frame& frame) const override;
    void compute(const Frame& frame, Computed& out, Use) const override;

    // The function when it is a bare name, else null.
    const IdValue* function_name() const noexcept { return function_name_; }
    const std::vector<ExpPtr>& arguments() const noexcept { return arguments_; }

private:
    static int deepest(const ExpAtom& function, const std::vector<ExpPtr>& arguments) noexcept;

    // Calls the script method function with the arguments computed in frame.
    void call_method(const MethodValue& function, const Frame& frame, Computed& out) const;

    ExpPtr function_;
    const IdValue* function_name_;  // function_ when it is a bare name
    std::vector<ExpPtr> arguments_;
};

// Where one member access last found its member in a native object's member
// scope: valid while that scope and every scope's names stay as they were (the
// scopes' change count), so an access repeated on objects of one class searches
// no map.
class MemberCache {
public:
    // The member name of object when object is the live guard of a native object
    // whose member scope holds it; null otherwise (the object is then asked).
    const ValueHandle* find(const Value& object, const std::string& name) const;

private:
    mutable const ScriptContext* scope_ = nullptr;
    mutable std::uint64_t epoch_ = 0;
    mutable const ValueHandle* entry_ = nullptr;
};

// Member access with ".": the value of the object's member.
class RefValue final : public ExpAtom {
public:
    RefValue(ExpPtr object, std::string member)
        : ExpAtom(1 + object->depth()), object_(std::move(object)), member_(std::move(member))
    {
    }

    ValueHandle evaluate(const Frame& frame) const override;

private:
    ExpPtr object_;
    std::string member_;
    MemberCache cache_;
};

// The start of an assignment target or expression statement: the value stored
// under the name itself (a variable, not its content).
class LValue final : public ExpAtom {
public:
    LValue(std::string name, const ParseScope* parse_scope) : name_(std::move(name), parse_scope) {}

    ValueHandle evaluate(const Frame& frame) const override { return name_.stored(frame); }
    const NameRef& name() const noexcept { return name_; }

private:
    NameRef name_;
};

// A member of an assignment target chain: the object's member itself (a
// property, not its reading).
class RefLValue final : public ExpAtom {
public:
    RefLValue(ExpPtr object, std::string member)
        : ExpAtom(1 + object->depth()), object_(std::move(object)), member_(std::move(member))
    {
    }

    ValueHandle evaluate(const Frame& frame) const override;

private:
    ExpPtr object_;
    std::string member_;
    MemberCache cache_;
};

}  // namespace qrn::Method
