#pragma once

#include <new>
#include <utility>

#include "engine/script/number_values.h"

namespace qrn::Method {

// A value as running code computes it: a number held inline, a value lent by
// whoever holds it (a frame slot, a literal, the caller), or a reference of its
// own. Numbers become value objects only when something needs a handle.
class Computed {
public:
    Computed() noexcept {}
    ~Computed() { drop(); }
    Computed(const Computed&) = delete;
    Computed& operator=(const Computed&) = delete;

    bool empty() const noexcept { return kind_ == Kind::Empty; }

    void set(Number number) noexcept
    {
        drop();
        kind_ = Kind::Number;
        number_ = number;
    }
    // Reads as value, which the lender keeps unchanged while this is used.
    void lend(const ValueHandle& value) noexcept
    {
        drop();
        kind_ = Kind::Lent;
        lent_ = &value;
    }
    void take(ValueHandle value) noexcept
    {
        drop();
        new (&owned_) ValueHandle(std::move(value));
        kind_ = Kind::Owned;
    }

    // The number held inline or by an Integer or Float value; false for other values.
    bool number(Number& out) const noexcept
    {
        if (kind_ == Kind::Number) {
            out = number_;
            return true;
        }
        const Value& value = **held();
        if (value.shape() == Value::Shape::Other) return false;
        out = Number::of(value);
        return true;
    }
    // The value object held or lent; null for an inline number.
    const Value* object() const noexcept { return kind_ == Kind::Number ? nullptr : held()->get(); }

    // The number held inline, if any (without looking into values).
    const Number* inline_number() const noexcept { return kind_ == Kind::Number ? &number_ : nullptr; }
    // The value lent to this, if it holds a lent one.
    const ValueHandle* lent() const noexcept { return kind_ == Kind::Lent ? lent_ : nullptr; }

    // The value as a handle; an inline number is first made into a value.
    const ValueHandle& handle()
    {
        if (kind_ == Kind::Number) take(number_.make());
        return *held();
    }
    Value& value() { return *handle(); }

    // A reference of the caller's own.
    ValueHandle to_handle()
    {
        if (kind_ == Kind::Owned) return std::move(owned_);
        if (kind_ == Kind::Number) return number_.make();
        return *lent_;
    }

    // Holds a reference of its own instead of a lent one, so that it outlives the lender.
    void keep()
    {
        if (kind_ == Kind::Lent) take(*lent_);
    }

private:
    enum class Kind : unsigned char { Empty, Number, Lent, Owned };

    const ValueHandle* held() const noexcept { return kind_ == Kind::Owned ? &owned_ : lent_; }

    void drop() noexcept
    {
        if (kind_ == Kind::Owned) owned_.~ValueHandle();
        kind_ = Kind::Empty;
    }

    Kind kind_ = Kind::Empty;
    union {
        Number number_;
        const ValueHandle* lent_;
        ValueHandle owned_;
    };
};

}  // namespace qrn::Method
