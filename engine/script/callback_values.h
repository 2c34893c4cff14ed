#pragma once

#include "engine/script/value.h"

namespace qrn {

// A native method bound to one object, called from scripts. The arguments reach
// the method unchecked; it counts and tests them itself.
class CallbackValue final : public Value {
public:
    static constexpr std::uint32_t type_id = 0x06a5100f;

    // The bound method: an object and one of its member functions.
    class CallProc {
    public:
        virtual ~CallProc() = default;
        // Runs the method and answers its result; its exceptions pass through.
        virtual ValueHandle call(ValueList& arguments) = 0;
    };

    static ValueHandle create(SmartHandle<CallProc> proc) { return ValueHandle(new CallbackValue(std::move(proc))); }

    bool is_a(std::uint32_t id) const override { return id == type_id || Value::is_a(id); }
    ValueHandle call(ValueList& arguments, const ValueHandle&) override { return proc_->call(arguments); }
    ValueHandle value(const ValueHandle& self) override { return self; }

private:
    explicit CallbackValue(SmartHandle<CallProc> proc) : proc_(std::move(proc)) {}
    SmartHandle<CallProc> proc_;
};

// A native property bound to one object: reading it asks the getter, assigning
// it calls the setter. Its operators are those of the value it reads as.
class VarCallbackValue final : public Value {
public:
    static constexpr std::uint32_t type_id = 0x6c7c65a7;

    // The bound property. With set false it answers the current value (value is
    // Void); with set true it stores value and the answer is ignored.
    class VarProc {
    public:
        virtual ~VarProc() = default;
        virtual ValueHandle call(const ValueHandle& value, const ValueHandle& self, bool set) = 0;
    };

    static ValueHandle create(SmartHandle<VarProc> proc) { return ValueHandle(new VarCallbackValue(std::move(proc))); }

    bool is_a(std::uint32_t id) const override { return id == type_id || Value::is_a(id); }
    void assign(const ValueHandle& new_value, const ValueHandle& self) override { proc_->call(new_value, self, true); }
    ValueHandle value(const ValueHandle& self) override;

private:
    explicit VarCallbackValue(SmartHandle<VarProc> proc) : proc_(std::move(proc)) {}
    SmartHandle<VarProc> proc_;
};

}  // namespace qrn
