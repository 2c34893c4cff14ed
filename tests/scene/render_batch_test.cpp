#include <gtest/gtest.h>

#include "engine/scene/render_batch.h"

namespace qrn {
namespace {

TEST(RenderBatch, IndexCountsFollowThePrimitiveType)
{
    const struct {
        const char* what;
        std::uint32_t type, primitives, indices;
    } cases[] = {
        {"point list", 0, 7, 7},
        {"line list", 1, 7, 14},
        {"line strip", 2, 7, 8},
        {"triangle list", 3, 7, 21},
        {"triangle strip", 4, 7, 9},
        {"triangle fan", 5, 7, 9},
        {"no primitives of a strip", 4, 0, 2},
        {"an unknown type", 6, 7, 0},
        {"a hostile type", 0xFFFFFFFF, 7, 0},
    };
    for (const auto& c : cases) {
        RenderBatch batch;
        batch.primitive_type = c.type;
        batch.primitive_count = c.primitives;
        EXPECT_EQ(index_count(batch), c.indices) << c.what;
    }
}

}  // namespace
}  // namespace qrn
