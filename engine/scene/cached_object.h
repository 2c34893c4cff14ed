#pragma once

#include <cstdint>

namespace qrn {

// A word of flags shared by the parts of an object that cache derived state
// (a virtual base, so every part sees the one word). A scene node keeps its
// stale-transform bits in it; a light its changed flag.
class CachedObject {
public:
    virtual ~CachedObject() = default;

    std::uint32_t cache_flags() const noexcept { return cache_flags_; }
    void set_cache_flags(std::uint32_t bits) noexcept { cache_flags_ |= bits; }
    void clear_cache_flags(std::uint32_t bits) noexcept { cache_flags_ &= ~bits; }
    // Replaces the whole word (copies take over their original's flags).
    void replace_cache_flags(std::uint32_t flags) noexcept { cache_flags_ = flags; }

protected:
    explicit CachedObject(std::uint32_t flags = 0) : cache_flags_(flags) {}

private:
    std::uint32_t cache_flags_;
};

}  // namespace qrn
