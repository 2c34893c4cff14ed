#include "engine/script/expression_nodes.h"

#include <memory>
#include <span>

#include "engine/script/method_value.h"
#include "engine/script/scriptable.h"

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
    for (Link& link : links_) {
        if (link.operation == &Value::plus) link.arithmetic = Arithmetic::Plus;
        if (link.operation == &Value::minus) link.arithmetic = Arithmetic::Minus;
        if (link.operation == &Value::multiply) link.arithmetic = Arithmetic::Multiply;
        if (link.operation == &Value::divide) link.arithmetic = Arithmetic::Divide;
        if (link.operation == &Value::modulo) link.arithmetic = Arithmetic::Modulo;
    }
}

namespace {

// Computed values for a node's operands: on the stack for the common short list.
class ComputedList {
public:
    explicit ComputedList(std::size_t count)
    {
        if (count > kInline) heap_ = std::make_unique<Computed[]>(count);
    }
    ComputedList(const ComputedList&) = delete;
    ComputedList& operator=(const ComputedList&) = delete;

    Computed* data() noexcept { return heap_ ? heap_.get() : inline_; }

private:
    static constexpr std::size_t kInline = 6;
    Computed inline_[kInline];
    std::unique_ptr<Computed[]> heap_;
};

}  // namespace

ValueHandle ArithmeticChain::evaluate(const Frame& frame) const
{
    Computed result;
    compute(frame, result, Use::Later);
    return result.to_handle();
}

void ArithmeticChain::compute(const Frame& frame, Computed& out, Use) const
{
    // The right operands, last first, as the nested operators evaluate them.
    ComputedList list(links_.size());
    Computed* right = list.data();
    for (std::size_t i = links_.size(); i-- > 0;) fetch(*links_[i].operand, frame, right[i], Use::Later);
    fetch(*first_, frame, out, Use::Now);
    for (std::size_t i = 0; i < links_.size(); ++i) {
        Number a;
        Number b;
        if (out.number(a) && right[i].number(b)) {
            out.set(arithmetic(links_[i].arithmetic, a, b));
        } else {
            out.take(((out.value()).*links_[i].operation)(right[i].handle()));
        }
    }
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

namespace {

// first less than second, computed in that order by the caller.
bool computed_less(Computed& first, Computed& second)
{
    Number a;
    Number b;
    if (first.number(a) && second.number(b)) return number_less(a, b);
    return first.value().less(second.handle());
}

}  // namespace

bool ExpAtom::test(const Frame& frame) const
{
    Computed value;
    compute(frame, value, Use::Now);
    if (const Number* number = value.inline_number())
        if (number->shape == Value::Shape::Integer) return number->integer != 0;
    return value.value().truth();
}

bool LessOp::test(const Frame& frame) const
{
    Computed second;
    fetch(*second_, frame, second, Use::Later);
    Computed first;
    fetch(*first_, frame, first, Use::Now);
    return computed_less(first, second);
}

bool EqOp::test(const Frame& frame) const
{
    {
        Computed second;
        fetch(*second_, frame, second, Use::Later);
        Computed first;
        fetch(*first_, frame, first, Use::Now);
        if (computed_less(first, second)) return false;
    }
    Computed first;
    fetch(*first_, frame, first, Use::Later);
    Computed second;
    fetch(*second_, frame, second, Use::Now);
    return !computed_less(second, first);
}

CallOp::CallOp(ExpPtr function, std::vector<ExpPtr> arguments)
    : ExpAtom(1 + deepest(*function, arguments)),
      function_(std::move(function)),
      function_name_(dynamic_cast<const IdValue*>(function_.get())),
      arguments_(std::move(arguments))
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
    Computed result;
    compute(frame, result, Use::Later);
    return result.to_handle();
}

void CallOp::call_method(const MethodValue& function, const Frame& frame, Computed& out) const
{
    // Nothing but the callee's frame sees these: a script method reads them in place.
    ComputedList list(arguments_.size());
    Computed* arguments = list.data();
    for (std::size_t i = 0; i < arguments_.size(); ++i) fetch(*arguments_[i], frame, arguments[i], Use::Later);
    function.call_computed(std::span(arguments, arguments_.size()), out);
}

void CallOp::compute(const Frame& frame, Computed& out, Use) const
{
    if (function_name_ != nullptr) {
        // A method named by a frame name or a scope's entry is borrowed: no script
        // code replaces it during the call, and a pin keeps a scope's entry alive
        // should native code change the scope meanwhile.
        bool in_scope = false;
        if (const ValueHandle* fixed = function_name_->name().peek_fixed(frame, in_scope)) {
            if ((*fixed)->is_a(MethodValue::type_id)) {
                const ScopePin pin(in_scope ? fixed : nullptr);
                call_method(static_cast<const MethodValue&>(**fixed), frame, out);
                return;
            }
        }
    }
    // Our own reference keeps the called value alive for the whole call.
    const ValueHandle function = function_->evaluate(frame);
    if (function->is_a(MethodValue::type_id)) {
        call_method(static_cast<const MethodValue&>(*function), frame, out);
        return;
    }
    ArgumentList arguments;
    for (const ExpPtr& argument : arguments_) arguments.list().push_back(argument->evaluate(frame));
    out.take(function->call(arguments.list(), function));
}

const ValueHandle* MemberCache::find(const Value& object, const std::string& name) const
{
    if (!object.is_a(SafeValue::type_id)) return nullptr;
    const Value* target = static_cast<const SafeValue&>(object).target();
    if (target == nullptr || !target->is_a(ScriptableValue::type_id)) return nullptr;
    const ScriptContext* scope = static_cast<const ScriptableValue&>(*target).member_scope().get();
    const std::uint64_t epoch = ScriptContext::epoch();
    if (scope == scope_ && epoch == epoch_) return entry_;
    const ValueHandle* entry = scope->resolve_own(name);
    if (entry == nullptr) return nullptr;  // a built-in member, or the object's error
    scope_ = scope;
    epoch_ = epoch;
    entry_ = entry;
    return entry;
}

namespace {

// The member of object as the object itself answers it (found through cache when it can be).
ValueHandle member_of(Computed& object, const std::string& name, const MemberCache& cache)
{
    Value& value = object.value();
    if (const ValueHandle* entry = cache.find(value, name)) return *entry;
    return value.member(name, object.handle());
}

}  // namespace

ValueHandle RefValue::evaluate(const Frame& frame) const
{
    Computed object;
    fetch(*object_, frame, object, Use::Now);
    const ValueHandle member = member_of(object, member_, cache_);
    return member->value(member);
}

ValueHandle RefLValue::evaluate(const Frame& frame) const
{
    Computed object;
    fetch(*object_, frame, object, Use::Now);
    return member_of(object, member_, cache_);
}

}  // namespace qrn::Method
