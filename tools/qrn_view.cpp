// qrn-view: a headless viewer for the renderer data.
//   qrn-view draw <model.quorin> <out.tga> --data <folder> [--size WxH] [--eye x,y,z] [--at x,y,z]
//            [--fov degrees] [--near d] [--far d] [--background rrggbb]
//       draws every model of the file seen from the eye towards the target
//   qrn-view text <text> <out.tga> --data <folder> --font <sheet.tga> [--size WxH] [--background rrggbb]
//       draws the text with the "Text" method fitted into the middle of the
//       screen and prints that box in pixels: "box <left> <top> <right> <bottom>"
//   qrn-view probe <image.tga> [--tolerance N] <name>@<x>,<y>=<rrggbb>...
//       compares named pixels, one line per pixel; fails when any is off
//   qrn-view glyphs <sheet.tga>        prints "cells <n>", then one line per cell
//   qrn-view methods <render_methods.txt>
//       prints each render method the engine looks up with its alternatives;
//       fails when one is missing or does not end in fixed function
// The data folder is the game's working folder: its data/d3d/ holds the render
// methods and the fragment file. Images are read from the model file's folder.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/D3DDriver/d3d_render_device.h"
#include "engine/image/general_image_parser.h"
#include "engine/image/pixel_format.h"
#include "engine/image/targa_image_parser.h"
#include "engine/io/archive.h"
#include "engine/io/file_archive_locator.h"
#include "engine/persist/object_database.h"
#include "engine/render/render_method.h"
#include "engine/render/render_method_registry.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/model.h"
#include "engine/scene/rendering_environment.h"
#include "engine/text/image_font.h"
#include "engine/text/text.h"
#include "platform/d3d8/d3d8.h"
#include "platform/win32/window.h"
#include "tools/lib/image_files.h"
#include "tools/lib/output_file.h"
#include "tools/lib/render_method_check.h"
#include "tools/lib/zml_source.h"

namespace {

using namespace qrn;
using namespace qrn::tools;

class UsageError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "--key value" options after the positional arguments.
class Options {
public:
    Options(int argc, char** argv, int first)
    {
        for (int i = first; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg.rfind("--", 0) == 0) {
                if (i + 1 >= argc) throw UsageError(arg + " needs a value");
                values_[arg.substr(2)] = argv[++i];
            } else {
                positional.push_back(arg);
            }
        }
    }

    std::string get(const std::string& key, const std::string& fallback) const
    {
        const auto found = values_.find(key);
        return found == values_.end() ? fallback : found->second;
    }
    std::string need(const std::string& key) const
    {
        const auto found = values_.find(key);
        if (found == values_.end()) throw UsageError("--" + key + " is needed");
        return found->second;
    }
    std::vector<float> floats(const std::string& key, const std::string& fallback, std::size_t count) const
    {
        std::vector<float> out;
        std::string text = get(key, fallback);
        for (char& c : text) c = c == ',' || c == 'x' ? ' ' : c;
        char* cursor = text.data();
        for (;;) {
            char* end = nullptr;
            const float value = std::strtof(cursor, &end);
            if (end == cursor) break;
            out.push_back(value);
            cursor = end;
        }
        while (*cursor == ' ') ++cursor;
        if (out.size() != count || *cursor != '\0' || !std::all_of(out.begin(), out.end(), [](float v) { return std::isfinite(v); }))
            throw UsageError("--" + key + " needs " + std::to_string(count) + " numbers");
        return out;
    }
    std::uint32_t colour(const std::string& key, const std::string& fallback) const
    {
        std::uint32_t argb = 0;
        if (!parse_colour(get(key, fallback), argb)) throw UsageError("--" + key + " needs a colour rrggbb");
        return argb;
    }

    std::vector<std::string> positional;

private:
    std::map<std::string, std::string> values_;
};

// A device on a hidden window of the output size, drawing immediately.
class Viewer {
public:
    // Works in the data folder, as the game does.
    Viewer(const Options& options, const std::string& data)
        : working_(enter(data)),
          context_("data\\d3d\\render_methods.txt"),
          size_(checked_size(options.floats("size", "320x240", 2))),
          width_(std::uint32_t(size_[0])),
          height_(std::uint32_t(size_[1])),
          window_("qrn-view", width_, height_),
          device_(window_.handle(), "data\\d3d")
    {
        device_.go_windowed();
        device_.set_immediate(true);
        device_.set_clear_colour(options.colour("background", "000000"));
    }

    RenderDevice& device() { return device_; }
    RenderingEnvironment& environment() { return environment_; }
    float aspect() const { return float(width_) / float(height_); }

