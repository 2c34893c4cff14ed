#include "engine/script/string_value.h"

#include <algorithm>
#include <string_view>

#include "engine/core/exceptions.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "platform/win32/crt.h"

namespace qrn {
namespace {

char lower_byte(char c)
{
    switch (static_cast<unsigned char>(c)) {
    case 0xC5: return static_cast<char>(0xE5);
    case 0xC4: return static_cast<char>(0xE4);
    case 0xD6: return static_cast<char>(0xF6);
    default: return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
    }
}

char upper_byte(char c)
{
    switch (static_cast<unsigned char>(c)) {
    case 0xE5: return static_cast<char>(0xC5);
    case 0xE4: return static_cast<char>(0xC4);
    case 0xF6: return static_cast<char>(0xD6);
    default: return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
    }
}

const std::string& text_of(const ValueHandle& string) { return static_cast<String*>(string.get())->text(); }

}  // namespace

std::string to_lower_case(std::string text)
{
    std::ranges::transform(text, text.begin(), lower_byte);
    return text;
}

std::string to_upper_case(std::string text)
{
    std::ranges::transform(text, text.begin(), upper_byte);
    return text;
}

ValueHandle String::create(std::string text)
{
    static const ValueHandle empty(new String(std::string()));
    if (text.empty()) return empty;
    return ValueHandle(new String(std::move(text)));
}

ValueHandle String::plus(const ValueHandle& other)
{
    if (other->is_a(String::type_id)) return create(text_ + text_of(other));
    if (other->is_a(Integer::type_id))
        return create(text_ + std::to_string(static_cast<NumberValue*>(other.get())->integer_value()));
    if (other->is_a(Float::type_id))
        return create(text_ + win32::format_fixed(static_cast<NumberValue*>(other.get())->float_value()));
    if (other->is_a(Boolean::type_id)) return create(text_ + (other->truth() ? "true" : "false"));
    throw ScriptError(value_errors::kNotAllowedBetween);
}

bool String::less(const ValueHandle& other)
{
    if (!other->is_a(String::type_id)) throw ScriptError(value_errors::kNotAllowedBetween);
    // std::string compares through char_traits<char>, which orders as unsigned bytes.
    return text_ < text_of(other);
}

ValueHandle String::member(const std::string& name, const ValueHandle& self)
{
    if (name == "size") return Integer::create(static_cast<std::int32_t>(text_.size()));
    if (name == "lower_case") return create(to_lower_case(text_));
    if (name == "upper_case") return create(to_upper_case(text_));
    if (name == "contains") return make_handle<StringContains>(text_);
    return Value::member(name, self);
}

ValueHandle String::StringContains::call(ValueList& arguments, const ValueHandle&)
{
    if (arguments.empty() || !arguments.front()->is_a(String::type_id))
        throw ScriptError("Must call find with a string");
    return Boolean::instance(text_.find(text_of(arguments.front())) != std::string::npos);
}

}  // namespace qrn
