#include <gtest/gtest.h>

#include "engine/image/pixel_format.h"
#include "engine/render/render_exceptions.h"
#include "engine/render/texture_layout.h"

namespace qrn {
namespace {

TextureCaps roomy_caps()
{
    TextureCaps caps;
    caps.mipmap = true;
    caps.cubemap = true;
    caps.mip_cubemap = true;
    caps.max_width = 4096;
    caps.max_height = 4096;
    return caps;
}

TEST(SimpleTextureLayout, SizeAndLevelRules)
{
    struct Case {
        const char* name;
        ImageDescriptor image;
        int stored_levels;
        bool scalable;
        std::uint32_t code;
        bool reduced;
        void (*tweak)(TextureCaps&);
        TextureLayout expected;
    };
    auto none = [](TextureCaps&) {};
    // clang-format off
    const Case cases[] = {
        {"plain size, levels down to 4 pixels", {PF_A8R8G8B8, 256, 256}, 0, false, PF_A8R8G8B8, false, none,
         {256, 256, 7}},
        {"powers of two", {PF_R8G8B8, 300, 200}, 1, true, PF_X8R8G8B8, false, [](TextureCaps& c) { c.pow2 = true; },
         {512, 256, 1}},
        {"reduced size halves a scalable image", {PF_A8R8G8B8, 512, 512}, 1, true, PF_A8R8G8B8, true, none,
         {256, 256, 1}},
        {"reduced size keeps a one-level stored image", {PF_DXT1, 512, 512}, 1, false, PF_DXT1, true, none,
         {512, 512, 1}},
        {"reduced size halves a two-level stored image", {PF_DXT1, 512, 512}, 2, false, PF_DXT1, true, none,
         {256, 256, 2}},
        {"aspect cap raises the short side", {PF_A8R8G8B8, 256, 32}, 1, true, PF_A8R8G8B8, false,
         [](TextureCaps& c) { c.max_aspect_ratio = 2; }, {256, 128, 1}},
        {"aspect cap on a tall image", {PF_A8R8G8B8, 16, 256}, 0, false, PF_A8R8G8B8, false,
         [](TextureCaps& c) { c.max_aspect_ratio = 4; }, {64, 256, 5}},
        {"DXT sides round up to blocks", {PF_DXT5, 6, 10}, 0, false, PF_DXT5, false, none, {8, 12, 2}},
        {"square only takes the larger side", {PF_A8R8G8B8, 64, 16}, 0, false, PF_A8R8G8B8, false,
         [](TextureCaps& c) { c.square_only = true; }, {64, 64, 5}},
        {"clamped to the maximum sides", {PF_A8R8G8B8, 8192, 100}, 1, false, PF_A8R8G8B8, false, none,
         {4096, 100, 1}},
        {"a 2 x 2 image has one level", {PF_A8R8G8B8, 2, 2}, 0, false, PF_A8R8G8B8, false, none, {2, 2, 1}},
        {"a zero side becomes 1", {PF_A8R8G8B8, 0, 8}, 0, false, PF_A8R8G8B8, false, none, {1, 8, 1}},
        {"no mipmapping, one level", {PF_A8R8G8B8, 256, 256}, 9, false, PF_A8R8G8B8, false,
         [](TextureCaps& c) { c.mipmap = false; }, {256, 256, 1}},
        {"levels stop at the stored count", {PF_A8R8G8B8, 256, 256}, 3, false, PF_A8R8G8B8, false, none,
         {256, 256, 3}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextureCaps caps = roomy_caps();
        c.tweak(caps);
        EXPECT_EQ(simple_texture_layout(c.image, c.stored_levels, c.scalable, c.code, caps, c.reduced), c.expected);
    }
}

TEST(CubeTextureLayout, EdgeFromTheLargerSideOfFaceZero)
{
    TextureCaps caps = roomy_caps();
    caps.cubemap_pow2 = true;
    EXPECT_EQ(cube_texture_layout({PF_A8R8G8B8, 100, 64}, 0, PF_A8R8G8B8, caps), (TextureLayout{128, 128, 8}));
    EXPECT_EQ(cube_texture_layout({PF_A8R8G8B8, 100, 64}, 3, PF_A8R8G8B8, caps), (TextureLayout{128, 128, 3}));
    caps.cubemap_pow2 = false;
    caps.mip_cubemap = false;
    EXPECT_EQ(cube_texture_layout({PF_DXT1, 6, 2}, 0, PF_DXT1, caps), (TextureLayout{8, 8, 1}));
    caps.cubemap = false;
    EXPECT_THROW(cube_texture_layout({PF_A8R8G8B8, 64, 64}, 0, PF_A8R8G8B8, caps), CapabilityViolationException);
}

}  // namespace
}  // namespace qrn
