#pragma once

#include "engine/script/constant_values.h"

// What the "Playfield" script object's methods return when they give back nothing.
inline qrn::ValueHandle void_value() { return qrn::Void::instance(); }
