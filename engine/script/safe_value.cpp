#include "engine/script/safe_value.h"

#include "engine/core/exceptions.h"

namespace qrn {
namespace {

const ValueHandle& checked(const ValueHandle& target)
{
    if (target.get() == nullptr) throw ScriptError(value_errors::kObjectDestroyed);
    return target;
}

}  // namespace

Value& SafeValue::live() const { return *checked(target_); }

ValueHandle SafeValue::call(ValueList& arguments, const ValueHandle& self)
{
    const ValueHandle target = checked(target_);
    return target->call(arguments, self);
}

void SafeValue::assign(const ValueHandle& new_value, const ValueHandle& self)
{
    const ValueHandle target = checked(target_);
    target->assign(new_value, self);
}

ValueHandle SafeValue::value(const ValueHandle& self)
{
    const ValueHandle target = checked(target_);
    return target->value(self);
}

}  // namespace qrn
