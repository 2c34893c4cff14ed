// Sound recipes made into WAV files, the start-up data the build makes, and the
// registry fixtures of qrn-regseed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "content_test_support.h"
#include "platform/win32/registry_store.h"
#include "tools/lib/sound_recipe.h"

namespace qrn::tools::testing {
namespace {

using ::testing::HasSubstr;

std::string make(const std::string& text) { return make_sound(ZmlSource("test.snd", text)); }

std::uint32_t u32(const std::string& b, std::size_t at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// The 16-bit samples of a file made by the tool (its data starts at byte 44).
std::vector<int> samples(const std::string& wav)
{
    std::vector<int> out;
    for (std::size_t i = 44; i + 1 < wav.size(); i += 2)
        out.push_back(std::int16_t(std::uint16_t(std::uint8_t(wav[i]) | std::uint8_t(wav[i + 1]) << 8)));
    return out;
}

TEST(SoundRecipes, StereoLoopsHaveTheirFormatAndJoinTheirEndToTheirStart)
{
    // 3.3 cycles over the file would click at the seam; the tool rounds to 3.
    const std::string wav =
        make("<sound rate=\"8000\" seconds=\"1\" channels=\"2\" loop=\"yes\">\n"
             "  <tone wave=\"sine\" frequency=\"3.3\" amplitude=\"1\" pan=\"-1\"/>\n</sound>\n");
    ASSERT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(u32(wav, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(wav, 24), 8000u);
    EXPECT_EQ(u32(wav, 40), 8000u * 4);
    const std::vector<int> s = samples(wav);
    ASSERT_EQ(s.size(), 16000u);
    // Panned fully left: the right channel is silent.
    for (std::size_t i = 1; i < s.size(); i += 2) ASSERT_EQ(s[i], 0) << i;
    // The sample after the last would be the first again: a whole number of cycles.
    const double step = 2 * 3.14159265 * 3 / 8000 * 32767;
    EXPECT_LE(std::abs(s[0] - s[s.size() - 2]), step + 1);
    EXPECT_EQ(s[0], 0);
    const int frame = 666;  // near a quarter cycle of 3 Hz: the left sample is near the peak
    EXPECT_NEAR(s[2 * frame], 32767 * std::sin(2 * 3.14159265 * 3 * frame / 8000.0), 2);
}

TEST(SoundRecipes, TonesSoundOnlyInsideTheirTimesAndNoiseFollowsItsSeed)
{
    const std::string recipe = "<sound rate=\"8000\" seconds=\"1\" channels=\"1\">\n"
                               "  <tone wave=\"square\" frequency=\"100\" amplitude=\"0.5\" start=\"0.25\" length=\"0.25\"/>\n"
                               "  <tone wave=\"noise\" frequency=\"4000\" amplitude=\"0.25\" seed=\"SEED\" start=\"0.75\"/>\n"
                               "</sound>\n";
    auto with_seed = [&](const char* seed) {
        std::string text = recipe;
        text.replace(text.find("SEED"), 4, seed);
        return samples(make(text));
    };
    const std::vector<int> a = with_seed("5"), again = with_seed("5"), other = with_seed("6");
    ASSERT_EQ(a.size(), 8000u);
    for (std::size_t i = 0; i < 2000; ++i) ASSERT_EQ(a[i], 0) << i;
    for (std::size_t i = 2000; i < 4000; ++i) ASSERT_EQ(std::abs(a[i]), 16384) << i;
    for (std::size_t i = 4000; i < 6000; ++i) ASSERT_EQ(a[i], 0) << i;
    EXPECT_EQ(a, again);
    EXPECT_NE(a, other);
    const std::set<int> noise(a.begin() + 6000, a.end());
    EXPECT_GT(noise.size(), 100u);
}

struct BadSound {
    const char* what;
    const char* text;
    const char* message;
};

const BadSound kBadSounds[] = {
    {"WrongRoot", "<image/>", "test.snd(1): <image>: the root element must be <sound>"},
    {"NoTone", "<sound rate=\"8000\" seconds=\"1\" channels=\"1\"/>", "a sound needs at least one <tone>"},
    {"ThreeChannels", "<sound rate=\"8000\" seconds=\"1\" channels=\"3\"/>", "'channels' is 3"},
    {"TooLong", "<sound rate=\"8000\" seconds=\"31\" channels=\"1\"/>", "'seconds' must be above 0"},
    {"UnknownElement", "<sound rate=\"8000\" seconds=\"1\" channels=\"1\">\n<noise/>\n</sound>",
     "test.snd(2): <noise>: unknown element"},
    {"UnknownWave", "<sound rate=\"8000\" seconds=\"1\" channels=\"1\">\n<tone wave=\"tri\" frequency=\"9\"/>\n</sound>",
     "'wave' must be sine, square, saw or noise"},
    {"ZeroFrequency", "<sound rate=\"8000\" seconds=\"1\" channels=\"1\">\n<tone wave=\"sine\" frequency=\"0\"/>\n</sound>",
     "'frequency' must be above 0"},
    {"AboveNyquist", "<sound rate=\"8000\" seconds=\"1\" channels=\"1\">\n<tone wave=\"sine\" frequency=\"4001\"/>\n</sound>",
     "'frequency' is out of range"},
    {"SweepInALoop",
     "<sound rate=\"8000\" seconds=\"1\" channels=\"1\" loop=\"yes\">\n<tone wave=\"sine\" frequency=\"9\" sweep_to=\"20\"/>\n</sound>",
     "a loop's tones cannot sweep"},
    {"PanOutOfRange", "<sound rate=\"8000\" seconds=\"1\" channels=\"2\">\n<tone wave=\"sine\" frequency=\"9\" pan=\"2\"/>\n</sound>",
     "'pan' must be from -1 to 1"},
};

class BadSounds : public ::testing::TestWithParam<BadSound> {};

TEST_P(BadSounds, NameFileLineAndElement)
{
    try {
        make(GetParam().text);
        FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
    }
}

INSTANTIATE_TEST_SUITE_P(Recipes, BadSounds, ::testing::ValuesIn(kBadSounds),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(BuiltStartUpData, TheSplashPicturesDifferAndTheSoundsHaveTheirFormats)
{
    std::set<std::string> pictures;
    for (int n = 112; n <= 123; ++n) {
        const std::string bytes = read_file(std::string(CORVANE_RES_DIR) + "/bitmap" + std::to_string(n) + ".tga");
        EXPECT_EQ(bytes.size(), 18u + 200 * 200 * 3) << n;
        pictures.insert(bytes);
    }
    EXPECT_EQ(pictures.size(), 12u);
    for (const char* icon : {"icon101.tga", "icon2000.tga"})
        EXPECT_EQ(read_file(std::string(CORVANE_RES_DIR) + "/" + icon).size(), 18u + 32 * 32 * 4) << icon;

    const std::string theme = read_file(std::string(CORVANE_GAMEDATA_DIR) + "/data/music/menu_theme.wav");
    EXPECT_EQ(u32(theme, 24), 22050u);
    EXPECT_EQ(theme[22], 2);  // stereo
    EXPECT_EQ(u32(theme, 40), 22050u * 8 * 4);
    const std::string click = read_file(std::string(CORVANE_GAMEDATA_DIR) + "/data/sound/click.wav");
    EXPECT_EQ(click[22], 1);
    EXPECT_EQ(u32(click, 40) % 2, 0u);
}

using RegistrySeed = ScratchFolder;

TEST_F(RegistrySeed, GameWritesTheStartUpValuesAndSetWritesAnyValue)
{
    // The video driver keeps allocations to the end of the process, which the leak
    // check of a sanitizer build would count against the tool.
    const std::string env = "CORVANE_REGISTRY_DIR=" + path("reg") + " SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 ";
    ASSERT_EQ(run(env + QRN_REGSEED + " game 1.333333"), 0) << errors_;
    ASSERT_EQ(run(env + QRN_REGSEED + " set HKLM Software/Pelk/Updater version 7"), 0) << errors_;
    win32::RegistryStore store(path("reg"));
    const char* key = "Software\\Pelk\\Corvane";
    const auto options = store.value(win32::HKEY_CURRENT_USER, key, "d3d_options");
    ASSERT_TRUE(options);
    EXPECT_EQ(options->data.size(), 92u + 1);  // the text and its NUL
    EXPECT_EQ(store.value(win32::HKEY_CURRENT_USER, key, "display_d3d_options"), win32::RegistryValue::string("no"));
    EXPECT_EQ(store.value(win32::HKEY_CURRENT_USER, key, "aspect_id"), win32::RegistryValue::string("1"));
    EXPECT_EQ(store.value(win32::HKEY_CURRENT_USER, key, "aspect_width"), win32::RegistryValue::string("1.333333"));
    EXPECT_EQ(store.value(win32::HKEY_LOCAL_MACHINE, "Software\\Pelk\\Updater", "version"),
              win32::RegistryValue::string("7"));
}

TEST_F(RegistrySeed, FullScreenSeedDiffersFromTheWindowedOneOnlyInItsSettingsText)
{
    // Screenshots need full screen (the device reads no front buffer of a window).
    const std::string env = "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 ";
    ASSERT_EQ(run(env + "CORVANE_REGISTRY_DIR=" + path("window") + " " + QRN_REGSEED + " game"), 0) << errors_;
    EXPECT_THAT(output_, HasSubstr("qrn-regseed: windowed "));
    ASSERT_EQ(run(env + "CORVANE_REGISTRY_DIR=" + path("full") + " " + QRN_REGSEED + " game 1.2 fullscreen"), 0)
        << errors_;
    EXPECT_THAT(output_, HasSubstr("qrn-regseed: full screen "));
    const char* key = "Software\\Pelk\\Corvane";
    win32::RegistryStore windowed(path("window"));
    win32::RegistryStore full(path("full"));
    const auto windowed_options = windowed.value(win32::HKEY_CURRENT_USER, key, "d3d_options");
    const auto full_options = full.value(win32::HKEY_CURRENT_USER, key, "d3d_options");
    ASSERT_TRUE(windowed_options && full_options);
    EXPECT_EQ(full_options->data.size(), 92u + 1);
    EXPECT_NE(full_options->data, windowed_options->data);
    EXPECT_EQ(full.value(win32::HKEY_CURRENT_USER, key, "aspect_width"), win32::RegistryValue::string("1.200000"));
}

TEST_F(RegistrySeed, BadArgumentsAreRefusedAndWriteNothing)
{
    // The video driver keeps allocations to the end of the process, which the leak
    // check of a sanitizer build would count against the tool.
    const std::string env = "CORVANE_REGISTRY_DIR=" + path("reg") + " SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 ";
    EXPECT_EQ(run(env + QRN_REGSEED + " game wide"), 1);
    EXPECT_THAT(errors_, HasSubstr("aspect width 'wide' is not a number from 1 to 4"));
    EXPECT_EQ(run(env + QRN_REGSEED + " set HKCR a b c"), 1);
    EXPECT_THAT(errors_, HasSubstr("unknown root 'HKCR'"));
    EXPECT_EQ(run(env + QRN_REGSEED + " plant"), 2);
    EXPECT_FALSE(std::filesystem::exists(path("reg")));
}

}  // namespace
}  // namespace qrn::tools::testing
