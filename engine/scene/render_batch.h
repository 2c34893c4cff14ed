#pragma once

#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/render/render_item.h"

namespace qrn {

// One draw call of a drawable, queued in the render list of its layer; the
// drawable owns it and keeps it unchanged until its list has been drawn.
using RenderBatch = RenderItem;

// The render layers of the scene graph's drawables (models carry their own).
inline constexpr std::uint32_t kTrailLayer = 2;
inline constexpr std::uint32_t kBillboardLayer = 3;
inline constexpr std::uint32_t kParticleLayer = 3;
inline constexpr std::uint32_t kHaloLayer = 3;
inline constexpr std::uint32_t kSpriteLayer = 4;

// The indices a draw of count primitives of the type code reads (0 point list,
// 1 line list, 2 line strip, 3 triangle list, 4 triangle strip, 5 triangle
// fan); 0 for codes beyond those.
constexpr std::uint32_t index_count(std::uint32_t primitive_type, std::uint32_t count) noexcept
{
    constexpr std::uint32_t kMultiplier[6] = {1, 2, 1, 3, 1, 1};
    constexpr std::uint32_t kAddend[6] = {0, 0, 1, 0, 2, 2};
    return primitive_type < 6 ? kMultiplier[primitive_type] * count + kAddend[primitive_type] : 0;
}

inline std::uint32_t index_count(const RenderBatch& batch) noexcept
{
    return index_count(batch.primitive_type, batch.primitive_count);
}

// The depth key of a drawable at world position p: its view-space z, the z
// column of the view matrix applied to p (row vectors).
inline float view_depth(const Matrix& view, const Vector3& p) noexcept
{
    return view.m[0][2] * p.x + view.m[1][2] * p.y + view.m[2][2] * p.z + view.m[3][2];
}

}  // namespace qrn
