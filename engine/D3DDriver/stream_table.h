#pragma once

#include <array>
#include <cstdint>

#include "engine/render/vertex_format.h"

namespace qrn {

// What a draw's vertex processor wants of one vertex stream: the layout the
// vertex buffer must hold, the producer's vertex count, and how that layout
// relates to the producer's own. The device keeps one table and rewrites it
// for every draw; the formats keep their capacity, so a draw allocates nothing.
struct StreamEntry {
    // The channels in the order the processor's declaration reads them.
    VertexFormat format;
    std::uint32_t vertex_count = 0;
    // The layout is in fixed-function order (the static buffer's second slot).
    bool fixed_order = false;
    // The layout differs from the producer's own, so its vertices are converted.
    bool repacked = false;
};

struct StreamTable {
    static constexpr std::size_t kMaxStreams = 16;
    std::array<StreamEntry, kMaxStreams> streams;
};

}  // namespace qrn
