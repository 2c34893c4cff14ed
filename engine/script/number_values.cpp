#include "engine/script/number_values.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/core/exceptions.h"
#include "platform/win32/crt.h"

namespace qrn {
namespace {

// Mixed integer and float products and quotients are computed in long double,
// which holds both operands exactly and whose result rounds harmlessly into a
// float. Sums need more care: see exact_sum.
using Wide = long double;

// The float nearest the exact sum of two doubles (each an int32 or a float
// here), rounded once. The double sum rounds already, so the sum is first
// made round-to-odd: its error, known exactly, sets the last bit, which no
// tie then passes on into the float rounding.
float exact_sum(double a, double b)
{
    const double sum = a + b;
    if (!std::isfinite(sum)) return static_cast<float>(sum);
    const double b_part = sum - a;
    const double error = (a - (sum - b_part)) + (b - b_part);
    if (error == 0.0) return static_cast<float>(sum);
    // Truncate toward zero, then force the last bit to one.
    const double truncated = (error > 0.0) == (sum > 0.0) ? sum : std::nextafter(sum, 0.0);
    const auto odd = std::bit_cast<std::uint64_t>(truncated) | 1u;
    return static_cast<float>(std::bit_cast<double>(odd));
}

struct ExactAdd {
    float operator()(Wide a, Wide b) const { return exact_sum(static_cast<double>(a), static_cast<double>(b)); }
    float operator()(float a, float b) const { return a + b; }
};
struct ExactSubtract {
    float operator()(Wide a, Wide b) const { return exact_sum(static_cast<double>(a), -static_cast<double>(b)); }
    float operator()(float a, float b) const { return a - b; }
};

[[noreturn]] void refuse_pair() { throw ScriptError(value_errors::kNotAllowedBetween); }

std::int32_t wrap(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }
std::uint32_t bits(std::int32_t value) { return static_cast<std::uint32_t>(value); }

void refuse_zero(std::int32_t divisor)
{
    if (divisor == 0) throw ScriptError(value_errors::kDivisionByZero);
}

constexpr auto times = [](auto a, auto b) { return a * b; };
constexpr auto quotient = [](auto a, auto b) { return a / b; };

// An operation with a Float on either side: Float results, mixed pairs computed wide.
template <class RealOp>
Number real_arithmetic(Number left, Number right, RealOp real_op)
{
    using Shape = Value::Shape;
    if (left.shape == Shape::Float && right.shape == Shape::Float) return Number::of(real_op(left.real, right.real));
    const Wide a = left.shape == Shape::Integer ? static_cast<Wide>(left.integer) : static_cast<Wide>(left.real);
    const Wide b = right.shape == Shape::Integer ? static_cast<Wide>(right.integer) : static_cast<Wide>(right.real);
    return Number::of(static_cast<float>(real_op(a, b)));
}

// The number value held by other, which must be an Integer or a Float.
Number number_operand(const ValueHandle& other)
{
    if (other->shape() == Value::Shape::Other) refuse_pair();
    return Number::of(*other);
}

}  // namespace

Number arithmetic(Arithmetic op, Number left, Number right)
{
    using Shape = Value::Shape;
    if (left.shape == Shape::Integer && right.shape == Shape::Integer) {
        const std::int32_t a = left.integer;
        const std::int32_t b = right.integer;
        switch (op) {
            case Arithmetic::Plus:
                return Number::of(wrap(bits(a) + bits(b)));
            case Arithmetic::Minus:
                return Number::of(wrap(bits(a) - bits(b)));
            case Arithmetic::Multiply:
                return Number::of(wrap(bits(a) * bits(b)));
            case Arithmetic::Divide:
                refuse_zero(b);
                return Number::of(b == -1 ? wrap(0u - bits(a)) : a / b);  // INT_MIN / -1 wraps to INT_MIN
            case Arithmetic::Modulo:
                refuse_zero(b);
                return Number::of(b == -1 ? 0 : a % b);
        }
    }
    switch (op) {
        case Arithmetic::Plus:
            return real_arithmetic(left, right, ExactAdd{});
        case Arithmetic::Minus:
            return real_arithmetic(left, right, ExactSubtract{});
        case Arithmetic::Multiply:
            return real_arithmetic(left, right, times);
        case Arithmetic::Divide:
            return real_arithmetic(left, right, quotient);
        case Arithmetic::Modulo:
            // A Float has no remainder at all; an Integer has none with a Float.
            if (left.shape == Shape::Float) throw ScriptError(value_errors::kNotAllowedInType);
            refuse_pair();
    }
    refuse_pair();
}

ValueHandle Integer::plus(const ValueHandle& other)
{
    return arithmetic(Arithmetic::Plus, Number::of(value_), number_operand(other)).make();
}

ValueHandle Integer::minus(const ValueHandle& other)
{
    return arithmetic(Arithmetic::Minus, Number::of(value_), number_operand(other)).make();
}

ValueHandle Integer::multiply(const ValueHandle& other)
{
    return arithmetic(Arithmetic::Multiply, Number::of(value_), number_operand(other)).make();
}

ValueHandle Integer::divide(const ValueHandle& other)
{
    return arithmetic(Arithmetic::Divide, Number::of(value_), number_operand(other)).make();
}

ValueHandle Integer::modulo(const ValueHandle& other)
{
    if (other->shape() != Shape::Integer) refuse_pair();
    return arithmetic(Arithmetic::Modulo, Number::of(value_), Number::of(*other)).make();
}

bool Integer::less(const ValueHandle& other) { return number_less(Number::of(value_), number_operand(other)); }

ValueHandle Float::plus(const ValueHandle& other)
{
    return arithmetic(Arithmetic::Plus, Number::of(value_), number_operand(other)).make();
}

ValueHandle Float::minus(const ValueHandle& other)
{
    return arithmetic(Arithmetic::Minus, Number::of(value_), number_operand(other)).make();
}

ValueHandle Float::multiply(const ValueHandle& other)
{
    return arithmetic(Arithmetic::Multiply, Number::of(value_), number_operand(other)).make();
}

ValueHandle Float::divide(const ValueHandle& other)
{
    return arithmetic(Arithmetic::Divide, Number::of(value_), number_operand(other)).make();
}

bool Float::less(const ValueHandle& other) { return number_less(Number::of(value_), number_operand(other)); }

ValueHandle Float::member(const std::string& name, const ValueHandle& self)
{
    if (name == "floor") return Integer::create(integer_value());
    if (name == "round") return Integer::create(win32::truncate_to_int32(static_cast<double>(value_) + 0.5));
    return Value::member(name, self);
}

std::int32_t Float::integer_value() const { return win32::truncate_to_int32(value_); }

}  // namespace qrn
