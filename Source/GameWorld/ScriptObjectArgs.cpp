#include "Source/GameWorld/ScriptObjectArgs.h"

#include "engine/core/exceptions.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"
#include "platform/ui/message_box.h"
#include "platform/win32/crt.h"

namespace script_args {

bool is_string(const qrn::ValueHandle& value) { return value->is_a(qrn::String::type_id); }
bool is_integer(const qrn::ValueHandle& value) { return value->is_a(qrn::Integer::type_id); }
bool is_float(const qrn::ValueHandle& value) { return value->is_a(qrn::Float::type_id); }
bool is_number(const qrn::ValueHandle& value) { return value->is_a(qrn::NumberValue::type_id); }
bool is_boolean(const qrn::ValueHandle& value) { return value->is_a(qrn::Boolean::type_id); }

const std::string& string_of(const qrn::ValueHandle& value)
{
    static const std::string empty;
    return is_string(value) ? static_cast<const qrn::String*>(value.get())->text() : empty;
}

float float_of(const qrn::ValueHandle& value) { return static_cast<const qrn::NumberValue*>(value.get())->float_value(); }

int integer_of(const qrn::ValueHandle& value)
{
    return static_cast<const qrn::NumberValue*>(value.get())->integer_value();
}

std::string text_form(const qrn::ValueHandle& value)
{
    if (is_string(value)) return string_of(value);
    if (is_integer(value)) return std::to_string(integer_of(value));
    if (is_float(value)) return win32::format_fixed(float_of(value));
    if (is_boolean(value)) return value->truth() ? "true" : "false";
    return {};
}

void raise(const std::string& text) { throw qrn::ScriptError(text); }

void show_box(const std::string& text, const std::string& caption) { ui::MessageBoxA(nullptr, text, caption, ui::MB_OK); }

}  // namespace script_args
