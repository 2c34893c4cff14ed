#pragma once

#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script/computed.h"
#include "engine/script/constant_values.h"
#include "engine/script/script_context.h"

namespace qrn::Method {

// The names of a frame, fixed when the code is parsed: a method's parameters
// followed by its declared locals, or the one name a catch block binds.
class FrameNames {
public:
    FrameNames() = default;
    // constant: the names hold values that refuse assignment (a catch name holds
    // the error text itself, not a variable).
    explicit FrameNames(std::vector<std::string> names, bool constant = false);

    // The slot of name, or -1. A repeated name answers its first slot.
    int find(std::string_view name) const noexcept;

    std::size_t size() const noexcept { return names_.size(); }
    const std::vector<std::string>& names() const noexcept { return names_; }
    bool has_duplicates() const noexcept { return has_duplicates_; }
    bool constant() const noexcept { return constant_; }

private:
    std::vector<std::string> names_;
    bool has_duplicates_ = false;
    bool constant_ = false;
};

// One named value of a frame. It reads as the shared Void until it is given a
// value: a number held inline, its own reference, or one lent by the caller.
// Cheap to make: nothing is constructed until a value of its own is stored.
class Slot {
public:
    Slot() noexcept : current_(void_value_) {}
// GCC, inlining this into a caller, can lose track of value_ being built
// whenever owned_ is set, and warns of an uninitialised read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    ~Slot()
    {
        if (owned_) value_.~ValueHandle();
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    // The value as a handle. A number held inline becomes a value object here,
    // which the slot then keeps until it is given another value.
    const ValueHandle& get()
    {
        if (inline_) make_value();
        return *current_;
    }

    // The value for running code: a number as such, anything else lent.
    void read(Computed& out) const noexcept
    {
        if (inline_) {
            out.set(number_);
        } else {
            out.lend(*current_);
        }
    }

    // Reads as value, which the caller keeps unchanged for the slot's lifetime.
    void lend(const ValueHandle& value) noexcept
    {
        release();
        current_ = &value;
    }

    void set(ValueHandle value)
    {
        if (owned_) {
            value_ = std::move(value);
        } else {
            inline_ = false;
            new (&value_) ValueHandle(std::move(value));
            owned_ = true;
            current_ = &value_;
        }
    }

    // Holds number inline; a value held before is released now.
    [[gnu::always_inline]] void set(Number number) noexcept
    {
        release();
        inline_ = true;
        number_ = number;
    }

    // Takes what computed holds: a number inline, anything else as a reference.
    // The value the slot holds already (a truth value stored again) stays as it is.
    void set(Computed& computed)
    {
        if (const Number* number = computed.inline_number()) {
            set(*number);
        } else if (inline_ || computed.object() != current_->get() || computed.object() == nullptr) {
            set(computed.to_handle());
        }
    }

    // The number held inline or by an Integer or Float value; false for other values.
    bool number(Number& out) const noexcept
    {
        if (inline_) {
            out = number_;
            return true;
        }
        const Value& value = **current_;
        if (value.shape() == Value::Shape::Other) return false;
        out = Number::of(value);
        return true;
    }

    // The number held inline, if the slot holds one so.
    bool inline_number(Number& out) const noexcept
    {
        if (!inline_) return false;
        out = number_;
        return true;
    }

    // The Integer held inline, if that is what the slot holds (the common fast case).
    bool inline_integer(std::int32_t& out) const noexcept
    {
        if (!inline_ || number_.shape != Value::Shape::Integer) return false;
        out = number_.integer;
        return true;
    }

    // Reads as Void again, releasing what it held.
    void clear() noexcept
    {
        release();
        current_ = void_value_;
    }

    // Takes what computed holds as computed holds it: a number inline, a lent
    // value lent on (valid as long as the lender's promise), a reference of its own.
    void hold(Computed& computed)
    {
        if (const Number* number = computed.inline_number()) {
            set(*number);
        } else if (const ValueHandle* lent = computed.lent()) {
            lend(*lent);
        } else {
            set(computed.to_handle());
        }
    }

    // Gives what the slot holds to out as it holds it; the slot then reads as Void.
    void give(Computed& out)
    {
        if (inline_) {
            out.set(number_);
        } else if (owned_) {
            out.take(std::move(value_));
        } else {
            out.lend(*current_);
        }
        clear();
    }

    // A reference of the caller's own to the value; the slot then reads as Void.
    ValueHandle give_handle()
    {
        ValueHandle given = inline_ ? number_.make() : owned_ ? std::move(value_) : *current_;
        clear();
        return given;
    }

private:
    void release() noexcept
    {
        if (owned_) {
            owned_ = false;
            value_.~ValueHandle();
        }
        inline_ = false;
    }

    void make_value()
    {
        ValueHandle made = number_.make();
        inline_ = false;
        new (&value_) ValueHandle(std::move(made));
        owned_ = true;
        current_ = &value_;
    }

    // The shared Void, looked up once (slots are made and cleared on every call).
    static inline const ValueHandle* const void_value_ = &Void::shared();

    const ValueHandle* current_;
    union {
        ValueHandle value_;  // while owned_
        Number number_;      // while inline_
    };
    bool owned_ = false;
    bool inline_ = false;
};

// The scope that running script code reads and writes: the slots of a method
// call (or of a catch block, whose outer frame is the frame it sits in), and the
// scope the method was defined in (the script's global scope, or an object's
// member scope), where every name that is no frame name is looked up.
//
// Frames live on the native stack for the duration of the call or the catch
// block. Nothing can keep one beyond that: expressions yield the values of names,
// never the frame.
class Frame {
public:
    // A frame without names of its own: code evaluated directly in scope.
    explicit Frame(const ScriptContext& scope) noexcept : names_(&no_names()), scope_(&scope) {}
    // A frame of names, whose slots live in slots (names.size() of them).
    Frame(const FrameNames& names, Slot* slots, const Frame* outer, const ScriptContext& scope) noexcept
        : names_(&names), slots_(slots), outer_(outer), scope_(&scope)
    {
    }

