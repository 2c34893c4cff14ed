#include <gtest/gtest.h>

#include "engine/render/vertex_format.h"

namespace qrn {
namespace {

TEST(VertexFormat, ElementSizesPerChannelType)
{
    const std::uint32_t expected[] = {0, 4, 8, 12, 16, 4, 4, 8};
    for (std::uint32_t type = 0; type < kChannelTypeCount; ++type) EXPECT_EQ(element_size(type), expected[type]);
    EXPECT_EQ(element_size(8), 0u);
    EXPECT_EQ(element_size(0xFFFFFFFF), 0u);
}

TEST(VertexFormat, ChannelsArePackedInOrderWithoutGaps)
{
    const VertexFormat format = {
        {CT_FLOAT3, VC_POSITION}, {CT_COLOR, VC_COLOR0}, {CT_SHORT4, VC_BONEINDICES1}, {CT_FLOAT2, VC_TEXCOORD0}};
    EXPECT_EQ(vertex_size(format), 12u + 4 + 8 + 8);
    EXPECT_EQ(channel_offset(format, 0), 0u);
    EXPECT_EQ(channel_offset(format, 1), 12u);
    EXPECT_EQ(channel_offset(format, 2), 16u);
    EXPECT_EQ(channel_offset(format, 3), 24u);
    EXPECT_EQ(find_component(format, VC_TEXCOORD0), 3);
    EXPECT_EQ(find_component(format, VC_NORMAL), -1);
}

TEST(VertexFormat, NoChannelsMeansAVertexSizeOfZero)
{
    EXPECT_EQ(vertex_size(VertexFormat{}), 0u);
    EXPECT_EQ(vertex_size(VertexFormat{{CT_NONE, VC_AUX1}}), 0u);
}

TEST(VertexFormat, ComponentCodesFollowTheLinkedProgramInputs)
{
    EXPECT_EQ(VC_TEXCOORD7, 14u);
    EXPECT_EQ(VC_BONEWEIGHTS1, 17u);
    EXPECT_EQ(VC_AUX3, 24u);
    EXPECT_EQ(kVertexComponentCount, 25u);
}

}  // namespace
}  // namespace qrn
