#pragma once

#include "engine/script/value.h"

namespace qrn {

// A named, assignable slot of a scope. Every operation is performed by the held
// value (member and call get the variable's own self); assign replaces the held
// reference and value answers the held value itself.
class Variable final : public Value {
public:
    static constexpr std::uint32_t type_id = 0x66f90705;

    // A Variable holding the shared Void.
    static ValueHandle create();
    // A Variable holding initial.
    static ValueHandle create(ValueHandle initial) { return ValueHandle(new Variable(std::move(initial))); }

    bool is_a(std::uint32_t id) const override { return id == type_id || Value::is_a(id); }

    ValueHandle plus(const ValueHandle& other) override { return held_->plus(other); }
    ValueHandle minus(const ValueHandle& other) override { return held_->minus(other); }
    ValueHandle multiply(const ValueHandle& other) override { return held_->multiply(other); }
    ValueHandle divide(const ValueHandle& other) override { return held_->divide(other); }
    ValueHandle modulo(const ValueHandle& other) override { return held_->modulo(other); }
    bool less(const ValueHandle& other) override { return held_->less(other); }
    bool truth() override { return held_->truth(); }
    ValueHandle member(const std::string& name, const ValueHandle& self) override { return held_->member(name, self); }
    ValueHandle call(ValueList& arguments, const ValueHandle& self) override { return held_->call(arguments, self); }
    void assign(const ValueHandle& new_value, const ValueHandle&) override { held_ = new_value; }
    ValueHandle value(const ValueHandle&) override { return held_; }

    // The held value, borrowed.
    const ValueHandle& held() const noexcept { return held_; }

private:
    explicit Variable(ValueHandle initial) : held_(std::move(initial)) {}
    ValueHandle held_;
};

}  // namespace qrn
