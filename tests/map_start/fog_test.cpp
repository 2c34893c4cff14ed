#include <cstdint>
#include <optional>
#include <string>

#include "tests/map_start/map_start_support.h"

namespace {

using map_start_test::MapFiles;
using map_start_test::MapFixture;

struct FogCase {
    const char* name;
    std::optional<std::string> words;  // none: no fog file
    bool fog_on;
    float density;
    std::uint32_t colour;
    float start, end;
    std::uint32_t front_colour, back_colour;
    float front_density, back_density;
};

// The environment before the map: what a key the file lacks leaves alone.
constexpr float kDensity = 0.25f;
constexpr std::uint32_t kColour = 0x123456;
constexpr float kStart = 5.0f;
constexpr float kEnd = 6.0f;

const FogCase kFogCases[] = {
    {"on_alone_keeps_the_rest", "FOG ON", true, kDensity, kColour, kStart, kEnd, 0, 0, 0.0f, 0.0f},
    {"last_colour_wins", "FRONT_COLOR 808080 BACK_COLOR ff0000", false, kDensity, 0xff0000, kStart, kEnd, 0x808080,
     0xff0000, 0.0f, 0.0f},
    {"value_word_taken_as_key", "FOG FRONT_DENSITY 0.5", false, 0.5f, kColour, kStart, kEnd, 0, 0, 0.5f, 0.0f},
    {"only_upper_case_on", "FOG on", false, kDensity, kColour, kStart, kEnd, 0, 0, 0.0f, 0.0f},
    {"every_key_any_order", "END 900\tSTART 100\nBACK_DENSITY 0.2 FRONT_DENSITY 0.7 FOG ON FRONT_COLOR 0x0A0B0C "
                             "unknown BACK_COLOR 102030",
     true, 0.7f, 0x102030, 100.0f, 900.0f, 0x0a0b0c, 0x102030, 0.7f, 0.2f},
    {"missing_file_loads_on", std::nullopt, false, kDensity, kColour, kStart, kEnd, 0, 0, 0.0f, 0.0f},
};

class FogFile : public MapFixture, public ::testing::WithParamInterface<FogCase> {};

TEST_P(FogFile, SetsTheEnvironmentAndStoresTheFrontAndBackValues)
{
    const FogCase& c = GetParam();
    MapFiles files;
    files.fog = c.words;
    write_map("dunes", files);
    player_group();
    map_records();
    environment.fog_enabled = false;
    environment.fog_density = kDensity;
    environment.fog_colour = kColour;
    environment.fog_start = kStart;
    environment.fog_end = kEnd;
    make_world();

    EXPECT_EQ(start_error("dunes"), "no error");

    EXPECT_EQ(environment.fog_enabled, c.fog_on);
    EXPECT_FLOAT_EQ(environment.fog_density, c.density);
    EXPECT_EQ(environment.fog_colour, c.colour);
    EXPECT_FLOAT_EQ(environment.fog_start, c.start);
    EXPECT_FLOAT_EQ(environment.fog_end, c.end);
    EXPECT_EQ(field().fog_front_color, c.front_colour);
    EXPECT_EQ(field().fog_back_color, c.back_colour);
    EXPECT_FLOAT_EQ(field().fog_front_density, c.front_density);
    EXPECT_FLOAT_EQ(field().fog_back_density, c.back_density);
    if (c.words) {
        EXPECT_TRUE(boxes.empty());
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "data\\maps\\dunes\\dunes_fog.txt: File does not exist");
    }
}

INSTANTIATE_TEST_SUITE_P(Words, FogFile, ::testing::ValuesIn(kFogCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
