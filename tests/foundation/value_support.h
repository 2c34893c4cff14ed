#pragma once

#include <string>

#include "engine/core/exceptions.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"
#include "platform/win32/crt.h"

namespace qrn::testing {

inline ValueHandle integer(std::int32_t value) { return Integer::create(value); }
inline ValueHandle real(float value) { return Float::create(value); }
inline ValueHandle text(std::string value) { return String::create(std::move(value)); }
inline ValueHandle boolean(bool value) { return Boolean::instance(value); }
inline ValueHandle nothing() { return Void::instance(); }

// A value as "<kind> <content>", for comparing results in tables.
inline std::string describe(const ValueHandle& value)
{
    if (value->is_a(Integer::type_id))
        return "Integer " + std::to_string(static_cast<NumberValue*>(value.get())->integer_value());
    if (value->is_a(Float::type_id))
        return "Float " + win32::format_fixed(static_cast<NumberValue*>(value.get())->float_value());
    if (value->is_a(String::type_id)) return "String " + static_cast<String*>(value.get())->text();
    if (value->is_a(Boolean::type_id)) return value->truth() ? "Boolean true" : "Boolean false";
    if (value->is_a(Void::type_id)) return "Void";
    return "other";
}

// The result of an operation, or "error: <text>" when it throws a ScriptError.
template <class Operation>
std::string outcome(Operation operation)
{
    try {
        return operation();
    } catch (const ScriptError& error) {
        return std::string("error: ") + error.what();
    }
}

}  // namespace qrn::testing
