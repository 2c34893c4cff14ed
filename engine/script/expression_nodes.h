#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/script/expression.h"

namespace qrn::Method {

// An evaluated operand held for the duration of one operation: lent by the node
// where it can, otherwise owned here.
class Operand {
public:
    using Use = ExpAtom::Use;

    Operand(const ExpAtom& node, const Frame& frame, Use use) : handle_(node.operand(frame, storage_, use)) {}
    Operand(const Operand&) = delete;
    Operand& operator=(const Operand&) = delete;

    const ValueHandle& handle() const noexcept { return handle_; }
    Value& value() const noexcept { return *handle_; }
    Value* operator->() const noexcept { return handle_.get(); }

private:
    std::optional<ValueHandle> storage_;
    const ValueHandle& handle_;
};

// A literal: its value is made once by the parser and is the same value object
// at every evaluation.
class Const final : public ExpAtom {
public:
    explicit Const(ValueHandle value) : value_(std::move(value)) {}

    ValueHandle evaluate(const Frame&) const override { return value_; }
    const ValueHandle& operand(const Frame&, std::optional<ValueHandle>&, Use) const override { return value_; }

private:
    ValueHandle value_;
};

// An identifier: the current value of what the name stands for.
class IdValue final : public ExpAtom {
public:
    IdValue(std::string name, const ParseScope* parse_scope) : name_(std::move(name), parse_scope) {}

    ValueHandle evaluate(const Frame& frame) const override { return name_.read(frame); }
    const ValueHandle& operand(const Frame& frame, std::optional<ValueHandle>& storage, Use use) const override
    {
        if (const Slot* slot = name_.lexical_slot(frame)) return slot->get();
        if (use == Use::Now)
            if (const ValueHandle* content = name_.peek(frame)) return *content;
        return storage.emplace(name_.read(frame));
    }

private:
    NameRef name_;
};

// A node with two children, first and second.
class BinaryNode : public ExpAtom {
protected:
    BinaryNode(ExpPtr first, ExpPtr second)
        : ExpAtom(1 + std::max(first->depth(), second->depth())), first_(std::move(first)), second_(std::move(second))
    {
    }

    ExpPtr first_;
    ExpPtr second_;
};

// "+", "-", "*", "/", "%": second is evaluated before first, then first's
// operation runs with second.
template <ValueHandle (Value::*operation)(const ValueHandle&)>
class ArithmeticOp final : public BinaryNode {
public:
    ArithmeticOp(ExpPtr first, ExpPtr second) : BinaryNode(std::move(first), std::move(second)) {}

    ValueHandle evaluate(const Frame& frame) const override
    {
        const Operand second(*second_, frame, Use::Later);
        const Operand first(*first_, frame, Use::Now);
        return (first.value().*operation)(second.handle());
    }
};

using PlusOp = ArithmeticOp<&Value::plus>;
using MinusOp = ArithmeticOp<&Value::minus>;
using MulOp = ArithmeticOp<&Value::multiply>;
using DivOp = ArithmeticOp<&Value::divide>;
using ModOp = ArithmeticOp<&Value::modulo>;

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
    };
    // links holds at least two operators.
    ArithmeticChain(ExpPtr first, std::vector<Link> links);

    ValueHandle evaluate(const Frame& frame) const override;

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
    bool test(const Frame& frame) const override;
};

// "or" and "and": the second operand is evaluated only when the first does not
// decide.
class OrOp final : public BinaryNode {
public:
    OrOp(ExpPtr first, ExpPtr second) : BinaryNode(std::move(first), std::move(second)) {}

    ValueHandle evaluate(const Frame& frame) const override { return Boolean::instance(test(frame)); }
    bool test(const Frame& frame) const override { return first_->test(frame) || second_->test(frame); }
};

class AndOp final : public BinaryNode {
public:
    AndOp(ExpPtr first, ExpPtr second) : BinaryNode(std::move(first), std::move(second)) {}

    ValueHandle evaluate(const Frame& frame) const override { return Boolean::instance(test(frame)); }
    bool test(const Frame& frame) const override { return first_->test(frame) && second_->test(frame); }
};

// A run of three or more operands joined by "or" (any_true) or by "and":
// tested from the left until one decides, as the nested binary nodes do.
class LogicChain final : public ExpAtom {
public:
    LogicChain(std::vector<ExpPtr> operands, bool any_true);

    ValueHandle evaluate(const Frame& frame) const override { return Boolean::instance(test(frame)); }
    bool test(const Frame& frame) const override;

private:
    std::vector<ExpPtr> operands_;
    bool any_true_;
};

// "not", and the negated comparisons.
class NegOp final : public ExpAtom {
public:
    explicit NegOp(ExpPtr operand) : ExpAtom(1 + operand->depth()), operand_(std::move(operand)) {}

    ValueHandle evaluate(const Frame& frame) const override { return Boolean::instance(test(frame)); }
    bool test(const Frame& frame) const override { return !operand_->test(frame); }

private:
    ExpPtr operand_;
};

// A call: the function expression is evaluated first, then the arguments from
// first to last; then the function value is called with them.
class CallOp final : public ExpAtom {
public:
    CallOp(ExpPtr function, std::vector<ExpPtr> arguments);

    ValueHandle evaluate(const Frame& frame) const override;

private:
    static int deepest(const ExpAtom& function, const std::vector<ExpPtr>& arguments) noexcept;

    ExpPtr function_;
    std::vector<ExpPtr> arguments_;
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
};

}  // namespace qrn::Method
