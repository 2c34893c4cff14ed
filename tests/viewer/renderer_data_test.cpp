// The renderer data as the viewer draws it: the method table, the cube's face
// colours on every path the caps allow, the image kinds' order, the font and
// the linker's fragment file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <vector>

#include "engine/D3DDriver/linker_binding.h"
#include "engine/image/pixel_format.h"
#include "engine/image/targa_image_parser.h"
#include "engine/io/file_archive_locator.h"
#include "engine/scene/camera.h"
#include "tests/content/content_test_support.h"

namespace qrn::tools::testing {
namespace {

using ::testing::HasSubstr;

const std::string kView = QRN_VIEW;
const std::string kData = CORVANE_GAMEDATA_DIR;
const std::string kRenderer = std::string(CORVANE_TESTDATA_DIR) + "/renderer";

using ViewerChecks = ScratchFolder;

TEST_F(ViewerChecks, EveryMethodNameResolvesAndEveryChainEndsInFixedFunction)
{
    ASSERT_EQ(run(kView + " methods " + kData + "/data/d3d/render_methods.txt"), 0) << errors_;
    std::istringstream lines(output_);
    int names = 0;
    for (std::string name; lines >> name;) {
        int alternatives = 0;
        lines >> alternatives;
        EXPECT_GE(alternatives, 1) << name;
        ++names;
    }
    EXPECT_EQ(names, 12);
    // A table that lacks a name fails the check and says which.
    EXPECT_EQ(run(kView + " methods " + CORVANE_CONTENT_DIR + "/test/lint/render_methods_missing.txt"), 1);
    EXPECT_THAT(errors_, HasSubstr("ShadowDecal: not defined"));
}

// Where the viewer's camera (the same lens and aim as qrn-view's defaults at
// 320 x 240) shows a point.
std::string pixel_of(const std::array<float, 3>& eye, const std::array<float, 3>& point)
{
    Camera camera;
    camera.field_of_view = 45.0f * std::numbers::pi_v<float> / 180.0f;
    camera.near_distance = 0.5f;
    camera.far_distance = 100.0f;
    camera.vertical_scale = 320.0f / 240.0f;
    camera.set_position({eye[0], eye[1], eye[2]});
    camera.look_at({0, 0, 0}, {0, 1, 0});
    camera.update_transforms();
    float screen[3] = {};
    EXPECT_TRUE(camera.project_point(point[0], point[1], point[2], screen));
    return std::to_string(std::lround(screen[0] * 320.0f)) + "," + std::to_string(std::lround(screen[1] * 240.0f));
}

struct FaceProbe {
    const char* face;
    std::array<float, 3> centre;
    const char* colour;
};

// Seen from (4, 4, 4) and from (-4, -4, -4): three faces each.
const FaceProbe kNearFaces[] = {{"plus_x", {1, 0, 0}, "ff0000"}, {"plus_y", {0, 1, 0}, "ffff00"},
                                {"plus_z_mapped", {0, 0, 1}, "00ff00"}};
const FaceProbe kFarFaces[] = {{"minus_x", {-1, 0, 0}, "00ffff"}, {"minus_y", {0, -1, 0}, "ff00ff"},
                               {"minus_z", {0, 0, -1}, "0000ff"}};

class CubeProbes : public ViewerChecks, public ::testing::WithParamInterface<const char*> {
protected:
    // Draws the cube from `eye` and probes the faces' centres (tolerance 3).
    void expect_faces(const std::string& cube, const std::array<float, 3>& eye, const std::vector<FaceProbe>& faces)
    {
        const std::string caps = std::string("CORVANE_D3D_CAPS=") + GetParam() + " ";
        const std::string eye_text =
            std::to_string(eye[0]) + "," + std::to_string(eye[1]) + "," + std::to_string(eye[2]);
        ASSERT_EQ(run(caps + kView + " draw " + cube + " " + path("cube.tga") + " --data " + kData + " --eye " + eye_text), 0)
            << errors_;
        std::string probes;
        for (const FaceProbe& face : faces) probes += std::string(" ") + face.face + "@" + pixel_of(eye, face.centre) + "=" + face.colour;
        EXPECT_EQ(run(kView + " probe " + path("cube.tga") + probes), 0) << output_ << errors_;
    }
};

TEST_P(CubeProbes, EachFaceShowsItsVertexColourAndTheMappedFaceItsMap)
{
    const std::string cube = kRenderer + "/cube.quorin";
    expect_faces(cube, {4, 4, 4}, {std::begin(kNearFaces), std::end(kNearFaces)});
    expect_faces(cube, {-4, -4, -4}, {std::begin(kFarFaces), std::end(kFarFaces)});
}

TEST_P(CubeProbes, TheImageKindsAreTriedDdsThenMipThenTga)
{
    // A copy of the assets from which the better kinds go one by one.
    std::filesystem::copy(kRenderer, folder_ / "renderer");
    const std::string cube = path("renderer/cube.quorin");
    const std::array<float, 3> front{0, 0, 6};
    expect_faces(cube, front, {{"dds", {0, 0, 1}, "00ff00"}});
    std::filesystem::remove(folder_ / "renderer/probe.dds");
    expect_faces(cube, front, {{"mip", {0, 0, 1}, "0000ff"}});
    std::filesystem::remove(folder_ / "renderer/probe.mip");
    expect_faces(cube, front, {{"tga", {0, 0, 1}, "ff0000"}});
}

// All capabilities; without vertex shaders (the fixed-function alternatives);
// without pixel shaders (texture stages).
INSTANTIATE_TEST_SUITE_P(Caps, CubeProbes, ::testing::Values("", "vs=0", "ps=0"), [](const auto& info) {
    return std::string(info.index == 0 ? "Full" : info.index == 1 ? "NoVertexShaders" : "NoPixelShaders");
});

TEST_P(CubeProbes, OneSidedFacesShowTheirOutsideAndHideTheirInside)
{
    // One-sided materials keep only the faces turned towards the camera: from
    // (4, 4, 4) the +x, +y and +z faces, whose centres lie in front of the others.
    write("one_sided.scene",
          "<scene>\n  <material name=\"plain\"/>\n"
          "  <model name=\"cube\" primitive=\"box\" size=\"2 2 2\" materials=\"plain\"\n"
          "         colours=\"ff0000 00ffff ffff00 ff00ff ffffff 0000ff\"/>\n</scene>\n");
    ASSERT_EQ(run(std::string(QRN_MKMODEL) + " " + path("one_sided.scene") + " " + path("one_sided.quorin")), 0) << errors_;
    expect_faces(path("one_sided.quorin"), {4, 4, 4},
                 {{"plus_x", {1, 0, 0}, "ff0000"}, {"plus_y", {0, 1, 0}, "ffff00"}, {"plus_z", {0, 0, 1}, "ffffff"}});
}

TEST_F(ViewerChecks, AProbeOffItsColourFailsAndNamesThePixel)
{
    ASSERT_EQ(run(kView + " draw " + kRenderer + "/cube.quorin " + path("front.tga") + " --data " + kData), 0) << errors_;
    EXPECT_EQ(run(kView + " probe " + path("front.tga") + " centre@160,120=00fc00 corner@0,0=000000"), 0) << output_;
    EXPECT_EQ(run(kView + " probe " + path("front.tga") + " centre@160,120=00f000"), 1);
    EXPECT_THAT(output_, HasSubstr("OFF centre at 160,120"));
    EXPECT_EQ(run(kView + " probe " + path("front.tga") + " outside@320,0=000000"), 2);
    EXPECT_EQ(run(kView + " probe " + path("front.tga") + " centre=00ff00"), 2);
}

TEST_F(ViewerChecks, TheFontHas224CellsAndTextLightsOnlyItsBoxWithoutTheGrid)
{
    const std::string sheet = kData + "/data/graphics/fonts/latin/quellit.tga";
    ASSERT_EQ(run(kView + " glyphs " + sheet), 0) << errors_;
    EXPECT_EQ(output_.substr(0, output_.find('\n')), "cells 224");

    // "Ab0" and A umlaut in Windows-1252.
    ASSERT_EQ(run(kView + " text 'Ab0\xC4' " + path("text.tga") + " --data " + kData + " --font " + sheet), 0) << errors_;
    long left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_EQ(std::sscanf(output_.c_str(), "box %ld %ld %ld %ld", &left, &top, &right, &bottom), 4) << output_;
    FileArchiveLocator locator(folder_.string());
    TargaImageParser parser("text.tga", &locator);
    parser.open();
    const ImageDescriptor size{PF_A8R8G8B8, 320, 240};
    ASSERT_EQ(parser.descriptor().width, 320u);
    std::vector<std::uint32_t> pixels(320 * 240);
    parser.read(pixels.data(), size);
    parser.close();
    int lit = 0, lit_right_half = 0;
    for (long y = 0; y < 240; ++y) {
        for (long x = 0; x < 320; ++x) {
            const std::uint32_t p = pixels[std::size_t(y * 320 + x)];
            const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
            ASSERT_FALSE(r > 128 && b > 128 && g < 64) << "grid colour at " << x << ", " << y;
            if (r + g + b == 0) continue;
            ASSERT_TRUE(x >= left && x < right && y >= top && y < bottom) << "lit outside the box at " << x << ", " << y;
            ++lit;
            lit_right_half += x >= (left + right) / 2;
        }
    }
    EXPECT_GT(lit, 200);
    // The fourth glyph (the A umlaut) drew too: ink in the box's right half.
    EXPECT_GT(lit_right_half, 20);
}

TEST_F(ViewerChecks, TheDeviceFindsAllLinkerNamesInTheBuiltFragmentFileAndStopsWithoutIt)
{
    const LinkerBinding binding(kData + "/data/d3d");
    std::vector<int> ids(binding.fragment_ids().begin(), binding.fragment_ids().end());
    ids.insert(ids.end(), binding.constant_ids().begin(), binding.constant_ids().end());
    ids.insert(ids.end(), binding.input_ids().begin(), binding.input_ids().end());
    EXPECT_EQ(ids.size(), 58u);
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_GE(ids[i], 0) << "name " << i;

    // A data folder whose d3d folder lacks the file: the device does not start.
    std::filesystem::create_directories(folder_ / "data/d3d");
    std::filesystem::copy(kData + "/data/d3d/render_methods.txt", folder_ / "data/d3d/render_methods.txt");
    EXPECT_EQ(run(kView + " draw " + kRenderer + "/cube.quorin " + path("none.tga") + " --data " + folder_.string()), 1);
    EXPECT_THAT(errors_, HasSubstr("Could not find fragments.nvo"));
    EXPECT_FALSE(std::filesystem::exists(path("none.tga")));
}

}  // namespace
}  // namespace qrn::tools::testing
