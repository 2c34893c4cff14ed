#include "engine/script/value.h"

#include <string_view>

#include "engine/core/exceptions.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"

namespace qrn {
namespace {

[[noreturn]] void refuse_operator() { throw ScriptError(value_errors::kNotAllowedInType); }

struct BuiltInMember {
    std::string_view name;
    std::uint32_t type_id;
};

constexpr BuiltInMember kBuiltInMembers[] = {
    {"is_void", Void::type_id},       {"is_string", String::type_id},   {"is_number", NumberValue::type_id},
    {"is_float", Float::type_id},     {"is_integer", Integer::type_id}, {"is_boolean", Boolean::type_id},
};

}  // namespace

ValueHandle Value::plus(const ValueHandle&) { refuse_operator(); }
ValueHandle Value::minus(const ValueHandle&) { refuse_operator(); }
ValueHandle Value::multiply(const ValueHandle&) { refuse_operator(); }
ValueHandle Value::divide(const ValueHandle&) { refuse_operator(); }
ValueHandle Value::modulo(const ValueHandle&) { refuse_operator(); }
bool Value::less(const ValueHandle&) { refuse_operator(); }
bool Value::truth() { refuse_operator(); }

ValueHandle Value::member(const std::string& name, const ValueHandle&)
{
    for (const BuiltInMember& built_in : kBuiltInMembers)
        if (built_in.name == name) return Boolean::instance(is_a(built_in.type_id));
    throw ScriptError(value_errors::kNoSuchMember + name);
}

ValueHandle Value::call(ValueList&, const ValueHandle&) { throw ScriptError(value_errors::kNotAFunction); }

void Value::assign(const ValueHandle&, const ValueHandle&) { throw ScriptError(value_errors::kCannotAssign); }

}  // namespace qrn
