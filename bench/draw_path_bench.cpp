// The engine's draw path: frames of 1,000 queued draws through
// D3DRenderDevice (render list, alternative, vertex processor, pixel shader,
// parameter source, state caches, buffers and textures).
//
// On the recording fake back end the draws share everything (method, source,
// texture, geometry): the figures are the CPU time per draw of the engine's
// path and, as counters, the calls that reached the back end per draw
// (back_end_calls_per_draw, counted over the 1,000 draws after a first frame
// has made everything) and the state, texture and shader calls among them
// (state_calls_per_draw). A second case gives every draw its own world matrix.
//
// On the OpenGL back end the frame is bench/d3d8_bench.cpp's scene drawn
// through the engine: 12 textured triangles per draw from one static buffer,
// each draw with its own world matrix, the texture alternating every draw and
// blending toggled every 10 draws; a frame is clear, the draws, present and a
// 1x1 read-back. Compare its CPU time per frame with BM_RawGlFrame of
// bench_d3d8; on a shared machine run both with LP_NUM_THREADS=0, so that
// llvmpipe renders on the calling thread, and compare CPU rather than wall time.

#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/D3DDriver/d3d_render_device.h"
#include "engine/image/image_producer.h"
#include "engine/image/pixel_format.h"
#include "engine/math/matrix.h"
#include "engine/render/geometry_producer.h"
#include "engine/render/index_producer.h"
#include "engine/render/render_item.h"
#include "engine/render/render_method.h"
#include "engine/render/shader_parameter_source.h"
#include "engine/render/texture.h"
#include "engine/scene/engine_context.h"
#include "platform/d3d8/caps.h"
#include "platform/d3d8/fake/fake_direct3d.h"
#include "platform/win32/window.h"

namespace {

using namespace qrn;
using namespace d3d8;

constexpr int kDraws = 1000;
constexpr int kTrianglesPerDraw = 12;

struct Vertex {
    float x, y, z;
    float u, v;
};

// A ring of 12 triangles around the origin, radius 0.05 (as in bench_d3d8).
class RingGeometry final : public GeometryProducer {
public:
    RingGeometry()
    {
        for (int i = 0; i < kTrianglesPerDraw; ++i) {
            const float a0 = float(i) / kTrianglesPerDraw * 6.2831853f;
            const float a1 = float(i + 1) / kTrianglesPerDraw * 6.2831853f;
            vertices_.push_back({0, 0, 0.5f, 0.5f, 0.5f});
            vertices_.push_back({0.05f * std::cos(a0), 0.05f * std::sin(a0), 0.5f, std::cos(a0), std::sin(a0)});
            vertices_.push_back({0.05f * std::cos(a1), 0.05f * std::sin(a1), 0.5f, std::cos(a1), std::sin(a1)});
        }
    }
    std::uint32_t class_id() const override { return 0x7E570B01; }
    void vertex_format(VertexFormat& format, std::uint32_t& count) const override
    {
        format = {{CT_FLOAT3, VC_POSITION}, {CT_FLOAT2, VC_TEXCOORD0}};
        count = std::uint32_t(vertices_.size());
    }
    void fill(void* destination, std::uint32_t first, std::uint32_t count) override
    {
        std::memcpy(destination, vertices_.data() + first, count * sizeof(Vertex));
    }

private:
    std::vector<Vertex> vertices_;
};

// An 8 x 8 image of one colour.
class SolidImage final : public ImageProducer {
public:
    explicit SolidImage(std::uint32_t argb) : argb_(argb) {}
    bool query_flag() override { return false; }
    ImageDescriptor descriptor() override { return {PF_A8R8G8B8, 8, 8}; }
    int level_count() override { return 1; }
    void read(void* destination, const ImageDescriptor& wanted) override
    {
        auto* pixels = static_cast<std::uint32_t*>(destination);
        for (std::uint32_t i = 0; i < wanted.width * wanted.height; ++i) pixels[i] = argb_;
    }

private:
    std::uint32_t argb_;
};

// One draw's parameters: a world matrix, a map, blending on or off; no culling,
// no depth test, no lights.
class DrawSource final : public ShaderParameterSource, public RasterizerSP, public TransformSP {
public:
    RasterizerSP* rasterizer() override { return this; }
    TransformSP* transform() override { return this; }
    Texture* diffuse_map() override { return map; }

    std::uint32_t cull_mode() const override { return 0; }
    std::uint32_t fill_mode() const override { return 2; }
    std::uint32_t depth_mode() const override { return 0; }
    std::uint32_t source_blend() const override { return blend ? 4 : 1; }
    std::uint32_t destination_blend() const override { return blend ? 5 : 0; }
    std::uint32_t texcoord_wrap(std::uint32_t) const override { return 0; }

