// The sky of sandpit against its fog: faces that meet agree along their shared
// edges, and the horizon, at the camera's height where the game keeps the
// sky's centre, is the fog's colour at every heading. Also the model tool's
// height shade that the sky is made with.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/math/vector3.h"
#include "engine/mesh/geometry.h"
#include "tools/lib/scene_description.h"
#include "tools/lib/output_file.h"
#include "tools/lib/zml_source.h"

namespace qrn::tools::testing {
namespace {

using ::testing::HasSubstr;

struct SkyCorner {
    Vector3 at;
    std::uint32_t colour;  // A8R8G8B8
};

// Every corner of every model a scene description builds.
std::vector<SkyCorner> sky_corners(const SceneObjects& scene)
{
    std::vector<SkyCorner> corners;
    for (const PersistentObject* object : scene.file_order()) {
        const auto* geometry = dynamic_cast<const Geometry*>(object);
        if (geometry == nullptr) continue;
        const auto* positions = reinterpret_cast<const Vector3*>(geometry->channel_data(0));
        for (std::size_t v = 0; v < geometry->size(); ++v) {
            std::uint32_t colour = 0;
            std::memcpy(&colour, geometry->channel_data(1) + 4 * v, 4);
            corners.push_back({positions[v], colour});
        }
    }
    return corners;
}

int channel_step(std::uint32_t a, std::uint32_t b)
{
    int most = 0;
    for (int bit = 0; bit < 24; bit += 8)
        most = std::max(most, std::abs(int((a >> bit) & 0xFF) - int((b >> bit) & 0xFF)));
    return most;
}

// The value of a word of the fog file ("FRONT_COLOR 0xa0b0c0"), as a colour.
std::uint32_t fog_colour(const std::string& fog, const std::string& word)
{
    std::istringstream words(fog);
    for (std::string w; words >> w;) {
        if (w != word) continue;
        std::string value;
        words >> value;
        return std::uint32_t(std::stoul(value, nullptr, 16));
    }
    ADD_FAILURE() << "no " << word << " in the fog file";
    return 0;
}

TEST(SandpitSky, FacesThatMeetAgreeAlongTheirEdgesAndTheHorizonIsTheFogColour)
{
    const std::string folder = std::string(CORVANE_CONTENT_DIR) + "/gamedata/data/maps/sandpit/";
    const SceneObjects sky = build_scene(ZmlSource("sky.scene", read_file(folder + "sky/sky.scene")));
    const std::vector<SkyCorner> corners = sky_corners(sky);
    ASSERT_GT(corners.size(), 8u);
    // Faces keep corners of their own: where two stand at one point (on an
    // edge the faces share), their colours agree, and so do the edge's colours
    // between them.
    int shared = 0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        for (std::size_t j = i + 1; j < corners.size(); ++j) {
            const Vector3 a = corners[i].at, b = corners[j].at;
            if (std::abs(a.x - b.x) > 1 || std::abs(a.y - b.y) > 1 || std::abs(a.z - b.z) > 1) continue;
            ++shared;
            EXPECT_LE(channel_step(corners[i].colour, corners[j].colour), 4)
                << "corners at " << a.x << ", " << a.y << ", " << a.z;
        }
    }
    EXPECT_GT(shared, 16);
    // Both fog colours are one, and every corner on the horizon has it.
    const std::string fog = read_file(folder + "sandpit_fog.txt");
    const std::uint32_t front = fog_colour(fog, "FRONT_COLOR"), back = fog_colour(fog, "BACK_COLOR");
    EXPECT_EQ(front, back);
    int on_the_horizon = 0;
    for (const SkyCorner& corner : corners) {
        if (std::abs(corner.at.y) > 1) continue;
        ++on_the_horizon;
        EXPECT_LE(channel_step(corner.colour, front), 4) << "at heading " << std::atan2(corner.at.x, corner.at.z);
    }
    EXPECT_GE(on_the_horizon, 16);
}

TEST(SkyShade, CornersTakeTheirColourFromTheirHeight)
{
    const SceneObjects box = build_scene(ZmlSource(
        "t.scene", "<scene><material name=\"m\"/>"
                   "<model name=\"b\" primitive=\"box\" size=\"2 4 2\" shade=\"ff0000 0000ff\" shade_from=\"0.5\" "
                   "materials=\"m\"/></scene>"));
    const std::vector<SkyCorner> corners = sky_corners(box);
    ASSERT_EQ(corners.size(), 24u);
    for (const SkyCorner& corner : corners) {
        // The bottom half keeps the bottom colour; the top has the top colour.
        EXPECT_EQ(corner.colour, corner.at.y > 0 ? 0xFFFF0000u : 0xFF0000FFu) << corner.at.y;
    }
    const auto fails = [](const std::string& attributes) {
        try {
            build_scene(ZmlSource("t.scene", "<scene><material name=\"m\"/><model name=\"b\" primitive=\"box\" " +
                                                 attributes + " materials=\"m\"/></scene>"));
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    EXPECT_THAT(fails("shade=\"ff0000 0000ff\" colours=\"ffffff\""), HasSubstr("takes 'colours' or 'shade', not both"));
    EXPECT_THAT(fails("shade=\"ff0000\""), HasSubstr("'shade' needs two colours"));
    EXPECT_THAT(fails("shade=\"ff0000 0000ff\" shade_from=\"1\""), HasSubstr("'shade_from' must be at least 0"));
}

}  // namespace
}  // namespace qrn::tools::testing
