#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <array>
#include <map>

#include "engine/D3DDriver/d3d_holder.h"
#include "engine/D3DDriver/d3d_parameter_block.h"
#include "platform/d3d8/fake/fake_direct3d.h"

namespace qrn::testing {
namespace {

using namespace d3d8;

// Every report as a line, and the latest choices per property.
class RecordingCallback final : public ParameterChangeCallback {
public:
    void boolean_changed(std::uint32_t id, bool value) override
    {
        events.push_back("bool " + std::to_string(id) + " " + (value ? "1" : "0"));
    }
    void choices_changed(std::uint32_t id, const std::vector<std::string>& list) override
    {
        events.push_back("choices " + std::to_string(id));
        choices[id] = list;
    }
    void selection_changed(std::uint32_t id, std::int32_t index) override
    {
        events.push_back("select " + std::to_string(id) + " " + std::to_string(index));
        selections[id] = index;
    }

    std::string selected(std::uint32_t id) const
    {
        const auto& list = choices.at(id);
        const std::int32_t index = selections.at(id);
        return index >= 0 && std::size_t(index) < list.size() ? list[std::size_t(index)] : "(none)";
    }

    std::vector<std::string> events;
    std::map<std::uint32_t, std::vector<std::string>> choices;
    std::map<std::uint32_t, std::int32_t> selections;
};

class ParameterBlockTest : public ::testing::Test {
protected:
    ParameterBlockTest() : back_end_(std::make_shared<fake::FakeBackEnd>())
    {
        back_end_->config = fake::FakeConfig::standard();
        back_end_->config.multisample_types = {0, 2, 4};
    }

    std::unique_ptr<D3DParameterBlock> make_block()
    {
        D3DHolder<IDirect3D8> d3d(fake::create_direct3d(back_end_));
        auto block = std::make_unique<D3DParameterBlock>(d3d.get());
        block->set_callback(&callback_);
        block->announce_all();
        return block;
    }

    // Selects the choice shown as `text` of property `id`.
    void choose(D3DParameterBlock& block, std::uint32_t id, const std::string& text)
    {
        const auto& list = callback_.choices.at(id);
        const auto found = std::find(list.begin(), list.end(), text);
        ASSERT_NE(found, list.end()) << text;
        block.select(id, std::uint32_t(found - list.begin()));
    }

    fake::FakeConfig& config() { return back_end_->config; }

