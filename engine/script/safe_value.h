#pragma once

#include "engine/script/value.h"

namespace qrn {

// The guard in front of every value that leads to a native object. The object's
// destructor cuts it off (cut_off), after which every operation but is_a throws
// "Object has been destroyed". Live, it forwards everything, self included.
class SafeValue final : public Value {
public:
    static constexpr std::uint32_t type_id = 0x2f0a5409;

    static SmartHandle<SafeValue> create(ValueHandle target)
    {
        return SmartHandle<SafeValue>(new SafeValue(std::move(target)));
    }

    // Only its own id: a guard is not a plain value.
    bool is_a(std::uint32_t id) const override { return id == type_id; }

    ValueHandle plus(const ValueHandle& other) override { return live().plus(other); }
    ValueHandle minus(const ValueHandle& other) override { return live().minus(other); }
    ValueHandle multiply(const ValueHandle& other) override { return live().multiply(other); }
    ValueHandle divide(const ValueHandle& other) override { return live().divide(other); }
    ValueHandle modulo(const ValueHandle& other) override { return live().modulo(other); }
    bool less(const ValueHandle& other) override { return live().less(other); }
    bool truth() override { return live().truth(); }
    ValueHandle member(const std::string& name, const ValueHandle& self) override { return live().member(name, self); }

    // These run native code, which may destroy the object and cut this guard off
    // mid-call: the target is kept alive by a local reference until it returns.
    ValueHandle call(ValueList& arguments, const ValueHandle& self) override;
    void assign(const ValueHandle& new_value, const ValueHandle& self) override;
    ValueHandle value(const ValueHandle& self) override;

    // The target, borrowed; null once cut off.
    const Value* target() const noexcept { return target_.get(); }

    // A new reference to the target; its pointer is null once cut off.
    ValueHandle handle_ref_copy() const { return target_; }
    bool is_cut_off() const noexcept { return target_.get() == nullptr; }

    // Called once by the native object's destructor; there is no way back.
    void cut_off() { target_ = nullptr; }

private:
    explicit SafeValue(ValueHandle target) : target_(std::move(target)) {}
    Value& live() const;
    ValueHandle target_;
};

}  // namespace qrn
