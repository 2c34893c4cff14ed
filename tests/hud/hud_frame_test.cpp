#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "Source/GameWorld/Team.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Interface/OrderSystem.h"
#include "Source/InGame/Interface/RadarLayout.h"
#include "Source/InGame/Interface/GameDialog.h"
#include "Source/InGame/Object/weapons/FortParts.h"
#include "Source/Multiplayer/Packages/MatchPackages.h"
#include "Source/Shell/script_list_box.h"
#include "Source/net/netClient.h"
#include "engine/scene/animatable.h"
#include "engine/scene/time_ramp.h"
#include "engine/script/number_values.h"
#include "engine/script/script_context.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/fakes/Multiplayer/RecordingClient.h"
#include "tests/hud/hud_support.h"
#include "tests/support/memory_data_store.h"

namespace {

using namespace hud_test;

class HudFrame : public ::testing::Test, public HudFixture {
protected:
    // Starts a dialogue scene of one line of one second at game time 10.
    void start_one_second_scene(HUD& hud)
    {
        // The actor's portrait: a 2 x 2 true-colour image.
        std::string portrait(18, '\0');
        portrait[2] = 2;
        portrait[12] = 2;
        portrait[14] = 2;
        portrait[16] = 32;
        portrait[17] = 8;
        portrait.append(2 * 2 * 4, '\x7f');
        folder.write("Data/Dialog/textures/hero.tga", portrait);
        qrn::Archive file = corvane_test::fixed_archive(
            "game_dialog.xml",
            "<game_dialog><cast><actor name=\"Hero\" image=\"hero\"/></cast><on_stage actor=\"Hero\"/>"
            "<scene name=\"a\"><line actor=\"Hero\" time=\"1\">go</line></scene></game_dialog>");
        hud.game_dialog()->load(file, "sandpit");
        test_world::state(world).game_time = 10.0f;
        ASSERT_TRUE(hud.game_dialog()->start_scene("a"));
    }

    // Ends a running text input as Enter (commit) or the menu key would.
    static void end_input(HUD& hud, const std::string& text, bool commit)
    {
        HUD::State& s = state(hud);
        s.console.print_text(text);
        s.input.begin(s.console);
        hud.update();
        ASSERT_EQ(s.input_was_active, 1);
        s.input.active = false;
        s.input.committed = commit;
    }
};

TEST_F(HudFrame, UpdateRaisesTheScriptEventWithTheHudCameraAndPutsTheGameCameraBack)
{
    const std::string script = R"qsf(
declare log;
init() { log := ""; }
update() { log := log + "update;"; }
get_log() { declare text; text := log; log := ""; return text; }
)qsf";
    auto hud = make_hud(scene_of(kCamera), script);
    hud->update();
    hud->update();
    EXPECT_EQ(log_of(*hud), "update;update;");
    EXPECT_EQ(environment.camera, &game_camera);
}

TEST_F(HudFrame, AnimationsAreEvaluatedBeforeTheScriptsUpdateSeesTheScene)
{
    const std::string scene = kCamera + "<dummy name=\"mover\" position=\"0 0 0\"/>\n" +
                              "<controller name=\"slide\" target=\"mover\" channel=\"position\">\n"
                              "  <key t=\"0\" value=\"0 0 0\"/>\n  <key t=\"2\" value=\"20 0 0\"/>\n</controller>\n";
    const std::string script = R"qsf(
import mover;
declare log;
init() { log := ""; }
update() { log := log + mover.position().x + ";"; }
get_log() { declare text; text := log; log := ""; return text; }
)qsf";
    auto hud = make_hud(scene_of(scene), script);
    qrn::TimeRamp held;  // stands still at t = 1
    held.rate = 0.0f;
    held.value = 1.0f;
    for (qrn::Animatable* object : state(*hud).animatables)
        if (object->name() == "mover") object->set_time_ramp(&held);
    hud->update();
    EXPECT_EQ(log_of(*hud), "10.000000;");
}