    std::shared_ptr<fake::FakeBackEnd> back_end_;
    RecordingCallback callback_;
};

constexpr ModeRecord kDefaultMode{0, 1, 800, 600, 60, 22, 22, 71, 0};

// The 57 bytes a settings text stands for.
std::array<std::uint8_t, 57> record_of(const std::string& text)
{
    std::array<std::uint8_t, 57> bytes{};
    for (std::size_t bit = 0; bit < 57 * 8; ++bit) {
        const char c = text.at(bit / 5);
        const unsigned value = c >= 'A' ? unsigned(c - 'A') : unsigned(c - '0' + 22);
        if ((value >> (4 - bit % 5)) & 1) bytes[bit / 8] |= std::uint8_t(0x80 >> bit % 8);
    }
    return bytes;
}

TEST_F(ParameterBlockTest, ANewBlockChoosesTheModeNearest800By600At60HzIn32BitFullScreen)
{
    auto block = make_block();
    EXPECT_EQ(block->current_mode(), kDefaultMode);
    EXPECT_EQ(block->adapter(), 0u);
    EXPECT_EQ(block->screen_width(), 800u);
    EXPECT_EQ(block->screen_height(), 600u);
    EXPECT_EQ(block->texture_filtering(), 3u);
    EXPECT_EQ(block->antialiasing(), 0u);
    EXPECT_FALSE(block->reduced_textures());
    EXPECT_EQ(block->integer_value(0), -1);
}

TEST_F(ParameterBlockTest, ModesAreSortedWithFullScreenFirstAndTheWindowedDesktopModesLast)
{
    auto block = make_block();
    const std::vector<ModeRecord>& modes = block->modes();
    // Two display formats with four sizes, four back-buffer and seven depth formats; one windowed desktop mode.
    ASSERT_EQ(modes.size(), 2u * 4 * 4 * 7 + 4 * 7);
    EXPECT_EQ(modes.front(), (ModeRecord{0, 1, 640, 480, 60, 23, 24, 70, 0}));
    EXPECT_EQ(modes[1], (ModeRecord{0, 1, 800, 600, 60, 23, 24, 70, 0}));
    EXPECT_EQ(modes[4], (ModeRecord{0, 1, 640, 480, 60, 22, 24, 70, 0}));
    EXPECT_EQ(modes[8], (ModeRecord{0, 1, 640, 480, 60, 23, 24, 73, 0}));
    EXPECT_EQ(modes.back(), (ModeRecord{0, 1, 1024, 768, 60, 22, 21, 71, 1}));
}

TEST_F(ParameterBlockTest, AnnounceAllReportsEveryListSelectionAndBoolean)
{
    auto block = make_block();
    EXPECT_EQ(callback_.events, (std::vector<std::string>{
                                    "choices 0", "select 0 0", "choices 2", "select 2 1", "choices 3", "select 3 0",
                                    "choices 4", "select 4 0", "choices 5", "select 5 1", "choices 6", "select 6 6",
                                    "choices 8", "select 8 3", "choices 9", "select 9 0", "bool 1 0", "bool 10 0"}));
    EXPECT_EQ(callback_.choices[0], std::vector<std::string>{"Fake Adapter"});
    EXPECT_EQ(callback_.choices[2],
              (std::vector<std::string>{"640 by 480 pixels", "800 by 600 pixels", "1024 by 768 pixels"}));
    EXPECT_EQ(callback_.choices[3], (std::vector<std::string>{"60 Hertz", "75 Hertz"}));
    EXPECT_EQ(callback_.choices[4], (std::vector<std::string>{"True Color (32 bit)", "High Color (16 bit)"}));
    EXPECT_EQ(callback_.choices[5],
              (std::vector<std::string>{"True Color (32 bit with 8-bit Alpha Channel)", "True Color (32 bit)",
                                        "High Color (16 bit)", "High Color (15 bit)"}));
    EXPECT_EQ(callback_.choices[6],
              (std::vector<std::string>{"16 bit (lockable)", "15 bit with 1 bit stencil", "16 bit",
                                        "24 bit with 8 bit stencil", "24 bit with 4 bit stencil", "24 bit", "32 bit"}));
    EXPECT_EQ(callback_.choices[8], (std::vector<std::string>{"no texture filtering", "bilinear filtering",
                                                              "mipmaped bilinear filtering", "trilinear filtering"}));
    EXPECT_EQ(callback_.choices[9], (std::vector<std::string>{"none", "2x", "4x"}));
}

TEST_F(ParameterBlockTest, PropertiesListWindowedOnlyWhenTheAdapterHasAWindowedMode)
{
    const std::vector<PropertyInfo> all{
        {1, 0, "Adapter"},           {0, 1, "Windowed"},       {1, 3, "Refresh Frequency"},
        {1, 4, "Color Depth"},       {1, 6, "Z-Buffer Depth"}, {1, 2, "Screen Area"},
        {1, 8, "Texture filtering"}, {1, 9, "Anti aliasing"},  {0, 10, "Reduced texture size"}};
    std::vector<PropertyInfo> listed;
    make_block()->properties(listed);
    EXPECT_EQ(listed, all);

    config().adapters[0].desktop.Format = D3DFMT_A8R8G8B8;  // no windowed device on this desktop
    listed.clear();
    make_block()->properties(listed);
    std::vector<PropertyInfo> without_windowed = all;
    without_windowed.erase(without_windowed.begin() + 1);
    EXPECT_EQ(listed, without_windowed);
}

TEST_F(ParameterBlockTest, ChangingTheScreenAreaKeepsItAndReportsTheOtherSelections)
{
    auto block = make_block();
    callback_.events.clear();
    choose(*block, 2, "1024 by 768 pixels");
    EXPECT_EQ(block->current_mode(), (ModeRecord{0, 1, 1024, 768, 60, 22, 22, 71, 0}));
    EXPECT_EQ(callback_.events, (std::vector<std::string>{"select 3 0", "select 4 0", "select 5 1", "select 6 6",
                                                          "choices 9", "select 9 0"}));
}

TEST_F(ParameterBlockTest, ARefreshRateAboveWhatTheSizeOffersFallsToTheHighestBelowIt)
{
    config().adapters[0].modes = {
        {800, 600, 85, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8}, {1024, 768, 75, D3DFMT_X8R8G8B8}};
    auto block = make_block();
    choose(*block, 3, "85 Hertz");
    ASSERT_EQ(block->current_mode().refresh_rate, 85u);
    choose(*block, 2, "1024 by 768 pixels");
    EXPECT_EQ(block->current_mode().width, 1024u);
    EXPECT_EQ(block->current_mode().refresh_rate, 75u);
    EXPECT_EQ(callback_.selected(3), "75 Hertz");
}

TEST_F(ParameterBlockTest, ARefreshRateOfZeroIsShownAsTheHardwareDefault)
{
    config().adapters[0].modes = {{800, 600, 0, D3DFMT_X8R8G8B8}, {800, 600, 70, D3DFMT_X8R8G8B8}};
    config().adapters[0].desktop.RefreshRate = 70;
    auto block = make_block();
    EXPECT_EQ(callback_.choices[3], (std::vector<std::string>{"Hardware Default", "70 Hertz"}));
}

TEST_F(ParameterBlockTest, WindowedModeKeepsTheDesktopModeAndTakesTheAskedScreenArea)
{
    auto block = make_block();
    callback_.events.clear();
    block->set_boolean(1, true);
    EXPECT_TRUE(block->get_boolean(1));
    EXPECT_EQ(block->current_mode(), (ModeRecord{0, 1, 1024, 768, 60, 22, 22, 71, 1}));
    EXPECT_EQ(block->screen_width(), 800u);
    EXPECT_EQ(callback_.events.front(), "select 2 1");

    choose(*block, 2, "640 by 480 pixels");
    EXPECT_EQ(block->current_mode(), (ModeRecord{0, 1, 1024, 768, 60, 22, 22, 71, 1}));
    EXPECT_EQ(block->screen_width(), 640u);
    EXPECT_EQ(block->screen_height(), 480u);

    block->set_boolean(1, false);
    EXPECT_EQ(block->current_mode(), (ModeRecord{0, 1, 640, 480, 60, 22, 22, 71, 0}));
}

TEST_F(ParameterBlockTest, AnAntiAliasingTheNewModeLacksFallsBackToNone)
{
    auto block = make_block();
    choose(*block, 9, "4x");
    ASSERT_EQ(block->antialiasing(), 4u);
    config().multisample_types = {0, 2};  // what the hardware answers for the next mode
    callback_.events.clear();
    choose(*block, 2, "640 by 480 pixels");
    EXPECT_EQ(block->antialiasing(), 0u);
    EXPECT_EQ(callback_.choices[9], (std::vector<std::string>{"none", "2x"}));
    EXPECT_EQ(callback_.events.back(), "select 9 0");
}

TEST_F(ParameterBlockTest, SelectingAnotherAdapterRebuildsItsListsAndReportsThem)
{
    fake::FakeAdapter second;
    second.description = "Second Adapter";
    second.id.Data1 = 0x55;
    second.modes = {{640, 480, 60, D3DFMT_X8R8G8B8}, {1280, 1024, 60, D3DFMT_X8R8G8B8}};
    config().adapters.push_back(second);
    auto block = make_block();
    ASSERT_EQ(callback_.choices[0], (std::vector<std::string>{"Fake Adapter", "Second Adapter"}));
    callback_.events.clear();

    block->select(0, 1);
    EXPECT_EQ(block->adapter(), 1u);
    EXPECT_EQ(block->current_mode(), (ModeRecord{1, 1, 640, 480, 60, 22, 22, 71, 0}));
    EXPECT_EQ(callback_.choices[2],
              (std::vector<std::string>{"640 by 480 pixels", "1024 by 768 pixels", "1280 by 1024 pixels"}));
    EXPECT_EQ(callback_.choices[4], std::vector<std::string>{"True Color (32 bit)"});
    EXPECT_EQ(callback_.events.front(), "bool 1 0");
    EXPECT_EQ(callback_.events.size(), 1u + 5 * 2 + 2);
}

TEST_F(ParameterBlockTest, ChoicesOutsideTheListsChangeNothing)
{
    auto block = make_block();
    const std::string before = block->to_text();
    callback_.events.clear();
    for (std::uint32_t id : {0u, 2u, 3u, 4u, 5u, 6u, 8u, 9u, 7u, 42u}) block->select(id, 1000);
    EXPECT_EQ(block->to_text(), before);
    EXPECT_TRUE(callback_.events.empty());
}

TEST_F(ParameterBlockTest, TheTextIsAlways92CharactersFromAToVAnd0To9)
{
    auto block = make_block();
    const auto check = [&] {
        const std::string text = block->to_text();
        EXPECT_EQ(text.size(), 92u);
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= 'A' && c <= 'V') || (c >= '0' && c <= '9');
        })) << text;
    };
    check();
    choose(*block, 9, "4x");
    block->set_boolean(10, true);
    check();
    block->set_boolean(1, true);
    choose(*block, 8, "no texture filtering");
    check();
}

