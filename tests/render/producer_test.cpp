#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/render/geometry_producer.h"
#include "engine/render/index_producer.h"
#include "engine/scene/engine_context.h"
#include "recording_device.h"

namespace qrn {
namespace {

// A quad's corners with a position and a colour per vertex.
class QuadProducer : public GeometryProducer {
public:
    std::uint32_t class_id() const override { return 0x7E571001; }
    void vertex_format(VertexFormat& format, std::uint32_t& count) const override
    {
        format = {{CT_FLOAT3, VC_POSITION}, {CT_COLOR, VC_COLOR0}};
        count = 4;
    }
    void fill(void* destination, std::uint32_t first, std::uint32_t count) override
    {
        auto* out = static_cast<std::uint8_t*>(destination);
        for (std::uint32_t v = first; v < first + count; ++v, out += 16) {
            const float position[3] = {float(v & 1), float(v >> 1), 0};
            const std::uint32_t colour = 0xFF000000u | v;
            std::memcpy(out, position, 12);
            std::memcpy(out + 12, &colour, 4);
        }
    }
};

class QuadIndices : public IndexProducer {
public:
    std::uint32_t class_id() const override { return 0x7E571002; }
    Volatility volatility() const override { return Volatility::STREAMED; }
    void index_format(std::uint32_t& primitive_type, std::uint32_t& count) const override
    {
        primitive_type = TRIANGLE_LIST;
        count = 6;
    }
    void fill(std::uint16_t* destination, std::uint32_t first, std::uint32_t count) override
    {
        const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        std::memcpy(destination, indices + first, count * 2);
    }
};

TEST(GeometryProducer, FillsInterleavedVerticesFromTheFirstAsked)
{
    QuadProducer quad;
    VertexFormat format = {{CT_FLOAT4, VC_AUX1}};  // replaced, not appended to
    std::uint32_t count = 0;
    quad.vertex_format(format, count);
    ASSERT_EQ(format.size(), 2u);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(vertex_size(format), 16u);
    EXPECT_EQ(quad.volatility(), Volatility::STATIC);
    EXPECT_TRUE(quad.is_a(PersistentObject::type_id));
    EXPECT_FALSE(quad.is_a(quad.class_id()));  // the producer bases have no id of their own

    std::vector<std::uint8_t> buffer(2 * 16);
    quad.fill(buffer.data(), 2, 2);
    float x, y;
    std::uint32_t colour;
    std::memcpy(&y, &buffer[16 + 4], 4);
    std::memcpy(&x, &buffer[16], 4);
    std::memcpy(&colour, &buffer[16 + 12], 4);
    EXPECT_EQ(x, 1.0f);  // vertex 3
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(colour, 0xFF000003u);
}

TEST(IndexProducer, ReportsItsPrimitivesAndFillsAWindow)
{
    QuadIndices indices;
    std::uint32_t type = 99, count = 0;
    indices.index_format(type, count);
    EXPECT_EQ(type, IndexProducer::TRIANGLE_LIST);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(indices.volatility(), Volatility::STREAMED);
    std::uint16_t window[3] = {};
    indices.fill(window, 3, 3);
    EXPECT_EQ(window[0], 2);
    EXPECT_EQ(window[2], 3);
}

TEST(IndexProducer, VerticesPerPrimitiveCountByType)
{
    const std::uint64_t expected[] = {10, 20, 11, 30, 12, 12};
    for (std::uint32_t type = 0; type < 6; ++type) EXPECT_EQ(primitive_vertex_count(type, 10), expected[type]);
    EXPECT_EQ(primitive_vertex_count(6, 10), 0u);
    EXPECT_EQ(primitive_vertex_count(IndexProducer::TRIANGLE_LIST, 0xFFFFFFFF), 3ull * 0xFFFFFFFF);
}

TEST(Producers, DestructionTellsEveryDeviceWhileTheyAreStillProducers)
{
    EngineContext context("");
    testing::RecordingDevice first;
    testing::RecordingDevice second;
    std::string geometry_line, index_line;
    {
        QuadProducer quad;
        QuadIndices indices;
        geometry_line =
            testing::RecordingDevice::line("geometry_producer_destroyed", static_cast<GeometryProducer*>(&quad));
        index_line = testing::RecordingDevice::line("index_producer_destroyed", static_cast<IndexProducer*>(&indices));
    }
    const std::vector<std::string> expected = {index_line, geometry_line};
    EXPECT_EQ(first.heard, expected);
    EXPECT_EQ(second.heard, expected);
}

}  // namespace
}  // namespace qrn
