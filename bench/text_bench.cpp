// Text drawing: frames of 200 strings of 40 glyphs each, every string one
// Text (one indexed draw whose glyph rectangles are laid out again and
// streamed into the device's dynamic vertex and index buffers at every
// render), in one 256 x 256 font sheet of 224 cells, drawn through the
// "Text" alternative (GouraudDiffuse after fixed-function transformation,
// alpha-blended). The strings stand in a 4 x 50 grid, each about 0.45 x 0.028
// screen units, on a 640 x 480 window.
//
// BM_TextFramesGl: a frame is begin_scene, clear, the 200 renders, end_scene
// (which draws the render list), present and a 1x1 read-back that waits for
// llvmpipe to finish. The figure is frames per second of wall time (counter
// "fps"); on a shared machine LP_NUM_THREADS=0 makes llvmpipe render on the
// calling thread, so that CPU time tells more than wall time.
//
// BM_TextFramesFake: the same frames on the recording fake back end: the
// engine's own cost per frame (layout, vertex and index fill, draw path)
// without a rasterizer, plus the fake's recording of every call it gets.

#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/D3DDriver/d3d_render_device.h"
#include "engine/image/image_producer.h"
#include "engine/image/pixel_conversion.h"
#include "engine/image/pixel_format.h"
#include "engine/render/render_method.h"
#include "engine/scene/engine_context.h"
#include "engine/text/image_font.h"
#include "engine/text/text.h"
#include "platform/d3d8/fake/fake_direct3d.h"
#include "platform/win32/window.h"

namespace {

using namespace qrn;
using namespace d3d8;

constexpr int kStrings = 200;
constexpr int kGlyphsPerString = 40;
constexpr std::uint32_t kSheetSide = 256;

// A Latin font sheet: 14 rows of 16 cells of 15 x 17 texels between magenta
// grid lines (codes 32 to 255), each cell inked in a pattern of its own.
class SheetImage final : public ImageProducer {
public:
    SheetImage() : pixels_(kSheetSide * kSheetSide, 0)
    {
        constexpr std::uint32_t kGrid = 0xFFFF00FF;
        for (std::uint32_t row = 0; row < 14; ++row) {
            const std::uint32_t top = row * 18;
            for (std::uint32_t x = 0; x < kSheetSide; ++x) pixels_[top * kSheetSide + x] = kGrid;
            for (std::uint32_t y = top + 1; y < top + 18; ++y) {
                for (std::uint32_t column = 0; column <= 16; ++column) {
                    pixels_[y * kSheetSide + std::min(column * 16, kSheetSide - 1)] = kGrid;
                }
                for (std::uint32_t x = 0; x < kSheetSide; ++x) {
                    std::uint32_t& p = pixels_[y * kSheetSide + x];
                    if (p != kGrid && ((x * 7 + y * 3 + row) % 5) < 2) p = 0xFFFFFFFF;
                }
            }
        }
        for (std::uint32_t x = 0; x < kSheetSide; ++x) pixels_[252 * kSheetSide + x] = kGrid;  // closes the last row
    }
    bool query_flag() override { return false; }
    ImageDescriptor descriptor() override { return {PF_A8R8G8B8, kSheetSide, kSheetSide}; }
    int level_count() override { return 1; }
    void read(void* destination, const ImageDescriptor& wanted) override
    {
        convert_pixels(pixels_.data(), destination, descriptor(), wanted, kSheetSide, kSheetSide);
    }

private:
    std::vector<std::uint32_t> pixels_;
};

// The 200 texts of a frame, each of 40 printable characters.
struct TextScene {
    TextScene() : font(sheet)
    {
        alternative.program = {23};    // d3dff_transform
        alternative.pixel_shader = 2;  // GouraudDiffuse
        texts.reserve(kStrings);
        for (int i = 0; i < kStrings; ++i) {
            auto& text = *texts.emplace_back(std::make_unique<Text>(&font));
            text.item().method = &alternative;
            for (int g = 0; g < kGlyphsPerString; ++g) text.text += char(33 + (i * 7 + g * 13) % 94);
            text.position = {-0.98f + 0.49f * float(i % 4), -0.74f + 0.0296f * float(i / 4)};
            text.size = {0.45f, 0.028f};
            text.colour = {1.0f, 0.9f, 0.6f, 1.0f};
        }
    }

    void draw(D3DRenderDevice& device)
    {
        device.begin_scene();
        device.clear(D3DCLEAR_TARGET);
        for (auto& text : texts) text->render(device);
        device.end_scene();
        device.present(0);
    }

    SheetImage sheet;
    LatinImageFont font;
    RenderMethod alternative;
    std::vector<std::unique_ptr<Text>> texts;
};

void BM_TextFramesGl(benchmark::State& state)
{
    EngineContext context("");
    win32::Window window("bench", 640, 480);
    std::unique_ptr<D3DRenderDevice> device;
    try {
        device = std::make_unique<D3DRenderDevice>(window.handle(), "data\\d3d");
        device->go_windowed();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    device->set_clear_colour(0xFF102030);
    TextScene scene;
    scene.draw(*device);  // makes the font texture, the processor, the shader and the buffers
    unsigned char pixel[4];
    for (auto _ : state) {
        scene.draw(*device);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        benchmark::DoNotOptimize(pixel[0]);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * kStrings * kGlyphsPerString);
}
BENCHMARK(BM_TextFramesGl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextFramesFake(benchmark::State& state)
{
    EngineContext context("");
    win32::Window window("bench", 640, 480);
    auto back_end = std::make_shared<fake::FakeBackEnd>();
    back_end->config = fake::FakeConfig::standard();
    D3DRenderDevice device(window.handle(), "data\\d3d", [back_end](UINT version) -> IDirect3D8* {
        return version == D3D_SDK_VERSION ? fake::create_direct3d(back_end) : nullptr;
    });
    device.go_windowed();
    TextScene scene;
    scene.draw(device);
    for (auto _ : state) {
        back_end->clear_calls();
        scene.draw(device);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * kStrings * kGlyphsPerString);
}
BENCHMARK(BM_TextFramesFake)->Unit(benchmark::kMicrosecond);

}  // namespace