TEST_F(ParameterBlockTest, ATextReadBackRestoresTheWholeChoice)
{
    auto block = make_block();
    choose(*block, 2, "800 by 600 pixels");
    choose(*block, 3, "75 Hertz");
    choose(*block, 4, "High Color (16 bit)");
    choose(*block, 8, "bilinear filtering");
    choose(*block, 9, "4x");
    block->set_boolean(10, true);
    const ModeRecord mode = block->current_mode();
    ASSERT_EQ(mode.refresh_rate, 75u);
    ASSERT_EQ(mode.display_format, 23u);
    const std::string text = block->to_text();
    EXPECT_EQ((record_of(text)[53] >> 2) & 15, 3) << "4x is the fourth multisample type";

    auto copy = make_block();
    EXPECT_TRUE(copy->from_text(text));
    EXPECT_EQ(copy->adapter(), 0u);
    EXPECT_EQ(copy->current_mode(), mode);
    EXPECT_EQ(copy->screen_width(), 800u);
    EXPECT_EQ(copy->screen_height(), 600u);
    EXPECT_EQ(copy->texture_filtering(), 1u);
    EXPECT_EQ(copy->antialiasing(), 4u);
    EXPECT_TRUE(copy->reduced_textures());
    EXPECT_EQ(copy->to_text(), text);
}

