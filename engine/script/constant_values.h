#pragma once

#include "engine/script/value.h"

namespace qrn {

// The shared instances are made on first use and released by static
// destruction; the handle table outlives them (it is never destroyed).

// The two truth values; only the two shared instances exist.
class Boolean final : public Value {
public:
    static constexpr std::uint32_t type_id = 0x236124e9;

    // A new reference to the shared true or false value.
    static ValueHandle instance(bool value) { return shared(value); }
    // The shared value itself, for callers that only borrow it.
    static const ValueHandle& shared(bool value)
    {
        static const ValueHandle true_value(new Boolean(true));
        static const ValueHandle false_value(new Boolean(false));
        return value ? true_value : false_value;
    }

    bool is_a(std::uint32_t id) const override { return id == type_id || Value::is_a(id); }
    bool truth() override { return value_; }
    ValueHandle value(const ValueHandle& self) override { return self; }

private:
    explicit Boolean(bool value) : value_(value) {}
    bool value_;
};

// The empty value; one shared instance.
class Void final : public Value {
public:
    static constexpr std::uint32_t type_id = 0x70557b4a;

    // A new reference to the shared Void.
    static ValueHandle instance() { return shared(); }
    // The shared value itself, for callers that only borrow it.
    static const ValueHandle& shared()
    {
        static const ValueHandle shared_void(new Void);
        return shared_void;
    }

    bool is_a(std::uint32_t id) const override { return id == type_id || Value::is_a(id); }
    ValueHandle value(const ValueHandle& self) override { return self; }

private:
    Void() = default;
};

}  // namespace qrn
