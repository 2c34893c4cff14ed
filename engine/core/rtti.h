#pragma once

#include <cstdint>

namespace qrn {

// Root of the engine's own type identification. Every class of the scheme has a
// fixed 32-bit id (stored in model files and tested by script code), and is_a
// answers true for the object's own id and the ids of its bases.
class RTTI {
public:
    virtual ~RTTI() = default;
    virtual bool is_a(std::uint32_t id) const = 0;
};

}  // namespace qrn
