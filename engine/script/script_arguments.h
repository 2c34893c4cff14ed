#pragma once

#include <cstddef>

#include "engine/script/number_values.h"
#include "engine/script/scriptable.h"
#include "engine/script/string_value.h"

namespace qrn {

// Reading the arguments of a native method. Each answers null when the argument
// at index is missing or of another kind; the method decides what that means.

// A number (an Integer or a Float).
inline const NumberValue* number_argument(const ValueList& arguments, std::size_t index)
{
    if (index >= arguments.size() || !arguments[index]->is_a(NumberValue::type_id)) return nullptr;
    return static_cast<const NumberValue*>(arguments[index].get());
}

inline const String* string_argument(const ValueList& arguments, std::size_t index)
{
    if (index >= arguments.size() || !arguments[index]->is_a(String::type_id)) return nullptr;
    return static_cast<const String*>(arguments[index].get());
}

// A value of kind T (a value class with a type_id), such as a Math vector.
template <class T>
const T* value_argument(const ValueList& arguments, std::size_t index)
{
    if (index >= arguments.size() || !arguments[index]->is_a(T::type_id)) return nullptr;
    return static_cast<const T*>(arguments[index].get());
}

// The live native object of class T that the argument stands for.
template <class T>
T* object_argument(const ValueList& arguments, std::size_t index)
{
    return index < arguments.size() ? dynamic_cast<T*>(scriptable_of(arguments[index])) : nullptr;
}

}  // namespace qrn