    // One frame of `draws`, read back as a canvas.
    template <class Draws>
    Canvas frame(Draws draws)
    {
        device_.begin_scene();
        device_.clear(d3d8::D3DCLEAR_TARGET | d3d8::D3DCLEAR_ZBUFFER);
        draws();
        device_.end_scene();
        device_.present(0);
        d3d8::IDirect3DDevice8* d3d = device_.direct3d_device();
        d3d8::IDirect3DSurface8* surface = nullptr;
        if (d3d->CreateImageSurface(width_, height_, d3d8::D3DFMT_A8R8G8B8, &surface) != d3d8::D3D_OK)
            throw std::runtime_error("cannot make a surface to read the frame into");
        Canvas canvas(width_, height_);
        d3d8::D3DLOCKED_RECT locked{};
        const bool read = d3d->GetFrontBuffer(surface) == d3d8::D3D_OK &&
                          surface->LockRect(&locked, nullptr, d3d8::D3DLOCK_READONLY) == d3d8::D3D_OK;
        if (read) {
            for (std::uint32_t y = 0; y < height_; ++y)
                std::memcpy(&canvas.at(0, y), static_cast<const char*>(locked.pBits) + y * locked.Pitch, width_ * 4);
            surface->UnlockRect();
        }
        surface->Release();
        if (!read) throw std::runtime_error("cannot read the frame back");
        return canvas;
    }

private:
    // Checked before the window is made.
    static std::vector<float> checked_size(std::vector<float> size)
    {
        if (!(size[0] >= 1 && size[1] >= 1 && size[0] <= 4096 && size[1] <= 4096)) throw UsageError("--size is out of range");
        return size;
    }

    static bool enter(const std::string& data)
    {
        std::error_code error;
        std::filesystem::current_path(data, error);
        if (error) throw std::runtime_error("cannot work in the data folder " + data);
        return true;
    }

    bool working_;
    EngineContext context_;
    RenderingEnvironment environment_;
    std::vector<float> size_;
    std::uint32_t width_, height_;
    win32::Window window_;
    D3DRenderDevice device_;
};

void write_frame(const Canvas& canvas, const std::string& output)
{
    write_file(output, tga_file(canvas, TgaPixels::rgb24, RowOrder::texture));
}

int draw_model(const Options& options)
{
    if (options.positional.size() != 2) throw UsageError("draw needs <model.quorin> <out.tga>");
    const std::filesystem::path model_file = std::filesystem::absolute(options.positional[0]);
    const std::string output = std::filesystem::absolute(options.positional[1]).string();
    Viewer viewer(options, options.need("data"));
    FileArchiveLocator locator(model_file.parent_path().string());
    const std::unique_ptr<Archive> archive = locator.open(model_file.filename().string());
    if (!archive) throw std::runtime_error("cannot read " + model_file.string());
    ObjectDatabase database;
    database.load_content(*archive);
    std::vector<Model*> models;
    for (const auto& object : database.objects()) {
        if (auto* image = dynamic_cast<GeneralImageParser*>(object.get())) image->set_locator(&locator);
        if (auto* model = dynamic_cast<Model*>(object.get())) models.push_back(model);
    }
    if (models.empty()) throw std::runtime_error(model_file.string() + " holds no model");

    const auto eye = options.floats("eye", "0,0,6", 3), at = options.floats("at", "0,0,0", 3);
    Camera camera;
    camera.field_of_view = options.floats("fov", "45", 1)[0] * 3.14159265f / 180.0f;
    // The depth range: the default suits the test models; a sky needs more.
    camera.near_distance = options.floats("near", "0.5", 1)[0];
    camera.far_distance = options.floats("far", "100", 1)[0];
    if (!(camera.near_distance > 0 && camera.far_distance > camera.near_distance))
        throw UsageError("--near and --far need 0 < near < far");
    camera.vertical_scale = viewer.aspect();
    camera.set_position({eye[0], eye[1], eye[2]});
    camera.look_at({at[0], at[1], at[2]}, {0, 1, 0});
    camera.update_transforms();
    viewer.environment().camera = &camera;
    for (Model* model : models) model->update_transforms();

    const Canvas canvas = viewer.frame([&] {
        for (Model* model : models) model->render(viewer.device());
    });
    write_frame(canvas, output);
    return 0;
}

int draw_text(const Options& options)
{
    if (options.positional.size() != 2) throw UsageError("text needs <text> <out.tga>");
    const std::filesystem::path sheet = std::filesystem::absolute(options.need("font"));
    const std::string output = std::filesystem::absolute(options.positional[1]).string();
    Viewer viewer(options, options.need("data"));
    FileArchiveLocator locator(sheet.parent_path().string());
    TargaImageParser parser(sheet.filename().string(), &locator);
    LatinImageFont font(parser);
    Text text(&font);
    text.text = options.positional[0];
    // The middle half of the screen's width, an eighth of its height.
    const float half_height = 1.0f / viewer.aspect();
    text.position = {-0.5f, -0.125f * half_height};
    text.size = {1.0f, 0.25f * half_height};
    const Canvas canvas = viewer.frame([&] { text.render(viewer.device()); });
    write_frame(canvas, output);
    const float w = float(canvas.width), h = float(canvas.height);
    const auto to_x = [&](float x) { return std::lround((x + 1.0f) / 2.0f * w); };
    const auto to_y = [&](float y) { return std::lround((y + half_height) / (2.0f * half_height) * h); };
    std::printf("box %ld %ld %ld %ld\n", to_x(text.position[0]), to_y(text.position[1]),
                to_x(text.position[0] + text.size[0]), to_y(text.position[1] + text.size[1]));
    return 0;
}

