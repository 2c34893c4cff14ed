#include "engine/script/expression_nodes.h"

#include <memory>

#include "engine/script/method_value.h"

namespace qrn::Method {
namespace {

// Argument lists for the calls running on this thread, one per nesting level of
// calls, kept with their capacity so that a call allocates no list.
class ArgumentList {
public:
    ArgumentList() : list_(acquire()) {}
    ~ArgumentList()
    {
        list_.clear();
        --pool().used;
    }
    ArgumentList(const ArgumentList&) = delete;
    ArgumentList& operator=(const ArgumentList&) = delete;

    ValueList& list() noexcept { return list_; }

private:
    struct Pool {
        std::vector<std::unique_ptr<ValueList>> lists;
        std::size_t used = 0;
    };

    static Pool& pool() noexcept
    {
        thread_local Pool pool;
        return pool;
    }

    static ValueList& acquire()
    {
        Pool& lists = pool();
        if (lists.used == lists.lists.size()) lists.lists.push_back(std::make_unique<ValueList>());
        return *lists.lists[lists.used++];
    }

    ValueList& list_;
};

}  // namespace

namespace {

template <class Items, class Depth>
int deepest_of(const Items& items, Depth depth_of) noexcept
{
    int depth = 0;
    for (const auto& item : items) depth = std::max(depth, depth_of(item));
    return depth;
}

}  // namespace

ArithmeticChain::ArithmeticChain(ExpPtr first, std::vector<Link> links)
    : ExpAtom(1 + std::max(first->depth(), deepest_of(links, [](const Link& l) { return l.operand->depth(); }))),
      first_(std::move(first)),
      links_(std::move(links))
{
}

ValueHandle ArithmeticChain::evaluate(const Frame& frame) const
{
    // The right operands, last first, as the nested operators evaluate them.
    ArgumentList later;
    ValueList& right = later.list();
    for (auto link = links_.rbegin(); link != links_.rend(); ++link) right.push_back(link->operand->evaluate(frame));
    std::size_t next = right.size();
    ValueHandle result;
    {
        const Operand first(*first_, frame, Use::Now);
        result = (first.value().*links_.front().operation)(right[--next]);
    }
    for (auto link = links_.begin() + 1; link != links_.end(); ++link)
        result = ((*result).*link->operation)(right[--next]);
    return result;
}

LogicChain::LogicChain(std::vector<ExpPtr> operands, bool any_true)
    : ExpAtom(1 + deepest_of(operands, [](const ExpPtr& e) { return e->depth(); })),
      operands_(std::move(operands)),
      any_true_(any_true)
{
}

bool LogicChain::test(const Frame& frame) const
{
    for (const ExpPtr& operand : operands_)
        if (operand->test(frame) == any_true_) return any_true_;
    return !any_true_;
}

bool LessOp::test(const Frame& frame) const
{
    const Operand second(*second_, frame, Use::Later);
    const Operand first(*first_, frame, Use::Now);
    return first->less(second.handle());
}

bool EqOp::test(const Frame& frame) const
{
    {
        const Operand second(*second_, frame, Use::Later);
        const Operand first(*first_, frame, Use::Now);
        if (first->less(second.handle())) return false;
    }
    const Operand first(*first_, frame, Use::Later);
    const Operand second(*second_, frame, Use::Now);
    return !second->less(first.handle());
}

CallOp::CallOp(ExpPtr function, std::vector<ExpPtr> arguments)
    : ExpAtom(1 + deepest(*function, arguments)), function_(std::move(function)), arguments_(std::move(arguments))
{
}

int CallOp::deepest(const ExpAtom& function, const std::vector<ExpPtr>& arguments) noexcept
{
    int depth = function.depth();
    for (const ExpPtr& argument : arguments) depth = std::max(depth, argument->depth());
    return depth;
}

ValueHandle CallOp::evaluate(const Frame& frame) const
{
    // Our own reference keeps the called value alive for the whole call.
    const ValueHandle function = function_->evaluate(frame);
    ArgumentList arguments;
    for (const ExpPtr& argument : arguments_) arguments.list().push_back(argument->evaluate(frame));
    // Nothing but the callee's frame sees this list: a script method may read it in place.
    if (function->is_a(MethodValue::type_id))
        return static_cast<const MethodValue&>(*function).call_with_lent_arguments(arguments.list());
    return function->call(arguments.list(), function);
}

ValueHandle RefValue::evaluate(const Frame& frame) const
{
    const Operand object(*object_, frame, Use::Now);
    const ValueHandle member = object->member(member_, object.handle());
    return member->value(member);
}

ValueHandle RefLValue::evaluate(const Frame& frame) const
{
    const Operand object(*object_, frame, Use::Now);
    return object->member(member_, object.handle());
}

}  // namespace qrn::Method