TEST_F(ParameterBlockTest, AWindowedTextReadBackRestoresTheScreenArea)
{
    auto block = make_block();
    block->set_boolean(1, true);
    choose(*block, 2, "640 by 480 pixels");
    auto copy = make_block();
    EXPECT_TRUE(copy->from_text(block->to_text()));
    EXPECT_TRUE(copy->get_boolean(1));
    EXPECT_EQ(copy->screen_width(), 640u);
    EXPECT_EQ(copy->screen_height(), 480u);
}

TEST_F(ParameterBlockTest, ATextOfTheSecondAdapterSelectsItAgain)
{
    fake::FakeAdapter second;
    second.description = "Second Adapter";
    second.id.Data4[7] = 99;
    second.modes = {{1280, 1024, 60, D3DFMT_X8R8G8B8}};
    config().adapters.push_back(second);
    auto block = make_block();
    block->select(0, 1);
    auto copy = make_block();
    EXPECT_TRUE(copy->from_text(block->to_text()));
    EXPECT_EQ(copy->adapter(), 1u);
    EXPECT_EQ(copy->current_mode().width, 1280u);
}

struct RejectCase {
    const char* name;
    void (*change)(std::string& text, fake::FakeConfig& config);
};

void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }

class RejectedTextTest : public ParameterBlockTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(RejectedTextTest, IsRejectedAndRestoresTheDefaults)
{
    auto block = make_block();
    choose(*block, 2, "1024 by 768 pixels");
    choose(*block, 8, "no texture filtering");
    choose(*block, 9, "2x");
    block->set_boolean(10, true);
    std::string text = block->to_text();
    GetParam().change(text, config());

    auto reader = make_block();
    choose(*reader, 2, "640 by 480 pixels");
    choose(*reader, 9, "4x");
    EXPECT_FALSE(reader->from_text(text));
    EXPECT_EQ(reader->current_mode(), kDefaultMode);
    EXPECT_EQ(reader->screen_width(), 800u);
    EXPECT_EQ(reader->texture_filtering(), 3u);
    EXPECT_EQ(reader->antialiasing(), 0u);
    EXPECT_FALSE(reader->reduced_textures());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RejectedTextTest,
    ::testing::Values(RejectCase{"another_graphics_card",
                                 [](std::string&, fake::FakeConfig& c) { c.adapters[0].id.Data2 ^= 1; }},
                      RejectCase{"another_version", [](std::string& t, fake::FakeConfig&) { t[0] = 'B'; }},
                      RejectCase{"mode_no_longer_offered",
                                 [](std::string&, fake::FakeConfig& c) {
                                     std::erase_if(c.adapters[0].modes,
                                                   [](const D3DDISPLAYMODE& m) { return m.Width == 1024; });
                                 }},
                      RejectCase{"too_short", [](std::string& t, fake::FakeConfig&) { t.pop_back(); }},
                      RejectCase{"empty", [](std::string& t, fake::FakeConfig&) { t.clear(); }},
                      RejectCase{"garbage", [](std::string& t, fake::FakeConfig&) { t = std::string(92, '~'); }}),
    [](const ::testing::TestParamInfo<RejectCase>& info) { return std::string(info.param.name); });

TEST_F(ParameterBlockTest, BooleansOtherThanWindowedAndReducedSizeAreIgnored)
{
    auto block = make_block();
    EXPECT_FALSE(block->set_boolean(10, true));
    EXPECT_TRUE(block->get_boolean(10));
    const std::string before = block->to_text();
    block->set_boolean(7, true);
    EXPECT_FALSE(block->get_boolean(7));
    EXPECT_EQ(block->to_text(), before);
}

TEST_F(ParameterBlockTest, AMachineWithoutAdaptersStillGivesABlock)
{
    config().adapters.clear();
    auto block = make_block();
    EXPECT_TRUE(block->modes().empty());
    EXPECT_EQ(block->current_mode(), kDefaultMode);
    EXPECT_EQ(block->to_text().size(), 92u);
    EXPECT_FALSE(block->from_text(block->to_text()));
    block->select(2, 0);
    block->set_boolean(1, true);
    EXPECT_EQ(block->current_mode(), kDefaultMode);
    EXPECT_TRUE(block->antialiasings().empty());
}

}  // namespace
}  // namespace qrn::testing
