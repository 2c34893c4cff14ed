#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The characters typed during one pass: a flag per code 0 to 255, and the codes
// in the order they were typed, so that a pass long enough to take several
// keystrokes still hands each of them on. Each code in the order also tells
// whether the system typed it as the auto-repeat of a held key rather than for
// a press. Fixed storage: recording allocates nothing.
class TypedCharacters {
public:
    // Codes typed beyond this many in one pass are flagged but not kept in order.
    static constexpr std::size_t kCapacity = 64;

    // The flag of `code`; false outside 0 to 255.
    bool contains(std::int32_t code) const noexcept
    {
        return code >= 0 && code <= 255 && flags_[static_cast<std::size_t>(code)];
    }

    // Setting flags the code and appends it to the order with `repeat` (whether
    // it is an auto-repeat); clearing drops the flag and every occurrence of the
    // code, with its repeat mark, from the order. Codes outside 0 to 255 are ignored.
    void set(std::int32_t code, bool typed, bool repeat = false) noexcept
    {
        if (code < 0 || code > 255) return;
        flags_[static_cast<std::size_t>(code)] = typed;
        const char stored = static_cast<char>(static_cast<unsigned char>(code));
        if (typed) {
            if (count_ < kCapacity) {
                repeats_[count_] = repeat;
                order_[count_++] = stored;
            }
            return;
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count_; ++i) {
            if (order_[i] == stored) continue;
            repeats_[kept] = repeats_[i];
            order_[kept++] = order_[i];
        }
        count_ = kept;
    }

    void clear() noexcept
    {
        flags_.fill(false);
        count_ = 0;
    }

    // The typed codes in typing order, each as one byte (a code typed twice appears twice).
    std::string_view in_order() const noexcept { return {order_.data(), count_}; }
    // Whether the code at `index` of in_order() is an auto-repeat; false past its end.
    bool repeat_at(std::size_t index) const noexcept { return index < count_ && repeats_[index]; }

private:
    std::array<bool, 256> flags_{};
    std::array<char, kCapacity> order_{};
    std::array<bool, kCapacity> repeats_{};  // parallel to order_
    std::size_t count_ = 0;
};
