#pragma once

#include <cstdint>
#include <vector>

namespace qrn {

// The element type of a vertex channel. Stored in model files as a u32.
enum ChannelType : std::uint32_t {
    CT_NONE = 0,
    CT_FLOAT1 = 1,
    CT_FLOAT2 = 2,
    CT_FLOAT3 = 3,
    CT_FLOAT4 = 4,
    CT_COLOR = 5,   // packed 32-bit colour
    CT_SHORT2 = 6,  // two signed 16-bit integers
    CT_SHORT4 = 7,  // four signed 16-bit integers
};
inline constexpr std::uint32_t kChannelTypeCount = 8;

// What a vertex channel means. Codes 1..24 follow the inputs of the linked
// vertex programs (component c is input c - 1). Stored in model files as a u32.
enum VertexComponent : std::uint32_t {
    VC_NONE = 0,
    VC_POSITION = 1,
    VC_NORMAL = 2,
    VC_POSITION2 = 3,
    VC_NORMAL2 = 4,
    VC_COLOR0 = 5,  // diffuse
    VC_COLOR1 = 6,  // specular
    VC_TEXCOORD0 = 7,
    VC_TEXCOORD1 = 8,
    VC_TEXCOORD2 = 9,
    VC_TEXCOORD3 = 10,
    VC_TEXCOORD4 = 11,
    VC_TEXCOORD5 = 12,
    VC_TEXCOORD6 = 13,
    VC_TEXCOORD7 = 14,
    VC_BONEINDICES1 = 15,
    VC_BONEINDICES2 = 16,
    VC_BONEWEIGHTS1 = 17,
    VC_BONEWEIGHTS2 = 18,
    VC_POINTSIZE = 19,
    VC_S = 20,  // tangent-space s axis
    VC_T = 21,  // tangent-space t axis
    VC_AUX1 = 22,
    VC_AUX2 = 23,
    VC_AUX3 = 24,
};
inline constexpr std::uint32_t kVertexComponentCount = 25;

struct VertexChannel {
    ChannelType type = CT_NONE;
    VertexComponent component = VC_NONE;

    friend bool operator==(const VertexChannel&, const VertexChannel&) = default;
};

// The channels of a vertex layout in layout order. A fill writes one record per
// vertex with the channels packed in this order, without gaps or alignment.
using VertexFormat = std::vector<VertexChannel>;

// Bytes one vertex's value of a channel type takes: 0, 4, 8, 12, 16, 4, 4, 8;
// 0 for a code outside the table.
constexpr std::uint32_t element_size(std::uint32_t type)
{
    constexpr std::uint32_t kSizes[kChannelTypeCount] = {0, 4, 8, 12, 16, 4, 4, 8};
    return type < kChannelTypeCount ? kSizes[type] : 0;
}

// The sum of the element sizes of the format's channels.
std::uint32_t vertex_size(const VertexFormat& format);

// The byte offset of channel index inside a vertex (the sizes of the channels before it).
std::uint32_t channel_offset(const VertexFormat& format, std::size_t index);

// The index of the first channel with the given component, or -1.
int find_component(const VertexFormat& format, VertexComponent component);

}  // namespace qrn
