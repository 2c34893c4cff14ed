#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "Source/InGame/Interface/RadarLayout.h"
#include "Source/InGame/Interface/RadarObjects.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/hud/hud_support.h"

namespace {

using namespace hud_test;

// A scene node of the HUD scene that the HUD camera sees off its axis.
const std::string kSpot = "<dummy name=\"spot\" position=\"2 1 -5\"/>\n";

// The radar's values the script members change.
struct RadarValues {
    std::pair<float, float> position;
    std::pair<float, float> text_position;
    float radius;
    float range;
    bool visible;
};

class HudScriptRadar : public ::testing::Test, public HudFixture {
protected:
    // The program-wide defaults go back to what they were, for the tests after.
    HudScriptRadar() : saved_blip_size{defaults().blip_size[0], defaults().blip_size[1]}, saved_text_size(defaults().text_size)
    {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    ~HudScriptRadar() override
    {
        defaults().blip_size[0] = saved_blip_size[0];
        defaults().blip_size[1] = saved_blip_size[1];
        defaults().text_size = saved_text_size;
    }

    static RadarObjectDefaults& defaults() { return radar_object_defaults(); }

    static RadarValues values_of(HUD& hud)
    {
        const Radar::State& radar = TestAccess::state(*hud.radar());
        return {{radar.disc.center.x, radar.disc.center.y},
                {radar.text_position.x, radar.text_position.y},
                radar.disc.radius,
                radar.disc.range,
                hud.radar()->is_visible()};
    }

    // The scene node of that name in the HUD scene.
    static qrn::Object3D* node(HUD& hud, const std::string& name)
    {
        for (const auto& object : state(hud).scene.objects())
            if (object->is_a(qrn::Object3D::type_id) && static_cast<qrn::Object3D&>(*object).name() == name)
                return static_cast<qrn::Object3D*>(object.get());
        return nullptr;
    }

    float saved_blip_size[2];
    float saved_text_size;
};

void expect_values(const RadarValues& actual, const RadarValues& expected)
{
    EXPECT_FLOAT_EQ(actual.position.first, expected.position.first);
    EXPECT_FLOAT_EQ(actual.position.second, expected.position.second);
    EXPECT_FLOAT_EQ(actual.text_position.first, expected.text_position.first);
    EXPECT_FLOAT_EQ(actual.text_position.second, expected.text_position.second);
    EXPECT_FLOAT_EQ(actual.radius, expected.radius);
    EXPECT_FLOAT_EQ(actual.range, expected.range);
    EXPECT_EQ(actual.visible, expected.visible);
}

TEST_F(HudScriptRadar, RadarSettersCheckTheirArgumentsBeforeTheyChangeAnything)
{
    using Pair = std::optional<std::pair<float, float>>;
    struct Case {
        const char* name;
        bool session;
        std::string calls;
        std::string result;
        Pair position;
        Pair text_position;
        std::optional<float> radius;
        std::optional<float> range;
        std::optional<bool> visible;
    };
    const std::string ok = as_integer(0);
    const Case cases[] = {
        {"hide", false, "HUD.set_radar_visibility(false);", ok, {}, {}, {}, {}, false},
        {"visibility by number", false, "HUD.set_radar_visibility(1);",
         as_error("set_radar_visibility - parameter 1 must be a boolean!"), {}, {}, {}, {}, {}},
        {"visibility twice", false, "HUD.set_radar_visibility(false, false);",
         as_error("You must give 1 argument to set_radar_visibility"), {}, {}, {}, {}, {}},
        {"position", false, "HUD.set_radar_pos(0.25, -1);", ok, std::pair{0.25f, -1.0f}, {}, {}, {}, {}},
        {"position of one number", false, "HUD.set_radar_pos(0.5);", ok, std::pair{0.0f, 0.0f}, {}, {}, {}, {}},
        {"position of a string", false, "HUD.set_radar_pos(\"x\");", ok, std::pair{0.0f, 0.0f}, {}, {}, {}, {}},
        {"position without arguments", false, "HUD.set_radar_pos();", ok, {}, {}, {}, {}, {}},
        {"position of three", false, "HUD.set_radar_pos(1, 2, 3);", ok, {}, {}, {}, {}, {}},
        {"position of a number and a string", false, "HUD.set_radar_pos(1, \"2\");",
         as_error("You must pass number values to set_radar_pos"), {}, {}, {}, {}, {}},
        {"position of a string and a number", false, "HUD.set_radar_pos(\"1\", 2);",
         as_error("You must pass number values to set_radar_pos"), {}, {}, {}, {}, {}},
        {"position of a list box", false, "HUD.set_radar_pos(HUD.new_list_box(\"box\"));",
         as_error("HUD::set_radar_pos - first parameter is NOT an Object3D"), {}, {}, {}, {}, {}},
        {"position of a destroyed object", false,
         "declare box; box := HUD.new_list_box(\"box\"); HUD.delete_list_box(box); HUD.set_radar_pos(box);", ok,
         std::pair{0.0f, 0.0f}, {}, {}, {}, {}},
        {"text position", false, "HUD.set_radar_text_pos(-0.5, 0.5);", ok, {}, std::pair{-0.5f, 0.5f}, {}, {}, {}},
        {"text position of one number", false, "HUD.set_radar_text_pos(7);", ok, {}, std::pair{0.0f, 0.0f}, {}, {},
         {}},
        {"text position of three", false, "HUD.set_radar_text_pos(1, 2, 3);", ok, {}, {}, {}, {}, {}},
        {"text position of a string", false, "HUD.set_radar_text_pos(1, \"2\");",
         as_error("You must pass number values to set_radar_text_pos"), {}, {}, {}, {}, {}},
        {"radius", false, "HUD.set_radar_radius(0.3);", ok, {}, {}, 0.3f, {}, {}},
        {"radius of a string", false, "HUD.set_radar_radius(\"0.3\");",
         as_error("You must pass number values to set_radar_radius"), {}, {}, {}, {}, {}},
        {"radius without argument", false, "HUD.set_radar_radius();",
         as_error("You must give 1 argument to set_radar_radius"), {}, {}, {}, {}, {}},
        {"range offline", false, "HUD.set_radar_range(5000);", ok, {}, {}, {}, 5000.0f, {}},
        {"range offline without argument", false, "HUD.set_radar_range();",
         as_error("You must give 1 argument to set_radar_range"), {}, {}, {}, {}, {}},
        {"range offline of a string", false, "HUD.set_radar_range(\"far\");",
         as_error("You must pass number values to set_radar_range"), {}, {}, {}, {}, {}},
        {"range in a session without argument", true, "HUD.set_radar_range();", ok, {}, {}, {}, {}, {}},
        {"range in a session", true, "HUD.set_radar_range(5000);", ok, {}, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto hud = make_hud(scene_of(kCamera));
        const RadarValues before = values_of(*hud);
        fake(connection).state = c.session ? ConnectionManager::kConnected : ConnectionManager::kIdle;
        EXPECT_EQ(evaluate({hud.get()}, "0", c.calls), c.result);
        fake(connection).state = ConnectionManager::kIdle;
        RadarValues expected = before;
        if (c.position) expected.position = *c.position;
        if (c.text_position) expected.text_position = *c.text_position;
        if (c.radius) expected.radius = *c.radius;
        if (c.range) expected.range = *c.range;
        if (c.visible) expected.visible = *c.visible;
        expect_values(values_of(*hud), expected);
    }
}

TEST_F(HudScriptRadar, TextPositionOfANonSceneObjectShowsAMessageBoxAndGoesOn)
{
    auto hud = make_hud(scene_of(kCamera));
    const RadarValues before = values_of(*hud);
    ::testing::internal::CaptureStderr();
    const std::string result = evaluate({hud.get()}, "1", "HUD.set_radar_text_pos(HUD.new_list_box(\"box\"));");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, as_integer(1)) << "the script went on";
    EXPECT_NE(err.find("MessageBox[A SCRIPT error I am]: HUD::set_radar_text_pos - first parameter is NOT an Object3D\n"),
              std::string::npos)
        << err;
    expect_values(values_of(*hud), before);
}

TEST_F(HudScriptRadar, SceneNodesPlaceTheRadarWhereTheHudCameraProjectsThem)
{
    auto hud = make_hud(scene_of(kCamera + kSpot));
    qrn::Camera* camera = state(*hud).camera;
    ASSERT_NE(camera, nullptr);
    float projected[2];
    camera->world_to_screen(qrn::Vector3{2.0f, 1.0f, -5.0f}, projected);
    ASSERT_NE(projected[0], 0.0f);
    ASSERT_NE(projected[1], 0.0f);
    qrn::Object3D* spot = node(*hud, "spot");
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(evaluate({hud.get(), spot}, "0", "HUD.set_radar_pos(spot); HUD.set_radar_text_pos(spot);"),
              as_integer(0));
    const RadarValues after = values_of(*hud);
    EXPECT_FLOAT_EQ(after.position.first, projected[0]);
    EXPECT_FLOAT_EQ(after.position.second, -projected[1]);
    EXPECT_FLOAT_EQ(after.text_position.first, projected[0]);
    EXPECT_FLOAT_EQ(after.text_position.second, 0.75f * projected[1]);
}

TEST_F(HudScriptRadar, WithoutAHudCameraSceneNodesChangeNothing)
{
    auto hud = make_hud(scene_of(kSpot));
    ASSERT_EQ(state(*hud).camera, nullptr);
    const RadarValues before = values_of(*hud);
    qrn::Object3D* spot = node(*hud, "spot");
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(evaluate({hud.get(), spot}, "0", "HUD.set_radar_pos(spot); HUD.set_radar_text_pos(spot);"),
              as_integer(0));
    expect_values(values_of(*hud), before);
}

TEST_F(HudScriptRadar, DefaultSettersCheckTheirArgumentsAndChangeOnlyLaterRadarObjects)
{
    struct Case {
        std::string calls;
        std::string result;
        float blip;        // the blip size afterwards, both ways
        float healthbar[2];
        float text;
    };
    auto hud = make_hud(scene_of(kCamera));
    const float blip = defaults().blip_size[0];
    const float text = defaults().text_size;
    const Case cases[] = {
        {"HUD.set_radar_default_blip_size(0.1);", as_integer(0), 0.1f, {0.05f, 0.0075f}, text},
        {"HUD.set_radar_default_blip_size(0.1, 0.2);", as_error("You must give 1 argument to set_radar_default_blip_size"),
         blip, {0.05f, 0.0075f}, text},
        {"HUD.set_radar_default_blip_size(\"big\");",
         as_error("You must pass a number value to set_radar_default_blip_size"), blip, {0.05f, 0.0075f}, text},
        {"HUD.set_radar_default_healthbar_size(0.1, 0.02);", as_integer(0), blip, {0.1f, 0.02f}, text},
        {"HUD.set_radar_default_healthbar_size(0.1);",
         as_error("You must give 2 arguments to script_set_radar_default_healthbar_size"), blip, {0.05f, 0.0075f},
         text},
        {"HUD.set_radar_default_healthbar_size(\"a\", 0.1);",
         as_error("Parameter 1 must be a number value when calling script_set_radar_default_healthbar_size"), blip,
         {0.05f, 0.0075f}, text},
        {"HUD.set_radar_default_healthbar_size(0.1, \"b\");",
         as_error("Parameter 2 must be a number value when calling script_set_radar_default_healthbar_size"), blip,
         {0.05f, 0.0075f}, text},
        {"HUD.set_radar_default_text_size(0.04);", as_integer(0), blip, {0.05f, 0.0075f}, 0.04f},
        {"HUD.set_radar_default_text_size();", as_error("You must give 1 argument to set_radar_default_text_size"),
         blip, {0.05f, 0.0075f}, text},
        {"HUD.set_radar_default_text_size(true);",
         as_error("You must pass a number value to set_radar_default_text_size"), blip, {0.05f, 0.0075f}, text},
        {"HUD.set_radar_default_font();", as_error("You must give 1 argument to set_radar_default_font"), blip,
         {0.05f, 0.0075f}, text},
        {"HUD.set_radar_default_font(3);", as_error("You must pass a string value to set_radar_default_font"), blip,
         {0.05f, 0.0075f}, text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls);
        defaults().blip_size[0] = defaults().blip_size[1] = blip;
        defaults().healthbar_size[0] = 0.05f;
        defaults().healthbar_size[1] = 0.0075f;
        defaults().text_size = text;
        EXPECT_EQ(evaluate({hud.get()}, "0", c.calls), c.result);
        EXPECT_FLOAT_EQ(defaults().blip_size[0], c.blip);
        EXPECT_FLOAT_EQ(defaults().blip_size[1], c.blip);
        EXPECT_FLOAT_EQ(defaults().healthbar_size[0], c.healthbar[0]);
        EXPECT_FLOAT_EQ(defaults().healthbar_size[1], c.healthbar[1]);
        EXPECT_FLOAT_EQ(defaults().text_size, c.text);
    }

    // Blips made before a change keep their size; those made after take the new one.
    defaults().blip_size[0] = defaults().blip_size[1] = 0.05f;
    BlipRadarObject earlier;
    evaluate({hud.get()}, "0", "HUD.set_radar_default_blip_size(0.1);");
    BlipRadarObject later;
    EXPECT_FLOAT_EQ(later.size().width, 2.0f * earlier.size().width);
    EXPECT_FLOAT_EQ(later.size().height, 2.0f * earlier.size().height);
}

TEST_F(HudScriptRadar, DefaultTexturesComeFromTheHudFolderThroughTheMapsTextureManager)
{
    auto hud = make_hud(scene_of(kCamera));
    fake_effects::state(textures).available.push_back("star");
    struct Case {
        std::string calls;
        std::string result;
        std::string loaded;  // the name the texture manager was asked for, if any
    };
    const Case cases[] = {
        {"HUD.set_radar_default_blip_texture(\"star\");", as_integer(0), "star"},
        {"HUD.set_radar_default_arrow_texture(\"star\");", as_integer(0), "star"},
        {"HUD.set_radar_default_blip_texture();", as_error("You must give 1 argument to set_radar_default_blip_texture"),
         ""},
        {"HUD.set_radar_default_blip_texture(1);",
         as_error("You must pass a string value to set_radar_default_blip_texture"), ""},
        {"HUD.set_radar_default_arrow_texture(\"a\", \"b\");",
         as_error("You must give 1 argument to set_radar_default_arrow_texture"), ""},
        {"HUD.set_radar_default_arrow_texture(true);",
         as_error("You must pass a string value to set_radar_default_arrow_texture"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls);
        CallLog& log = fake_effects::state(textures).log;
        const std::size_t loads = log.count("load_texture");
        qrn::Texture* const blip = defaults().blip_texture();
        qrn::Texture* const arrow = defaults().arrow_texture();
        EXPECT_EQ(evaluate({hud.get()}, "0", c.calls), c.result);
        const std::vector<Call> calls = log.named("load_texture");
        if (c.loaded.empty()) {
            EXPECT_EQ(calls.size(), loads);
            EXPECT_EQ(defaults().blip_texture(), blip);
            EXPECT_EQ(defaults().arrow_texture(), arrow);
            continue;
        }
        ASSERT_EQ(calls.size(), loads + 1);
        EXPECT_EQ(calls.back().args[0], "data\\interface\\hud\\");
        EXPECT_EQ(calls.back().args[1], c.loaded);
    }
    EXPECT_EQ(fake_effects::state(textures).uses["star"], 2) << "one use for each default";
}

}  // namespace
