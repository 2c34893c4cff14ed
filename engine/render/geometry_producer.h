#pragma once

#include <cstdint>

#include "engine/persist/persistent_object.h"
#include "engine/render/vertex_format.h"

namespace qrn {

// How often a producer's data change, which decides how a device buffers them.
enum class Volatility : std::uint32_t {
    // Never: the device fills a buffer of its own once and keeps it.
    STATIC = 0,
    // Between draws: the device refills its buffer before every draw.
    CHANGED = 1,
    // At every draw: written into the device's shared dynamic buffer (as the
    // draw's only vertex source; otherwise treated as STATIC).
    STREAMED = 2,
};

// A source of vertices for draws. The device never reads a producer's members,
// only these operations; it may ask volatility at every draw. Destroying a
// producer tells every render device, which drops what it keeps for it.
class GeometryProducer : public PersistentObject {
public:
    ~GeometryProducer() override;

    virtual Volatility volatility() const { return Volatility::STATIC; }

    // Replaces format with the producer's channels in layout order and sets
    // count to its number of vertices.
    virtual void vertex_format(VertexFormat& format, std::uint32_t& count) const = 0;

    // Writes vertices first .. first + count - 1 interleaved in the layout that
    // vertex_format reports, the first at destination, which has room for
    // vertex_size(format) * count bytes.
    virtual void fill(void* destination, std::uint32_t first, std::uint32_t count) = 0;
};

}  // namespace qrn
