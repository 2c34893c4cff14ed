#pragma once

#include <cstdint>

#include "engine/persist/persistent_object.h"
#include "engine/render/geometry_producer.h"

namespace qrn {

// A source of 16-bit indices for draws. Destroying one tells every render device.
class IndexProducer : public PersistentObject {
public:
    // The graphics primitive type is the code plus one.
    enum PrimitiveType : std::uint32_t {
        POINT_LIST = 0,
        LINE_LIST = 1,
        LINE_STRIP = 2,
        TRIANGLE_LIST = 3,
        TRIANGLE_STRIP = 4,
        TRIANGLE_FAN = 5,
    };

    ~IndexProducer() override;

    virtual Volatility volatility() const { return Volatility::STATIC; }

    // Sets the primitive type code and the number of indices.
    virtual void index_format(std::uint32_t& primitive_type, std::uint32_t& count) const = 0;

    // Writes indices first .. first + count - 1 to destination.
    virtual void fill(std::uint16_t* destination, std::uint32_t first, std::uint32_t count) = 0;
};

// The vertices (or indices) that `primitives` primitives of a type code take:
// n, 2n, n + 1, 3n, n + 2, n + 2 for codes 0..5; 0 for an unknown code.
std::uint64_t primitive_vertex_count(std::uint32_t primitive_type, std::uint32_t primitives);

}  // namespace qrn
