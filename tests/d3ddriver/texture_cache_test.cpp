#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "draw_support.h"
#include "engine/D3DDriver/d3d_texture.h"
#include "engine/core/exceptions.h"
#include "engine/render/render_exceptions.h"
#include "engine/render/texture.h"
#include "fake_device_fixture.h"

namespace qrn::testing {
namespace {

// Levels of an A8R8G8B8 image from `side` down to 1, each pixel `argb`.
MemoryImage mip_chain(std::uint32_t side, std::uint32_t argb)
{
    std::vector<std::vector<std::uint8_t>> levels;
    for (std::uint32_t s = side; s >= 1; s /= 2) {
        levels.push_back(MemoryImage::pixels(std::vector<std::uint32_t>(std::size_t(s) * s, argb)));
    }
    return MemoryImage(PF_A8R8G8B8, side, side, std::move(levels));
}

// An image whose reading fails.
class BrokenImage final : public ImageProducer {
public:
    void open() override { ++opens; }
    void close() override { ++closes; }
    bool query_flag() override { return false; }
    ImageDescriptor descriptor() override { return {PF_A8R8G8B8, 4, 4}; }
    int level_count() override { return 1; }
    void read(void*, const ImageDescriptor&) override { throw std::runtime_error("damaged image"); }

    int opens = 0;
    int closes = 0;
};

class TextureCacheTest : public FakeDeviceTest {
protected:
    D3DRenderDevice& ready()
    {
        if (!device().direct3d_device()) device().go_windowed();
        back_end().clear_calls();
        return device();
    }
};

TEST_F(TextureCacheTest, ASimpleTextureIsReadLevelByLevelOnceAndKept)
{
    MemoryImage image = mip_chain(256, 0xFF336699);
    SimpleTexture texture;
    texture.image = &image;
    ready().prepare_texture(&texture);
    // Levels down to 4 x 4: seven.
    EXPECT_EQ(args("CreateTexture"), std::vector<std::string>{"256, 256, 7, 0, 21, 1"});
    EXPECT_EQ(back_end().count("GetSurfaceLevel"), 7u);
    EXPECT_EQ(back_end().count("LockRect"), 7u);
    EXPECT_EQ(back_end().count("UnlockRect"), 7u);
    EXPECT_EQ(image.reads, 7);
    EXPECT_EQ(image.opens, 1);
    EXPECT_EQ(image.closes, 1);
    EXPECT_EQ(device().texture_count(), 1u);
    std::uint32_t bytes = 0;
    for (std::uint32_t s = 256; s >= 4; s /= 2) bytes += s * s * 4;
    EXPECT_EQ(device().texture_memory(), bytes);

    device().prepare_texture(&texture);
    EXPECT_EQ(image.opens, 1);
    EXPECT_EQ(device().texture_count(), 1u);
}

TEST_F(TextureCacheTest, RowsLandAtThePitchDirect3DReports)
{
    back_end().pitch_padding = 8;
    MemoryImage image(PF_A8R8G8B8, 2, 2, {MemoryImage::pixels({0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004})});
    SimpleTexture texture;
    texture.image = &image;
    back_end().config.caps.TextureCaps &= ~D3DPTEXTURECAPS_MIPMAP;
    auto* made = dynamic_cast<D3DSimpleTexture*>(ready().device_texture(&texture));
    ASSERT_NE(made, nullptr);
    auto* d3d = static_cast<IDirect3DTexture8*>(made->d3d_texture());
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(d3d->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    ASSERT_EQ(locked.Pitch, 16);
    const auto* rows = static_cast<const std::uint8_t*>(locked.pBits);
    EXPECT_EQ(rows[0], 1);
    EXPECT_EQ(rows[4], 2);
    EXPECT_EQ(rows[16], 3);
    EXPECT_EQ(rows[20], 4);
    d3d->UnlockRect(0);
}

TEST_F(TextureCacheTest, SidesFollowTheDevicesTextureCaps)
{
    back_end().config.caps.TextureCaps |= D3DPTEXTURECAPS_POW2;
    back_end().config.caps.TextureCaps &= ~D3DPTEXTURECAPS_MIPMAP;
    MemoryImage image(PF_A8R8G8B8, 300, 200, {std::vector<std::uint8_t>(300 * 200 * 4)});
    SimpleTexture texture;
    texture.image = &image;
    ready().prepare_texture(&texture);
    EXPECT_EQ(args("CreateTexture"), std::vector<std::string>{"512, 256, 1, 0, 21, 1"});
}

TEST_F(TextureCacheTest, AFailedUploadClosesTheImageStoresNothingAndIsTriedAgain)
{
    BrokenImage broken;
    SimpleTexture damaged;
    damaged.image = &broken;
    EXPECT_THROW(ready().prepare_texture(&damaged), std::runtime_error);
    EXPECT_EQ(broken.closes, broken.opens);
    EXPECT_EQ(device().texture_count(), 0u);

    MemoryImage image = MemoryImage::solid(4, 4, 0xFFFFFFFF);
    SimpleTexture texture;
    texture.image = &image;
    back_end().fail_nth("CreateTexture", 2, E_OUTOFMEMORY);  // the first was the damaged one
    try {
        device().prepare_texture(&texture);
        FAIL() << "no exception";
    } catch (const D3DCallFailedException& e) {
        EXPECT_EQ(std::string(e.what()).substr(0, 70),
                  "Could not load texture because IDirect3D8::CreateTexture call failed.\n");
    }
    EXPECT_EQ(image.closes, 1);
    back_end().fail_nth("LockRect", 2, D3DERR_INVALIDCALL);
    try {
        device().prepare_texture(&texture);
        FAIL() << "no exception";
    } catch (const D3DCallFailedException& e) {
        EXPECT_EQ(std::string(e.what()).substr(0, 65),
                  "Could not load texture because IDirect3D8::LockRect call failed.\n");
    }
    EXPECT_EQ(image.closes, 2);
    device().prepare_texture(&texture);
    EXPECT_EQ(device().texture_count(), 1u);
}

TEST_F(TextureCacheTest, ACubeTextureIsFilledInSystemMemoryAndMovedToTheDevice)
{
    std::vector<MemoryImage> faces;
    for (int f = 0; f < 6; ++f) faces.push_back(mip_chain(4, 0xFF000000u + std::uint32_t(f)));
    CubicTexture cube;
    for (int f = 0; f < 6; ++f) cube.faces[f] = &faces[f];
    ready().prepare_texture(&cube);
    const std::vector<std::string> created = args("CreateCubeTexture");
    EXPECT_EQ(created, (std::vector<std::string>{"4, 3, 0, 21, 2", "4, 3, 0, 21, 0"}));
    EXPECT_EQ(back_end().count("GetCubeMapSurface"), 18u);
    EXPECT_EQ(back_end().count("UpdateTexture"), 1u);
    for (const MemoryImage& face : faces) {
        EXPECT_EQ(face.opens, 1);
        EXPECT_EQ(face.closes, 1);
        EXPECT_EQ(face.reads, 3);
    }
    EXPECT_EQ(device().texture_memory(), 6u * (64 + 16 + 4));
}

TEST_F(TextureCacheTest, WithoutCubeTexturesACubeIsAMissingTexture)
{
    back_end().config.caps.TextureCaps &= ~D3DPTEXTURECAPS_CUBEMAP;
    MemoryImage face = MemoryImage::solid(4, 4, 0xFF00FF00);
    CubicTexture cube;
    cube.faces.fill(&face);
    ready().prepare_texture(&cube);
    EXPECT_EQ(device().texture_count(), 0u);
    device().set_texture(2, &cube);
    EXPECT_EQ(back_end().count("SetTexture"), 0u);
    EXPECT_EQ(face.opens, 0);
}

TEST_F(TextureCacheTest, TexturesWithoutImagesOrOfOtherKindsHaveNoDeviceTexture)
{
    SimpleTexture empty;
    CubicTexture partial;
    ready();
    EXPECT_EQ(device().device_texture(&empty), nullptr);
    EXPECT_EQ(device().device_texture(&partial), nullptr);
    EXPECT_EQ(device().texture_count(), 0u);
}

TEST_F(TextureCacheTest, SettingNoTextureIsAProgrammingError)
{
    try {
        ready().set_texture(0, nullptr);
        FAIL() << "no assertion";
    } catch (const AssertionException& e) {
        EXPECT_EQ(e.expression(), "texture!=0");
        EXPECT_EQ(e.line(), 385);
    }
}

TEST_F(TextureCacheTest, ADestroyedTextureLeavesTheCacheAndItsStage)
{
    MemoryImage image = MemoryImage::solid(4, 4, 0xFFFFFFFF);
    auto texture = std::make_unique<SimpleTexture>();
    texture->image = &image;
    ready().set_texture(0, texture.get());
    EXPECT_EQ(device().texture_count(), 1u);
    device().set_texture(0, texture.get());
    EXPECT_EQ(back_end().count("SetTexture"), 1u);

    // A texture at the same address afterwards is a new texture.
    device().texture_destroyed(texture.get());
    EXPECT_EQ(device().texture_count(), 0u);
    device().set_texture(0, texture.get());
    EXPECT_EQ(back_end().count("SetTexture"), 2u);
    EXPECT_EQ(back_end().count("CreateTexture"), 2u);

    texture.reset();  // tells every device
    EXPECT_EQ(device().texture_count(), 0u);
}

TEST_F(TextureCacheTest, RenderingIntoATextureAndBackIntoTheBackBuffer)
{
    IDirect3DSurface8* back_buffer = nullptr;
    ready().direct3d_device()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back_buffer);
    RenderTargetTexture target(64, 32);
    device().set_render_target(&target);
    EXPECT_EQ(args("CreateTexture"), std::vector<std::string>{"64, 32, 1, 1, 22, 0"});  // render target, default pool
    EXPECT_EQ(args("CreateDepthStencilSurface").size(), 1u);
    IDirect3DSurface8* current = nullptr;
    device().direct3d_device()->GetRenderTarget(&current);
    EXPECT_NE(current, back_buffer);
    current->Release();
    EXPECT_EQ(device().texture_memory(), 0u);

    device().set_render_target(nullptr);
    device().direct3d_device()->GetRenderTarget(&current);
    EXPECT_EQ(current, back_buffer);
    current->Release();
    back_buffer->Release();

    SimpleTexture plain;
    MemoryImage image = MemoryImage::solid(4, 4, 0xFFFFFFFF);
    plain.image = &image;
    EXPECT_THROW(device().set_render_target(&plain), AssertionException);
}

// ---- Device life ----

class DeviceLifeTest : public TextureCacheTest {
protected:
    void draw()
    {
        RenderItem item;
        item.primitive_type = IndexProducer::TRIANGLE_LIST;
        item.method = &method_;
        item.parameters = &source_;
        item.streams = {&geometry_};
        item.indices = &indices_;
        item.vertex_count = 3;
        item.primitive_count = 1;
        device().draw_indexed(&item);
    }

