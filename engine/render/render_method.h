#pragma once

#include <cstdint>
#include <vector>

namespace qrn {

// One alternative of a named render method: a vertex-processing program (the
// instruction ids in file order) and the pixel shader to draw it with. The
// alternatives of one name form a chain in file order; the draw path uses the
// first one this device can run. Owned by the RenderMethodRegistry, which
// outlives every renderable pointing into it.
class RenderMethod {
public:
    // Instruction ids 0..22 are linked fragments; ids from kFixedFunctionBegin
    // up to (not including) kFixedFunctionEnd are fixed-function instructions.
    static constexpr std::int32_t kFixedFunctionBegin = 23;
    static constexpr std::int32_t kFixedFunctionEnd = 27;

    // The pixel-shader id; -1 until a shader is named.
    std::int32_t pixel_shader = -1;
    std::vector<std::int32_t> program;
    // The following alternative of the same name, or null.
    RenderMethod* next = nullptr;
    // Set by the draw path once a device has validated and drawn with this
    // alternative; the registry never reads it.
    bool validated = false;
};

}  // namespace qrn