TEST_F(HudFrame, TheDialogueMovesOnBeforeTheScriptsUpdate)
{
    const std::string script = R"qsf(
import GameDialog;
declare log;
init() { log := ""; }
update() { log := log + "update;"; }
scene_ended() { log := log + "ended;"; }
get_log() { declare text; text := log; log := ""; return text; }
)qsf";
    auto hud = make_hud(scene_of(kCamera), script);
    start_one_second_scene(*hud);
    hud->update();
    EXPECT_EQ(log_of(*hud), "update;") << "the line is still spoken";
    // Its time is over: the dialogue ends the scene, and the script's update sees that frame after it.
    test_world::state(world).game_time = 12.0f;
    hud->update();
    EXPECT_EQ(log_of(*hud), "ended;update;");
}

TEST_F(HudFrame, EndedInputRaisesItsCommandEventOnceInTheHudScriptThenTheMapScript)
{
    struct Case {
        const char* name;
        bool commit;
        std::string hud_log;
        std::string map_log;
    };
    const Case cases[] = {
        {"cancel", false, "escaped(say hi);", "escaped(say hi);"},
        {"enter", true, "entered(say hi);", "entered(say hi);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto hud = make_hud(scene_of(kCamera));
        auto map_script = context_test::load_script(kLogScript, {hud.get()});
        const qrn::ValueHandle map_init = map_script->context()->lookup("init", true);
        qrn::ValueList none;
        map_init->call(none, map_init);
        // A third script that defines neither event gets nothing and breaks nothing.
        auto quiet = context_test::load_script("import HUD;\n", {hud.get()});
        log_of(*hud);

        end_input(*hud, "say hi", c.commit);
        hud->update();
        hud->update();
        // The event follows the script's "update" of the frame that sees the end, once.
        EXPECT_EQ(log_of(*hud), "update;update;" + c.hud_log + "update;");
        const qrn::ValueHandle get = map_script->context()->lookup("get_log", true);
        EXPECT_EQ(text_of(get->call(none, get)), "init;" + c.map_log);
        EXPECT_EQ(state(*hud).input_was_active, 0);
    }
}

TEST_F(HudFrame, OnAWideScreenTheHudDrawsInTheCentredPartAndTheRadarInTheFullWidth)
{
    context->set_aspect_width(1.6f);
    auto hud = make_hud(scene_of(kCamera + kPaint + kPanel));
    device.viewports.clear();
    hud->render(device);
    EXPECT_EQ(device.viewports,
              (std::vector<std::string>{"0.1875 0.0000 0.6250 1.0000", "0.0000 0.0000 1.0000 1.0000"}));
    EXPECT_EQ(device.indexed_draws.size(), 1u);
}

TEST_F(HudFrame, APlayerWhoseCarIsDestroyedIsClearedUntilSetAgain)
{
    auto hud = make_hud(scene_of(kCamera));
    FakeDriver driver(&world);
    FakeDriver other(&world, 100.0f, 0, "other");
    log_of(*hud);
    hud->set_player(&driver);
    HUD::State& s = state(*hud);
    EXPECT_EQ(log_of(*hud), "time_for_update;");
    EXPECT_EQ(s.player, &driver);
    EXPECT_EQ(s.order_system->player(), &driver);
    EXPECT_EQ(s.player_car, driver.car());

    DeathMessage someone_else(1.0f, other.handle(), driver.handle(), 10.0f, 0);
    hud->on_death(someone_else);
    EXPECT_EQ(s.player, &driver);

    DeathMessage death(2.0f, driver.handle(), other.handle(), 10.0f, 0);
    hud->on_death(death);
    EXPECT_EQ(s.player, nullptr);
    EXPECT_EQ(s.order_system->player(), nullptr);
    EXPECT_EQ(s.player_car, nullptr);
    hud->update();
    hud->render(device);

    hud->set_player(&driver);
    EXPECT_EQ(s.player, &driver);
}

TEST_F(HudFrame, RangedHitsOfThePlayerOnOthersAreRecorded)
{
    auto hud = make_hud(scene_of(kCamera));
    FakeDriver player(&world, 100.0f, 0, "player");
    FakeDriver other(&world, 60.0f, 0, "Rex");
    FortCannon cannon(&world, "flak tower", nullptr, 80.0f, 0.0f, 0.0f, nullptr, nullptr);
    cannon.set_health(30.0f);
    auto gone = std::make_unique<FakeDriver>(&world, 100.0f, 0, "gone");
    const ObjectHandle gone_handle = gone->handle();
    gone.reset();
    hud->set_player(&player);
    test_world::state(world).game_time = 12.5f;
    HUD::State& s = state(*hud);

    struct Case {
        const char* name;
        ObjectHandle shooter;
        ObjectHandle target;
        bool recorded;
        std::string victim;
        float life;
        float capacity;
    };
    const Case cases[] = {
        {"player hits a cannon", player.handle(), cannon.handle(), true, "flak tower", 30.0f, 80.0f},
        {"player hits himself", player.handle(), player.handle(), false, "", 0, 0},
        {"another shooter", other.handle(), cannon.handle(), false, "", 0, 0},
        {"target gone", player.handle(), gone_handle, false, "", 0, 0},
        {"player hits a driver", player.handle(), other.handle(), true, "Rex", 60.0f, 60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.last_hit_time = 0.0f;
        s.last_victim_name = "before";
        s.last_victim_life = -1.0f;
        s.last_victim_life_capacity = -1.0f;
        s.last_victim_enemy = false;
        RangedHitMessage hit(1.0f, c.shooter, c.target, 0, 5.0f);
        hud->on_ranged_hit(hit);
        if (c.recorded) {
            EXPECT_FLOAT_EQ(s.last_hit_time, 12.5f);
            EXPECT_EQ(s.last_victim_name, c.victim);
            EXPECT_FLOAT_EQ(s.last_victim_life, c.life);
            EXPECT_FLOAT_EQ(s.last_victim_life_capacity, c.capacity);
            EXPECT_TRUE(s.last_victim_enemy);  // a player without a clan counts everyone hostile
        } else {
            EXPECT_FLOAT_EQ(s.last_hit_time, 0.0f);
            EXPECT_EQ(s.last_victim_name, "before");
            EXPECT_FLOAT_EQ(s.last_victim_life, -1.0f);
            EXPECT_FLOAT_EQ(s.last_victim_life_capacity, -1.0f);
        }
    }
}

TEST_F(HudFrame, RenderStatisticsAreSampledAtLoadAndAtEveryUpdate)
{
    device.counters64[0] = 10;
    device.counters64[1] = 30;
    device.counters32[0] = 1;
    device.counters32[1] = 2;
    device.counters32[2] = 3;
    device.counters32[3] = 4;
    auto hud = make_hud(scene_of(kCamera));
    const RenderStatistics& statistics = state(*hud).render_statistics;
    const auto expect = [&](std::int64_t triangles, std::int64_t vertices, std::uint32_t first) {
        EXPECT_EQ(statistics.triangles, triangles);
        EXPECT_EQ(statistics.vertices, vertices);
        EXPECT_EQ(statistics.textures, first);
        EXPECT_EQ(statistics.texture_memory, first + 1);
        EXPECT_EQ(statistics.vertex_buffers, first + 2);
        EXPECT_EQ(statistics.vertex_memory, first + 3);
    };
    expect(10, 30, 1);
    device.counters64[0] = 5000000000ull;  // past 32 bits
    device.counters64[1] = 7;
    for (std::uint32_t& counter : device.counters32) counter += 10;
    hud->render(device);
    expect(10, 30, 1);  // drawing samples nothing
    hud->update();
    expect(5000000000ll, 7, 11);
}

TEST_F(HudFrame, ListBoxEntriesRenderAndAnEntryThatIsNoListBoxFailsTheRender)
{
    auto hud = make_hud(scene_of(kCamera));
    HUD::State& s = state(*hud);
    auto box = std::make_unique<ScriptListBox>("scores", 4, 2);
    const qrn::ScopeHandle members = qrn::make_handle<qrn::ScriptContext>(qrn::ScopeHandle());
    box->declare_members(*box, members);
    s.list_boxes.emplace("scores", box->create_value(members));
    box.release();  // the HUD deletes the boxes of its table
    EXPECT_NO_THROW(hud->render(device));

    s.list_boxes.emplace("stray", qrn::Float::create(1.0f));
    try {
        hud->render(device);
        FAIL() << "rendered";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "shouldnt be something else, error in code");
    }
    s.list_boxes.erase("stray");
}

TEST_F(HudFrame, TheHitRecordStartsEmptyWithCapacityOne)
{
    auto hud = make_hud(scene_of(kCamera));
    HUD::State& s = state(*hud);
    EXPECT_FLOAT_EQ(s.last_hit_time, 0.0f);
    EXPECT_FLOAT_EQ(s.last_victim_life, 0.0f);
    EXPECT_FLOAT_EQ(s.last_victim_life_capacity, 1.0f);
    EXPECT_EQ(s.last_victim_name, "");
    EXPECT_FALSE(s.last_victim_enemy);
}

TEST_F(HudFrame, TheHudSetsTheRadarObjectDefaultsThroughTheMapsTextureManager)
{
    auto hud = make_hud(scene_of(kCamera));
    const RadarObjectDefaults& defaults = radar_object_defaults();
    EXPECT_NE(defaults.blip_texture(), nullptr);
    EXPECT_NE(defaults.arrow_texture(), nullptr);
    EXPECT_FLOAT_EQ(defaults.healthbar_size[0], 0.05f);
    EXPECT_FLOAT_EQ(defaults.healthbar_size[1], 0.0075f);
    EXPECT_EQ(fake_effects::state(textures).uses["marker"], 1);
    EXPECT_EQ(fake_effects::state(textures).uses["arrow"], 1);
    // What the play field does before the map's texture manager goes.
    Radar::drop_default_textures();
    EXPECT_EQ(defaults.blip_texture(), nullptr);
}

TEST_F(HudFrame, NoRadarDefaultOutlivesTheHud)
{
    auto hud = make_hud(scene_of(kCamera));
    ASSERT_NE(radar_object_defaults().blip_texture(), nullptr);
    hud.reset();
    EXPECT_EQ(radar_object_defaults().blip_texture(), nullptr);
    EXPECT_EQ(radar_object_defaults().arrow_texture(), nullptr);
    EXPECT_EQ(fake_effects::state(textures).log.count("release_texture"), 2u) << "both given back to the map";
    // A later HUD (of the next map) sets its own and gives back nothing more.
    hud = make_hud(scene_of(kCamera));
    EXPECT_NE(radar_object_defaults().blip_texture(), nullptr);
    EXPECT_EQ(fake_effects::state(textures).log.count("release_texture"), 2u);
}

TEST_F(HudFrame, AMapCompletePackageReachesTheScriptUntilTheHudIsGone)
{
    RecordingClient& client = install_recording_client(connection);
    auto hud = make_hud(scene_of(kCamera));
    log_of(*hud);
    MapCompletePackage package;
    package.reason = 2;
    package.nextMap = "sandpit";
    client.deliver(package);
    EXPECT_EQ(log_of(*hud), "map_complete(2,sandpit);");

    net::netIoPackageHandler* handler = state(*hud).map_complete_handler;
    ASSERT_NE(handler, nullptr);
    hud.reset();
    EXPECT_EQ(handler->active, 0);
    client.deliver(package);  // reaches nothing
}

// A team member that runs a test's function when it gets an order.
class OrderWitness : public FakeDriver {
public:
    using FakeDriver::FakeDriver;
    std::function<void()> on_order;
    void order(std::int32_t, std::int32_t, bool) override
    {
        if (on_order) on_order();
    }
};

TEST_F(HudFrame, TheOrderSystemTakesItsKeysBeforeTheDialogueMovesOn)
{
    const std::string script = R"qsf(
import GameDialog;
declare log;
init() { log := ""; }
update() { log := log + "update;"; }
scene_ended() { log := log + "ended;"; }
peek() { return log; }
get_log() { declare text; text := log; log := ""; return text; }
)qsf";
    auto hud = make_hud(scene_of(kCamera), script);
    Team team("Team hitech", 1);  // before its members, which leave it when they go
    FakeDriver player(&world, 100.0f, 0, "player");
    OrderWitness wingman(&world, 100.0f, 0, "wingman");
    team.join(&wingman, 0);
    team.join(&player, 3);
    hud->set_player(&player);
    // What the HUD script had logged when the order reached the team.
    std::vector<std::string> seen;
    wingman.on_order = [&] {
        const qrn::ValueHandle peek = state(*hud).script.context()->lookup("peek", true);
        qrn::ValueList none;
        seen.push_back(text_of(peek->call(none, peek)));
    };
    // Every group, then "HALT" chosen; the frame below releases "Issue Command".
    HUD::OrderSystem& orders = *state(*hud).order_system;
    orders.on_keys(false, true);
    for (int i = 0; i < 4; ++i) orders.on_keys(true, false);

    start_one_second_scene(*hud);
    hud->update();
    ASSERT_EQ(log_of(*hud), "update;");
    test_world::state(world).game_time = 12.0f;  // the line is over
    set_key("Keys", dinput8::DIK_ADD, true);
    pass();
    set_key("Keys", dinput8::DIK_ADD, false);
    pass();
    hud->update();
    EXPECT_EQ(seen, std::vector<std::string>{""}) << "the order came before the dialogue's end";
    EXPECT_EQ(log_of(*hud), "ended;update;");
}

