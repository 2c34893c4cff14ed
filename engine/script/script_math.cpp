#include "engine/script/script_math.h"

#include <cmath>
#include <cstdint>

#include "engine/core/exceptions.h"
#include "engine/math/matrix.h"
#include "engine/script/constant_values.h"
#include "engine/script/script_arguments.h"
#include "platform/win32/crt.h"

namespace qrn {
namespace {

using VectorValue = ScriptMath::VectorValue;
using RotationValue = ScriptMath::RotationValue;

// Both kinds are made per script call; larger ones would bypass the recycled blocks.
static_assert(sizeof(VectorValue) <= SmallBlocks::kLargeBlockSize);
static_assert(sizeof(RotationValue) <= SmallBlocks::kLargeBlockSize);

// Degrees to radians as the game computes them: times pi, then times 1/180.
float radians(float degrees) { return degrees * 3.1415927f * 0.0055555557f; }

// The number argument at index, or a ScriptError with message.
float number(const ValueList& arguments, std::size_t index, const char* message)
{
    const NumberValue* value = number_argument(arguments, index);
    if (value == nullptr) throw ScriptError(message);
    return value->float_value();
}

const Vector3& vector_of(const ValueHandle& value) { return static_cast<const VectorValue&>(*value).vector(); }
const GQuat& rotation_of(const ValueHandle& value) { return static_cast<const RotationValue&>(*value).rotation(); }
float float_of(const ValueHandle& value) { return static_cast<const NumberValue&>(*value).float_value(); }

}  // namespace

ScriptMath& ScriptMath::shared()
{
    static ScriptMath math;
    return math;
}

void ScriptMath::bind(const ScopeHandle& scope, MemberList& members)
{
    Scriptable::bind(scope, members);
    members.method("Vector", this, &ScriptMath::vector);
    members.method("Rotation", this, &ScriptMath::rotation);
    members.method("cos", this, &ScriptMath::cos);
    members.method("sin", this, &ScriptMath::sin);
    members.method("acos", this, &ScriptMath::acos);
    members.method("asin", this, &ScriptMath::asin);
    members.method("sqrt", this, &ScriptMath::sqrt);
    members.method("exp", this, &ScriptMath::exp);
    members.method("ln", this, &ScriptMath::ln);
    members.method("random", this, &ScriptMath::random);
    members.method("atol", this, &ScriptMath::atol);
}

// Up to three numbers x, y, z; missing ones are 0 and further ones ignored.
ValueHandle ScriptMath::vector(ValueList& arguments)
{
    float components[3] = {0.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < 3 && i < arguments.size(); ++i) components[i] = number(arguments, i, "Not a number");
    return VectorValue::create({components[0], components[1], components[2]});
}

// yaw, pitch, roll in degrees (about x, y, z in that order), or an axis vector
// and an angle in degrees; any other count gives Void.
ValueHandle ScriptMath::rotation(ValueList& arguments)
{
    if (arguments.size() == 3) {
        const float yaw = number(arguments, 0, "Yaw is not a number");
        const float pitch = number(arguments, 1, "Pitch as not a number");
        const float roll = number(arguments, 2, "Roll is not a number");
        Matrix matrix;
        matrix.set_rotation(radians(yaw), radians(pitch), radians(roll));
        GQuat rotation;
        rotation.from_matrix(matrix);
        return RotationValue::create(rotation);
    }
    if (arguments.size() == 2) {
        const VectorValue* axis = value_argument<VectorValue>(arguments, 0);
        if (axis == nullptr) throw ScriptError("Not a number");
        const float angle = number(arguments, 1, "Not a number");
        return RotationValue::create(GQuat::from_axis_angle(axis->vector(), radians(angle)));
    }
    return Void::instance();
}

ValueHandle ScriptMath::cos(ValueList& arguments)
{
    return Float::create(std::cos(number(arguments, 0, "Math.cos takes one number as parameter")));
}

ValueHandle ScriptMath::sin(ValueList& arguments)
{
    return Float::create(std::sin(number(arguments, 0, "Math.sin takes one number as parameter")));
}

ValueHandle ScriptMath::acos(ValueList& arguments)
{
    return Float::create(std::acos(number(arguments, 0, "Math.acos takes one number as parameter")));
}

ValueHandle ScriptMath::asin(ValueList& arguments)
{
    return Float::create(std::asin(number(arguments, 0, "Math.asin takes one number as parameter")));
}

ValueHandle ScriptMath::sqrt(ValueList& arguments)
{
    return Float::create(std::sqrt(number(arguments, 0, "Math.sqrt takes one number as parameter")));
}

// e^x as 2^(x log2 e); no argument or a non-number gives 1.
ValueHandle ScriptMath::exp(ValueList& arguments)
{
    const NumberValue* x = number_argument(arguments, 0);
    return Float::create(x == nullptr ? 1.0f : std::exp2(x->float_value() * 1.44269504f));
}

// ln x as ln 2 times log2 x; no argument or a non-number gives 1.
ValueHandle ScriptMath::ln(ValueList& arguments)
{
    const NumberValue* x = number_argument(arguments, 0);
    return Float::create(x == nullptr ? 1.0f : 0.693147181f * std::log2(x->float_value()));
}

// An integer from the closed range between the two numbers, in either order,
// drawn with the runtime's 15-bit generator. The span is computed in 64 bits, so
// no pair of integers overflows it or makes it zero.
ValueHandle ScriptMath::random(ValueList& arguments)
{
    constexpr const char* kUsage = "Math.random takes two numbers as parameters";
    const NumberValue* first = number_argument(arguments, 0);
    const NumberValue* second = number_argument(arguments, 1);
    if (arguments.size() != 2 || first == nullptr || second == nullptr) throw ScriptError(kUsage);
    const std::int64_t a = first->integer_value();
    const std::int64_t b = second->integer_value();
    const std::int64_t low = std::min(a, b);
    const std::int64_t span = std::max(a, b) - low + 1;
    return Integer::create(static_cast<std::int32_t>(low + win32::rand() % span));
}

// The text's leading decimal integer, read as C atol reads it, low 32 bits kept.
ValueHandle ScriptMath::atol(ValueList& arguments)
{
    const String* text = string_argument(arguments, 0);
    if (text == nullptr) throw ScriptError("Math.atol takes one string as parameter");
    return Integer::create(win32::atol(text->text()));
}

ValueHandle VectorValue::plus(const ValueHandle& other)
{
    if (!other->is_a(type_id)) throw ScriptError("Only vector may be added to vector");
    return create(vector_ + vector_of(other));
}

ValueHandle VectorValue::minus(const ValueHandle& other)
{
    if (!other->is_a(type_id)) throw ScriptError("Only vector may be subtracted from vector");
    return create(vector_ - vector_of(other));
}

// By a number: scaled. By a rotation: the row vector times the rotation's matrix.
ValueHandle VectorValue::multiply(const ValueHandle& other)
{
    if (other->is_a(NumberValue::type_id)) return create(vector_ * float_of(other));
    if (other->is_a(RotationValue::type_id)) return create(rotation_of(other).to_matrix().transform_point(vector_));
    throw ScriptError("Only numbervalue or rotationmay be multiplied vith vector");
}

ValueHandle VectorValue::divide(const ValueHandle& other)
{
    if (!other->is_a(NumberValue::type_id)) throw ScriptError("Vector can only be devided by numbervalue");
    return create(vector_ * (1.0f / float_of(other)));
}

ValueHandle VectorValue::member(const std::string& name, const ValueHandle& self)
{
    if (name == "x") return Float::create(vector_.x);
    if (name == "y") return Float::create(vector_.y);
    if (name == "z") return Float::create(vector_.z);
    if (name == "length") return Float::create(vector_.length());
    if (name == "normalized") {
        const float length = vector_.length();
        return create(length < 0.0001f ? Vector3() : vector_ * (1.0f / length));
    }
    return Value::member(name, self);
}

ValueHandle RotationValue::multiply(const ValueHandle& other)
{
    if (!other->is_a(type_id)) throw ScriptError("Can only rotate with another rotation");
    return create(rotation_ * rotation_of(other));
}

ValueHandle RotationValue::member(const std::string& name, const ValueHandle& self)
{
    if (name == "x") return VectorValue::create(rotation_.to_matrix().row(0));
    if (name == "y") return VectorValue::create(rotation_.to_matrix().row(1));
    if (name == "z") return VectorValue::create(rotation_.to_matrix().row(2));
    return Value::member(name, self);
}

}  // namespace qrn