    MemoryImage image_ = MemoryImage::solid(4, 4, 0xFFFFFFFF);
    SimpleTexture texture_;
    TestGeometry geometry_{{{CT_FLOAT3, VC_POSITION}, {CT_FLOAT2, VC_TEXCOORD0}}, 3};
    TestIndices indices_{{0, 1, 2}};
    TestSource source_;
    RenderMethod method_ = method({kFFTransform}, 2);
};

TEST_F(DeviceLifeTest, ReleasingTheDeviceFreesWhatItMade)
{
    texture_.image = &image_;
    source_.diffuse = &texture_;
    ready().set_immediate(true);
    draw();
    EXPECT_EQ(device().texture_count(), 1u);
    EXPECT_EQ(device().vertex_buffer_count(), 1u);
    device().release_device();
    EXPECT_EQ(device().texture_count(), 0u);
    EXPECT_EQ(device().vertex_buffer_count(), 0u);
}

TEST_F(DeviceLifeTest, AfterARecoveredDeviceTheNextDrawMakesAndSetsEverythingAgain)
{
    texture_.image = &image_;
    source_.diffuse = &texture_;
    ready().set_immediate(true);
    draw();
    back_end().cooperative_level = D3DERR_DEVICENOTRESET;
    device().present(0);
    EXPECT_EQ(back_end().count("Reset"), 1u);
    EXPECT_EQ(device().texture_count(), 0u);
    EXPECT_EQ(device().vertex_buffer_count(), 0u);

    back_end().clear_calls();
    draw();
    for (const char* made :
         {"CreateTexture", "CreateVertexBuffer", "CreateIndexBuffer", "CreateVertexShader", "CreatePixelShader",
          "SetTexture", "SetVertexShader", "SetPixelShader", "SetStreamSource", "SetIndices", "DrawIndexedPrimitive"}) {
        EXPECT_EQ(back_end().count(made), 1u) << made;
    }
}

}  // namespace
}  // namespace qrn::testing
