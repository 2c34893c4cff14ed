#pragma once

#include <cstddef>
#include <string>

#include "engine/script/value.h"

// Argument reading shared by the "GameWorld" and "Playfield" script objects.
// Main thread only.
namespace script_args {

bool is_string(const qrn::ValueHandle& value);
bool is_integer(const qrn::ValueHandle& value);
bool is_float(const qrn::ValueHandle& value);
bool is_number(const qrn::ValueHandle& value);
bool is_boolean(const qrn::ValueHandle& value);

// The text of a String; "" for any other kind.
const std::string& string_of(const qrn::ValueHandle& value);
float float_of(const qrn::ValueHandle& value);    // a number's float value
int integer_of(const qrn::ValueHandle& value);    // a number's integer value

// What the script language makes of a value when it appends it to a text: a
// string's text, an integer in decimal, a float with six decimals, "true" or
// "false"; kinds without a text form give "".
std::string text_form(const qrn::ValueHandle& value);

// Throws qrn::ScriptError with text.
[[noreturn]] void raise(const std::string& text);

// A message box without owner window and one OK button; returns once it is closed.
void show_box(const std::string& text, const std::string& caption);

}  // namespace script_args
