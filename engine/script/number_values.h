#pragma once

#include "engine/core/small_blocks.h"
#include "engine/script/value.h"

namespace qrn {

// A number held without a value object: in a frame slot or mid-expression, so
// that arithmetic on numbers makes no objects and takes no handles.
struct Number {
    Value::Shape shape;  // Integer or Float
    union {
        std::int32_t integer;
        float real;
    };

    static Number of(std::int32_t value) noexcept
    {
        Number number{Value::Shape::Integer, {}};
        number.integer = value;
        return number;
    }
    static Number of(float value) noexcept
    {
        Number number{Value::Shape::Float, {}};
        number.real = value;
        return number;
    }
    // The number a value of shape Integer or Float holds.
    static Number of(const Value& number) noexcept;

    // A new Integer or Float under a new handle.
    ValueHandle make() const;
};

// The arithmetic operators of numbers.
enum class Arithmetic : unsigned char { Plus, Minus, Multiply, Divide, Modulo };

// left op right exactly as the Integer and Float values compute it, with the
// same ScriptErrors (division by zero, a refused pair, a refused operator).
Number arithmetic(Arithmetic op, Number left, Number right);

// left less than right, as Integer::less and Float::less answer it.
inline bool number_less(Number left, Number right) noexcept
{
    using Shape = Value::Shape;
    if (left.shape == Shape::Integer)
        return right.shape == Shape::Integer ? left.integer < right.integer
                                             : static_cast<double>(left.integer) < static_cast<double>(right.real);
    return right.shape == Shape::Float ? left.real < right.real
                                       : static_cast<double>(left.real) < static_cast<double>(right.integer);
}

// A 32-bit signed integer. Arithmetic wraps in two's complement; division
// truncates toward zero, and a zero divisor throws "Division by zero in script".
// With a Float operand the result is a Float, rounded once from the exact value.
class Integer final : public NumberValue {
public:
    static constexpr std::uint32_t type_id = 0x0a197fa3;

    // Numbers come and go with every arithmetic result: their blocks are recycled.
    static void* operator new(std::size_t size) { return SmallBlocks::allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { SmallBlocks::release(block, size); }

    // A new Integer under a new handle.
    static ValueHandle create(std::int32_t value) { return ValueHandle(new Integer(value)); }

    bool is_a(std::uint32_t id) const override { return id == type_id || NumberValue::is_a(id); }

    ValueHandle plus(const ValueHandle& other) override;
    ValueHandle minus(const ValueHandle& other) override;
    ValueHandle multiply(const ValueHandle& other) override;
    ValueHandle divide(const ValueHandle& other) override;
    ValueHandle modulo(const ValueHandle& other) override;
    bool less(const ValueHandle& other) override;
    bool truth() override { return value_ != 0; }
    ValueHandle value(const ValueHandle& self) override { return self; }

    float float_value() const override { return static_cast<float>(value_); }
    std::int32_t integer_value() const override { return value_; }
    std::int32_t raw() const noexcept { return value_; }

private:
    explicit Integer(std::int32_t value) : NumberValue(Shape::Integer), value_(value) {}
    std::int32_t value_;
};

// A 32-bit IEEE float. Division by zero gives an infinity or not-a-number; a Float
// is no condition. Members "floor" (truncates toward zero) and "round" (adds one
// half, then truncates) read as Integers.
class Float final : public NumberValue {
public:
    static constexpr std::uint32_t type_id = 0x4f124746;

    // Numbers come and go with every arithmetic result: their blocks are recycled.
    static void* operator new(std::size_t size) { return SmallBlocks::allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { SmallBlocks::release(block, size); }

    // A new Float under a new handle.
    static ValueHandle create(float value) { return ValueHandle(new Float(value)); }

    bool is_a(std::uint32_t id) const override { return id == type_id || NumberValue::is_a(id); }

    ValueHandle plus(const ValueHandle& other) override;
    ValueHandle minus(const ValueHandle& other) override;
    ValueHandle multiply(const ValueHandle& other) override;
    ValueHandle divide(const ValueHandle& other) override;
    bool less(const ValueHandle& other) override;
    ValueHandle member(const std::string& name, const ValueHandle& self) override;
    ValueHandle value(const ValueHandle& self) override { return self; }

    float float_value() const override { return value_; }
    // Truncates toward zero; out-of-range values saturate and not-a-number gives 0.
    std::int32_t integer_value() const override;
    float raw() const noexcept { return value_; }

private:
    explicit Float(float value) : NumberValue(Shape::Float), value_(value) {}
    float value_;
};

}  // namespace qrn

namespace qrn {

inline Number Number::of(const Value& number) noexcept
{
    return number.shape() == Value::Shape::Integer ? of(static_cast<const Integer&>(number).raw())
                                                   : of(static_cast<const Float&>(number).raw());
}

inline ValueHandle Number::make() const
{
    return shape == Value::Shape::Integer ? Integer::create(integer) : Float::create(real);
}

}  // namespace qrn
