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

std::int32_t integer_of(const ValueHandle& number) { return static_cast<NumberValue*>(number.get())->integer_value(); }
float float_of(const ValueHandle& number) { return static_cast<NumberValue*>(number.get())->float_value(); }

[[noreturn]] void refuse_pair() { throw ScriptError(value_errors::kNotAllowedBetween); }

std::int32_t wrap(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }
std::uint32_t bits(std::int32_t value) { return static_cast<std::uint32_t>(value); }

template <class IntegerOp, class RealOp>
ValueHandle integer_arithmetic(std::int32_t left, const ValueHandle& other, IntegerOp integer_op, RealOp real_op)
{
    if (other->is_a(Integer::type_id)) return Integer::create(integer_op(left, integer_of(other)));
    if (other->is_a(Float::type_id))
        return Float::create(static_cast<float>(real_op(static_cast<Wide>(left), static_cast<Wide>(float_of(other)))));
    refuse_pair();
}

template <class RealOp>
ValueHandle float_arithmetic(float left, const ValueHandle& other, RealOp real_op)
{
    if (other->is_a(Float::type_id)) return Float::create(real_op(left, float_of(other)));
    if (other->is_a(Integer::type_id))
        return Float::create(static_cast<float>(real_op(static_cast<Wide>(left), static_cast<Wide>(integer_of(other)))));
    refuse_pair();
}

void refuse_zero(std::int32_t divisor)
{
    if (divisor == 0) throw ScriptError(value_errors::kDivisionByZero);
}

constexpr auto times = [](auto a, auto b) { return a * b; };
constexpr auto quotient = [](auto a, auto b) { return a / b; };

}  // namespace

ValueHandle Integer::plus(const ValueHandle& other)
{
    return integer_arithmetic(value_, other, [](std::int32_t a, std::int32_t b) { return wrap(bits(a) + bits(b)); },
                              ExactAdd{});
}

ValueHandle Integer::minus(const ValueHandle& other)
{
    return integer_arithmetic(value_, other, [](std::int32_t a, std::int32_t b) { return wrap(bits(a) - bits(b)); },
                              ExactSubtract{});
}

ValueHandle Integer::multiply(const ValueHandle& other)
{
    return integer_arithmetic(value_, other, [](std::int32_t a, std::int32_t b) { return wrap(bits(a) * bits(b)); },
                              times);
}

ValueHandle Integer::divide(const ValueHandle& other)
{
    return integer_arithmetic(value_, other,
                              [](std::int32_t a, std::int32_t b) {
                                  refuse_zero(b);
                                  return b == -1 ? wrap(0u - bits(a)) : a / b;  // INT_MIN / -1 wraps to INT_MIN
                              },
                              quotient);
}

ValueHandle Integer::modulo(const ValueHandle& other)
{
    if (!other->is_a(Integer::type_id)) refuse_pair();
    const std::int32_t divisor = integer_of(other);
    refuse_zero(divisor);
    return Integer::create(divisor == -1 ? 0 : value_ % divisor);
}

bool Integer::less(const ValueHandle& other)
{
    if (other->is_a(Integer::type_id)) return value_ < integer_of(other);
    // Every int32 is exact in a double, so this compares the exact values.
    if (other->is_a(Float::type_id)) return static_cast<double>(value_) < static_cast<double>(float_of(other));
    refuse_pair();
}

ValueHandle Float::plus(const ValueHandle& other) { return float_arithmetic(value_, other, ExactAdd{}); }
ValueHandle Float::minus(const ValueHandle& other) { return float_arithmetic(value_, other, ExactSubtract{}); }
ValueHandle Float::multiply(const ValueHandle& other) { return float_arithmetic(value_, other, times); }
ValueHandle Float::divide(const ValueHandle& other) { return float_arithmetic(value_, other, quotient); }

bool Float::less(const ValueHandle& other)
{
    if (other->is_a(Float::type_id)) return value_ < float_of(other);
    if (other->is_a(Integer::type_id)) return static_cast<double>(value_) < static_cast<double>(integer_of(other));
    refuse_pair();
}

ValueHandle Float::member(const std::string& name, const ValueHandle& self)
{
    if (name == "floor") return Integer::create(integer_value());
    if (name == "round") return Integer::create(win32::truncate_to_int32(static_cast<double>(value_) + 0.5));
    return Value::member(name, self);
}

std::int32_t Float::integer_value() const { return win32::truncate_to_int32(value_); }

}  // namespace qrn
