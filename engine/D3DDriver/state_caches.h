#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/exceptions.h"

namespace qrn {

// What the device has asked for and what Direct3D holds, for `Size` states
// addressed by key. Requests only record; a flush sends each state that became
// pending since the last flush, once, in the order of its first request, and
// only when its value differs from what Direct3D holds. Nothing allocates.
template <std::size_t Size>
class StateCache {
public:
    StateCache()
    {
        requested_.fill(0);
        current_.fill(0);
        pending_.fill(false);
    }

    // Records that Direct3D now holds `value` for `key` (sent by the caller).
    void store(std::uint32_t key, std::uint32_t value)
    {
        QRN_ASSERT(key < Size);
        requested_[key] = value;
        current_[key] = value;
    }

    // Asks for `value`; it reaches Direct3D at the next flush if it still differs then.
    void request(std::uint32_t key, std::uint32_t value)
    {
        QRN_ASSERT(key < Size);
        requested_[key] = value;
        if (!pending_[key]) {
            pending_[key] = true;
            pending_list_[pending_count_++] = static_cast<Key>(key);
        }
    }

    // Calls send(key, value) for every pending state whose value changed.
    template <class Send>
    void flush(Send&& send)
    {
        for (std::size_t i = 0; i < pending_count_; ++i) {
            const Key key = pending_list_[i];
            pending_[key] = false;
            if (requested_[key] != current_[key]) {
                current_[key] = requested_[key];
                send(std::uint32_t{key}, current_[key]);
            }
        }
        pending_count_ = 0;
    }

    // Forgets every pending request without sending it.
    void discard_pending()
    {
        for (std::size_t i = 0; i < pending_count_; ++i) pending_[pending_list_[i]] = false;
        pending_count_ = 0;
    }

    std::uint32_t requested(std::uint32_t key) const { return requested_.at(key); }
    std::uint32_t current(std::uint32_t key) const { return current_.at(key); }
    std::size_t pending_count() const { return pending_count_; }

private:
    using Key = std::uint16_t;
    static_assert(Size <= 0x10000);

    std::array<std::uint32_t, Size> requested_;
    std::array<std::uint32_t, Size> current_;
    std::array<bool, Size> pending_;
    std::array<Key, Size> pending_list_{};
    std::size_t pending_count_ = 0;
};

// A copy of the vertex-shader constant registers (four floats each) and the
// range written since the last upload, so that one flush uploads one
// contiguous run of registers.
class VertexConstantShadow {
public:
    // Keeps the first `registers` registers; new ones are zero. Nothing is pending after.
    void resize(std::uint32_t registers);
    std::uint32_t size() const { return std::uint32_t(values_.size() / 4); }

    // Copies four floats into `reg`; throws AssertionException for a register the device lacks.
    void set(std::uint32_t reg, const float* four_floats);

    // The registers from `first`; valid until the next resize.
    const float* data(std::uint32_t first = 0) const { return values_.data() + std::size_t{first} * 4; }

    bool has_pending() const { return low_ < high_; }
    std::uint32_t low() const { return low_; }
    std::uint32_t high() const { return high_; }
    void clear_pending()
    {
        low_ = size();
        high_ = 0;
    }

private:
    std::vector<float> values_;
    std::uint32_t low_ = 0;
    std::uint32_t high_ = 0;
};

// Which lights the fixed-function processing wants on, and which Direct3D has
// on. Between flushes the processor calls disable_lights, then enable_light for
// each light it chooses; a flush switches only the lights whose state changes.
class LightSwitches {
public:
    // Wants light `index` on at the next flush.
    void enable_light(std::uint32_t index);
    // Wants every light off at the next flush that is not enabled again before it.
    void disable_lights();

    // Calls light_enable(index, on) for every light touched since the last
    // flush whose state changes, in the order in which they were touched.
    template <class Switch>
    void flush(Switch&& light_enable)
    {
        for (std::uint32_t index : touched_list_) {
            touched_[index] = 0;
            if (wanted_[index] && !enabled_[index]) {
                enabled_[index] = 1;
                enabled_list_.push_back(index);
                light_enable(index, true);
            } else if (!wanted_[index] && enabled_[index]) {
                enabled_[index] = 0;
                std::erase(enabled_list_, index);
                light_enable(index, false);
            }
        }
        touched_list_.clear();
    }

    // Forgets everything: Direct3D has every light off and nothing is wanted.
    void reset();

    bool is_enabled(std::uint32_t index) const { return index < enabled_.size() && enabled_[index]; }

private:
    void grow(std::uint32_t index);
    void touch(std::uint32_t index);

    std::vector<std::uint8_t> wanted_;
    std::vector<std::uint8_t> enabled_;
    std::vector<std::uint8_t> touched_;
    std::vector<std::uint32_t> touched_list_;
    // Exactly the lights that Direct3D has on.
    std::vector<std::uint32_t> enabled_list_;
};

}  // namespace qrn
