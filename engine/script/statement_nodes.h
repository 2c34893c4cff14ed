#pragma once

#include <memory>
#include <vector>

#include "engine/script/expression_nodes.h"
#include "engine/script/statement.h"

namespace qrn::Method {

// The statement kinds that the method compiler translates (see compiled_body.h);
// the others stay private to statement.cpp and run as they are.

// return with a value. A value that is itself the NoReturn value (the result of a
// method that returned nothing) returns nothing: the list goes on.
class ValueReturn final : public Exec {
public:
    ValueReturn(int line, ExpPtr expression) : Exec(line), expression_(std::move(expression)) {}

    bool execute(const Frame& frame, Computed& result) const override
    {
        fetch(*expression_, frame, result, ExpAtom::Use::Later);
        if (result.inline_number() != nullptr) return true;
        if (result.value().is_a(NoReturn::type_id)) return false;
        result.keep();  // the frame's values end with the call
        return true;
    }

    const ExpAtom& expression() const noexcept { return *expression_; }

private:
    ExpPtr expression_;
};

// return without a value: the method gives Void.
class VoidReturn final : public Exec {
public:
    explicit VoidReturn(int line) : Exec(line) {}

    bool execute(const Frame&, Computed& result) const override
    {
        result.lend(Void::shared());  // lives as long as the program
        return true;
    }
};

// target := expression. The target is found first, then the expression is
// evaluated, then the target is asked to take the value: a frame name stores it,
// a variable holds it, a property calls its setter, other values refuse.
class Assign final : public Exec {
public:
    Assign(int line, ExpPtr target, ExpPtr expression)
        : Exec(line),
          target_(std::move(target)),
          name_target_(dynamic_cast<const LValue*>(target_.get())),
          expression_(std::move(expression))
    {
    }

    bool execute(const Frame& frame, Computed&) const override
    {
        if (name_target_ != nullptr) {
            const NameRef::Place place = name_target_->name().find(frame);
            if (place.slot != nullptr && !place.constant) {
                Computed value;
                fetch(*expression_, frame, value, ExpAtom::Use::Later);
                place.slot->set(value);
                return false;
            }
            assign(place.slot != nullptr ? place.slot->get() : *place.entry, frame);
            return false;
        }
        assign(target_->evaluate(frame), frame);
        return false;
    }

    // The target when it is a bare name, else null.
    const LValue* name_target() const noexcept { return name_target_; }
    const ExpAtom& expression() const noexcept { return *expression_; }

private:
    // Our own reference keeps the target alive while the expression runs.
    void assign(ValueHandle target, const Frame& frame) const
    {
        const ValueHandle value = expression_->evaluate(frame);
        target->assign(value, target);
    }

    ExpPtr target_;
    const LValue* name_target_;  // target_ when it is a bare name
    ExpPtr expression_;
};

// An expression statement: a name with member accesses and calls; the value is dropped.
class LValueEval final : public Exec {
public:
    LValueEval(int line, ExpPtr target) : Exec(line), target_(std::move(target)) {}

    bool execute(const Frame& frame, Computed&) const override
    {
        target_->evaluate(frame);
        return false;
    }

    const ExpAtom& target() const noexcept { return *target_; }

private:
    ExpPtr target_;
};

// if / else if / else: the body of the first true condition runs, or the else
// body (the one body beyond the conditions) when there is one.
class IfExec final : public Exec {
public:
    explicit IfExec(int line) : Exec(line) {}

    void add(ExpPtr condition, StatementList body)
    {
        conditions_.push_back(std::move(condition));
        bodies_.push_back(std::move(body));
    }
    void add_else(StatementList body) { bodies_.push_back(std::move(body)); }

    bool execute(const Frame& frame, Computed& result) const override
    {
        for (std::size_t i = 0; i < conditions_.size(); ++i)
            if (conditions_[i]->test(frame)) return run_statements(bodies_[i], frame, result);
        if (bodies_.size() > conditions_.size()) return run_statements(bodies_.back(), frame, result);
        return false;
    }

    // The conditions in order; bodies() has one more entry when there is an else body.
    const std::vector<ExpPtr>& conditions() const noexcept { return conditions_; }
    const std::vector<StatementList>& bodies() const noexcept { return bodies_; }

private:
    std::vector<StatementList> bodies_;
    std::vector<ExpPtr> conditions_;
};

class WhileExec final : public Exec {
public:
    WhileExec(int line, ExpPtr condition, StatementList body)
        : Exec(line), body_(std::move(body)), condition_(std::move(condition))
    {
    }

    bool execute(const Frame& frame, Computed& result) const override
    {
        while (condition_->test(frame))
            if (run_statements(body_, frame, result)) return true;
        return false;
    }

    const ExpAtom& condition() const noexcept { return *condition_; }
    const StatementList& body() const noexcept { return body_; }

private:
    StatementList body_;
    ExpPtr condition_;
};

}  // namespace qrn::Method