// A radar object that records, when the radar lays it out, the disc's centre,
// whether the game view's camera is current and what the HUD script had
// logged; and when it is drawn, the viewport and the draws before it.
class WitnessRadarObject : public RadarObject {
public:
    std::function<std::string()> peek;
    const qrn::Camera* game_camera = nullptr;
    std::vector<std::string> layouts;
    std::vector<std::string> draws;
    void update(const RadarFrame& frame, const RadarPoint&) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f %.2f", frame.center.x, frame.center.y);
        layouts.push_back(std::string(text) +
                          (qrn::RenderingEnvironment::instance()->camera == game_camera ? " game camera " : " other ") +
                          peek());
    }
    void render(qrn::RenderDevice& device) override
    {
        auto& recorder = static_cast<ViewportDevice&>(device);
        char text[96];
        std::snprintf(text, sizeof text, "%.4f %.4f %.4f %.4f after %zu draws", recorder.current[0],
                      recorder.current[1], recorder.current[2], recorder.current[3], recorder.indexed_draws.size());
        draws.push_back(text);
    }
};

TEST_F(HudFrame, TheRadarIsLaidOutLastInTheUpdateAndDrawnLastInTheFullViewport)
{
    const std::string script = R"qsf(
import HUD;
declare log;
init() { log := ""; }
update() { log := log + "update;"; HUD.set_radar_pos(0.1, 0.2); }
command_entered(text) { log := log + "entered;"; HUD.set_radar_pos(0.3, 0.4); }
peek() { return log; }
)qsf";
    context->set_aspect_width(1.6f);
    auto hud = make_hud(scene_of(kCamera + kPaint + kPanel), script);
    WitnessRadarObject witness;
    witness.game_camera = &game_camera;
    witness.peek = [&] {
        const qrn::ValueHandle peek = state(*hud).script.context()->lookup("peek", true);
        qrn::ValueList none;
        return text_of(peek->call(none, peek));
    };
    const int key = 0;
    hud->radar()->add_entry(&key);
    hud->radar()->attach(&key, &witness);

    hud->update();
    end_input(*hud, "say hi", true);
    hud->update();
    EXPECT_EQ(witness.layouts, (std::vector<std::string>{"0.10 0.20 game camera update;",
                                                         "0.10 0.20 game camera update;update;",
                                                         "0.30 0.40 game camera update;update;update;entered;"}));

    hud->render(device);
    EXPECT_EQ(witness.draws, std::vector<std::string>{"0.0000 0.0000 1.0000 1.0000 after 1 draws"});
    hud->radar()->remove_entry(&key);
}

}  // namespace