    const FrameNames& names() const noexcept { return *names_; }
    Slot& slot(int index) const noexcept { return slots_[index]; }
    const Frame* outer() const noexcept { return outer_; }
    const ScriptContext& scope() const noexcept { return *scope_; }

    // The frame hops steps outward (0 is this one).
    const Frame& outward(int hops) const noexcept
    {
        const Frame* frame = this;
        while (hops-- > 0) frame = frame->outer_;
        return *frame;
    }

private:
    static const FrameNames& no_names() noexcept;

    const FrameNames* names_;
    Slot* slots_ = nullptr;
    const Frame* outer_ = nullptr;
    const ScriptContext* scope_;
};

// Slots for one frame: on the native stack for the common small frame.
class SlotStorage {
public:
    explicit SlotStorage(std::size_t count) : count_(count)
    {
        if (count_ > kInline) {
            heap_ = std::make_unique<Slot[]>(count_);
        } else {
            for (std::size_t i = 0; i < count_; ++i) new (inline_slot(i)) Slot;
        }
    }
    ~SlotStorage()
    {
        if (!heap_)
            for (std::size_t i = 0; i < count_; ++i) inline_slot(i)->~Slot();
    }
    SlotStorage(const SlotStorage&) = delete;
    SlotStorage& operator=(const SlotStorage&) = delete;

    Slot* data() noexcept { return heap_ ? heap_.get() : inline_slot(0); }

private:
    static constexpr std::size_t kInline = 6;

    Slot* inline_slot(std::size_t index) noexcept { return std::launder(reinterpret_cast<Slot*>(inline_)) + index; }

    // Raw, so that making a frame does not clear slots it does not use.
    alignas(Slot) unsigned char inline_[kInline * sizeof(Slot)];
    std::size_t count_;
    std::unique_ptr<Slot[]> heap_;
};

}  // namespace qrn::Method