// The pixels of a TGA, top row first.
std::vector<std::uint32_t> read_tga(const std::string& path, ImageDescriptor& size)
{
    const std::filesystem::path file = std::filesystem::absolute(path);
    FileArchiveLocator locator(file.parent_path().string());
    TargaImageParser parser(file.filename().string(), &locator);
    parser.open();
    size = parser.descriptor();
    size.format = PF_A8R8G8B8;
    std::vector<std::uint32_t> pixels(std::size_t{size.width} * size.height);
    parser.read(pixels.data(), size);
    parser.close();
    return pixels;
}

int probe(const Options& options)
{
    if (options.positional.size() < 2) throw UsageError("probe needs <image.tga> and one or more name@x,y=rrggbb");
    const int tolerance = int(options.floats("tolerance", "3", 1)[0]);
    ImageDescriptor size;
    const std::vector<std::uint32_t> pixels = read_tga(options.positional[0], size);
    int off = 0;
    for (std::size_t i = 1; i < options.positional.size(); ++i) {
        const std::string& spec = options.positional[i];
        const auto at = spec.find('@'), equals = spec.find('=');
        unsigned x = 0, y = 0;
        std::uint32_t expected = 0;
        char tail = 0;
        if (at == std::string::npos || equals == std::string::npos || equals < at ||
            std::sscanf(spec.c_str() + at + 1, "%u,%u%c", &x, &y, &tail) != 3 || tail != '=' ||
            !parse_colour(spec.substr(equals + 1), expected))
            throw UsageError("a probe is name@x,y=rrggbb, not '" + spec + "'");
        if (x >= size.width || y >= size.height) throw UsageError("probe '" + spec + "' lies outside the image");
        const std::uint32_t got = pixels[std::size_t{y} * size.width + x];
        bool near = true;
        for (int shift : {16, 8, 0})
            near = near && std::abs(int((got >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) <= tolerance;
        std::printf("%s %s at %u,%u: %06x, expected %06x\n", near ? "ok" : "OFF", spec.substr(0, at).c_str(), x, y,
                    got & 0xFFFFFF, expected & 0xFFFFFF);
        off += !near;
    }
    return off == 0 ? 0 : 1;
}

int glyphs(const Options& options)
{
    if (options.positional.size() != 1) throw UsageError("glyphs needs <sheet.tga>");
    const std::filesystem::path sheet = std::filesystem::absolute(options.positional[0]);
    FileArchiveLocator locator(sheet.parent_path().string());
    TargaImageParser parser(sheet.filename().string(), &locator);
    LatinImageFont font(parser);
    ImageDescriptor size;
    read_tga(sheet.string(), size);
    std::printf("cells %zu\n", font.glyphs().size());
    for (std::size_t i = 0; i < font.glyphs().size(); ++i) {
        const GlyphRect& g = font.glyphs()[i];
        std::printf("%zu %ld %ld %ld %ld\n", i, std::lround(g.left * float(size.width)), std::lround(g.top * float(size.height)),
                    std::lround(g.right * float(size.width)), std::lround(g.bottom * float(size.height)));
    }
    return 0;
}

int methods(const Options& options)
{
    if (options.positional.size() != 1) throw UsageError("methods needs <render_methods.txt>");
    const std::string path = std::filesystem::absolute(options.positional[0]).string();
    FileArchiveLocator locator(std::filesystem::path(path).parent_path().string());
    const std::unique_ptr<Archive> archive = locator.open(std::filesystem::path(path).filename().string());
    if (!archive) throw std::runtime_error("cannot read " + path);
    RenderMethodRegistry registry;
    registry.parse(*archive);
    for (const char* name : kRequiredRenderMethods) {
        int count = 0;
        for (const RenderMethod* m = registry.find_method(name); m; m = m->next) ++count;
        std::printf("%s %d\n", name, count);
    }
    const std::vector<std::string> findings = render_method_findings(registry);
    for (const std::string& finding : findings) std::fprintf(stderr, "qrn-view: %s\n", finding.c_str());
    return findings.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: qrn-view draw|text|probe|glyphs|methods ...\n");
        return 2;
    }
    const std::string mode = argv[1];
    try {
        const Options options(argc, argv, 2);
        if (mode == "draw") return draw_model(options);
        if (mode == "text") return draw_text(options);
        if (mode == "probe") return probe(options);
        if (mode == "glyphs") return glyphs(options);
        if (mode == "methods") return methods(options);
        std::fprintf(stderr, "qrn-view: unknown mode '%s'\n", argv[1]);
        return 2;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "qrn-view: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qrn-view: %s\n", e.what());
        return 1;
    }
}
