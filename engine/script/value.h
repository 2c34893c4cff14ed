#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/rtti.h"
#include "engine/core/smart_handle.h"

namespace qrn {

class Value;

// Script values are always held through handles.
using ValueHandle = SmartHandle<Value>;

// The arguments of a script call, in argument order.
using ValueList = std::vector<ValueHandle>;

// Everything a script computes with. Values are immutable except the kinds whose
// job is to change (a Variable takes a new value; a guard loses its target).
// Operators, member access, calls and assignment run the operation of the left
// or called value; the defaults here refuse with qrn::ScriptError.
//
// `self` is the handle through which the caller reached this value; kinds that
// forward an operation pass it on unchanged, so a value that answers itself gives
// back the outermost reference. Operands are borrowed for the call's duration.
class Value : public RTTI {
public:
    static constexpr std::uint32_t type_id = 0x19e80968;

    bool is_a(std::uint32_t id) const override { return id == type_id; }

    // Which number kind this is, if any: the interpreter's number paths ask it of
    // every operand, so it is a field rather than a virtual call.
    enum class Shape : unsigned char { Other, Integer, Float };
    Shape shape() const noexcept { return shape_; }

    // "+", "-", "*", "/", "%": a new (or shared) value; the left operand decides
    // which right kinds it accepts.
    virtual ValueHandle plus(const ValueHandle& other);
    virtual ValueHandle minus(const ValueHandle& other);
    virtual ValueHandle multiply(const ValueHandle& other);
    virtual ValueHandle divide(const ValueHandle& other);
    virtual ValueHandle modulo(const ValueHandle& other);

    // The one ordering a kind provides; the other comparisons are built from it.
    virtual bool less(const ValueHandle& other);

    // The value as a condition.
    virtual bool truth();

    // By default the built-in properties is_void, is_string, is_number,
    // is_float, is_integer and is_boolean; anything else throws
    // "Object does not contain member: <name>".
    virtual ValueHandle member(const std::string& name, const ValueHandle& self);

    virtual ValueHandle call(ValueList& arguments, const ValueHandle& self);
    virtual void assign(const ValueHandle& new_value, const ValueHandle& self);

    // The plain value this value stands for when read; most kinds answer self.
    virtual ValueHandle value(const ValueHandle& self) = 0;

protected:
    Value() noexcept = default;
    explicit Value(Shape shape) noexcept : shape_(shape) {}

private:
    Shape shape_ = Shape::Other;
};

// The two number kinds.
class NumberValue : public Value {
public:
    static constexpr std::uint32_t type_id = 0x547656c7;

    bool is_a(std::uint32_t id) const override { return id == type_id || Value::is_a(id); }

    virtual float float_value() const = 0;
    virtual std::int32_t integer_value() const = 0;

protected:
    explicit NumberValue(Shape shape) noexcept : Value(shape) {}
};

// The texts of the value layer's refusals, shared by every kind.
namespace value_errors {
inline constexpr const char* kNotAllowedInType = "Operator not allowed in this type";
inline constexpr const char* kNotAllowedBetween = "Operator not allowed between these types";
inline constexpr const char* kNoSuchMember = "Object does not contain member: ";
inline constexpr const char* kNotAFunction = "Object is no function";
inline constexpr const char* kCannotAssign = "Cant assign this object other values";
inline constexpr const char* kDivisionByZero = "Division by zero in script";
inline constexpr const char* kObjectDestroyed = "Object has been destroyed";
}  // namespace value_errors

}  // namespace qrn