    const Matrix* world() const override { return &world_matrix; }
    const Matrix* view() const override { return &Matrix::identity(); }
    const Matrix* projection() const override { return &Matrix::identity(); }

    Matrix world_matrix;
    Texture* map = nullptr;
    bool blend = false;
};

// World matrix of draw i: a translation over a 40 x 25 grid (as in bench_d3d8).
Matrix world_matrix(int i)
{
    Matrix m;
    m.set_translation({-0.95f + 0.048f * float(i % 40), -0.95f + 0.076f * float(i / 40), 0.0f});
    return m;
}

// The scene: 1,000 items drawing the ring with the map shown unlit (pixel
// shader 4) after fixed-function transformation.
struct Scene {
    explicit Scene(bool own_worlds, bool alternate)
    {
        images[0] = std::make_unique<SolidImage>(0xFF2080FF);
        images[1] = std::make_unique<SolidImage>(0x80FF8000);
        for (int t = 0; t < 2; ++t) textures[t].image = images[t].get();
        alternative.program = {23};
        alternative.pixel_shader = 4;
        sources.resize(own_worlds || alternate ? kDraws : 1);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (own_worlds) sources[i].world_matrix = world_matrix(int(i));
            sources[i].map = &textures[alternate ? i & 1 : 0];
            sources[i].blend = alternate && (i / 10) & 1;
        }
        items.resize(kDraws);
        for (int i = 0; i < kDraws; ++i) {
            RenderItem& item = items[std::size_t(i)];
            item.layer = 0;
            item.primitive_type = IndexProducer::TRIANGLE_LIST;
            item.method = &alternative;
            item.parameters = &sources[sources.size() == 1 ? 0 : std::size_t(i)];
            item.streams = {&ring};
            item.primitive_count = kTrianglesPerDraw;
        }
    }

    void draw(D3DRenderDevice& device)
    {
        device.begin_scene();
        device.clear(D3DCLEAR_TARGET);
        for (RenderItem& item : items) device.draw(&item);
        device.end_scene();
        device.present(0);
    }

    std::unique_ptr<SolidImage> images[2];
    SimpleTexture textures[2];
    RingGeometry ring;
    RenderMethod alternative;
    std::vector<DrawSource> sources;
    std::vector<RenderItem> items;
};

void fake_frames(benchmark::State& state, bool own_worlds)
{
    EngineContext context("");
    win32::Window window("bench", 64, 64);
    auto back_end = std::make_shared<fake::FakeBackEnd>();
    back_end->config = fake::FakeConfig::standard();
    D3DRenderDevice device(window.handle(), "data\\d3d", [back_end](UINT version) -> IDirect3D8* {
        return version == D3D_SDK_VERSION ? fake::create_direct3d(back_end) : nullptr;
    });
    device.go_windowed();
    Scene scene(own_worlds, false);
    scene.draw(device);  // makes the processor, shader, texture and buffer

    std::size_t calls = 0, state_calls = 0;
    for (auto _ : state) {
        back_end->clear_calls();
        scene.draw(device);
        state.PauseTiming();
        calls += back_end->calls.size();
        for (const char* name : {"SetRenderState", "SetTextureStageState", "SetTexture", "SetVertexShader",
                                 "SetPixelShader", "SetTransform", "SetStreamSource", "SetIndices"}) {
            state_calls += back_end->count(name);
        }
        state.ResumeTiming();
    }
    // The frame's own calls (BeginScene, Clear, EndScene, Present) are a few per 1,000 draws.
    const double draws = double(state.iterations()) * kDraws;
    state.counters["back_end_calls_per_draw"] = double(calls) / draws;
    state.counters["state_calls_per_draw"] = double(state_calls) / draws;
    state.SetItemsProcessed(state.iterations() * kDraws);
}

void BM_DrawPathFakeSharedState(benchmark::State& state) { fake_frames(state, false); }
BENCHMARK(BM_DrawPathFakeSharedState)->Unit(benchmark::kMicrosecond);

void BM_DrawPathFakeOwnWorlds(benchmark::State& state) { fake_frames(state, true); }
BENCHMARK(BM_DrawPathFakeOwnWorlds)->Unit(benchmark::kMicrosecond);

void BM_DrawPathGlFrame(benchmark::State& state)
{
    EngineContext context("");
    win32::Window window("bench", 256, 256);
    std::unique_ptr<D3DRenderDevice> device;
    try {
        device = std::make_unique<D3DRenderDevice>(window.handle(), "data\\d3d");
        device->go_windowed();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    device->set_clear_colour(0xFF000060);
    Scene scene(true, true);
    scene.draw(*device);
    unsigned char pixel[4];
    for (auto _ : state) {
        scene.draw(*device);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        benchmark::DoNotOptimize(pixel[0]);
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_DrawPathGlFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
