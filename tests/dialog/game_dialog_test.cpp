#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/InGame/Interface/GameDialog.h"
#include "Source/Sound/sound_manager.h"
#include "engine/core/exceptions.h"
#include "engine/image/general_image_parser.h"
#include "engine/math/matrix.h"
#include "engine/render/shader_parameter_source.h"
#include "engine/render/texture.h"
#include "engine/scene/engine_context.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/script.h"
#include "engine/script/string_value.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/render/recording_device.h"
#include "tests/support/memory_data_store.h"

namespace {

namespace fs = std::filesystem;

// Runs the test in a fresh working folder holding "Data/Dialog/textures" with
// the portraits "hero" and "boss" (tiny TGAs), and a voice of 1.5 seconds.
struct DataFolder {
    fs::path previous = fs::current_path();
    fs::path root;

    DataFolder()
    {
        root = fs::temp_directory_path() / ("game_dialog_test_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Data" / "Dialog" / "textures");
        fs::current_path(root);
        // Widths tell the portraits apart on the device.
        write_tga("Data/Dialog/textures/hero.tga", 2);
        write_tga("Data/Dialog/textures/boss.tga", 4);
        write_wav("Data/Dialog/voice.wav", 8000, 12000);  // 1.5 s
    }
    ~DataFolder()
    {
        fs::current_path(previous);
        fs::remove_all(root);
    }

    static void write_tga(const std::string& file, int width)
    {
        std::string bytes(18, '\0');
        bytes[2] = 2;  // uncompressed true colour
        bytes[12] = static_cast<char>(width);  // width x 2 pixels
        bytes[14] = 2;
        bytes[16] = 32;
        bytes[17] = 8;
        bytes.append(static_cast<std::size_t>(width) * 2 * 4, '\x7f');
        std::ofstream(file, std::ios::binary) << bytes;
    }

    static void write_wav(const std::string& file, std::uint32_t rate, std::uint32_t frames)
    {
        auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
        const std::uint32_t data = frames * 2;
        std::string bytes = "RIFF" + u32(36 + data) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
                            u32(rate * 2) + u16(2) + u16(16) + "data" + u32(data);
        bytes.append(data, '\0');
        std::ofstream(file, std::ios::binary) << bytes;
    }
};

// A script with handlers that write every event into its log, and helpers the
// test calls natively.
const char* const kScript = R"qsf(
import GameDialog;
declare log;
declare chain;
declare fail;
reset() { log := ""; chain := ""; fail := false; }
get_log() { declare text; text := log; log := ""; return text; }
set_chain(name) { chain := name; }
set_fail(on) { fail := on; }
line_spoken(actor, text, data) { log := log + "line(" + actor + "|" + text + "|" + data + ")"; }
scene_started(name) { log := log + "started(" + name + ")"; }
scene_ended() {
  log := log + "ended;";
  if fail { throw "handler failed"; }
  if chain = "" { return 0; }
  if GameDialog.play(chain) { log := log + "true;"; } else { log := log + "false;"; }
}
play(name) { return GameDialog.play(name); }
scene_time(name) { return GameDialog.scene_time(name); }
skip() { GameDialog.skip_line(); }
position5() { GameDialog.set_image_position(1, 2, 3, 4, 5); }
position_text() { GameDialog.set_image_position(1, 2, "3", 4); }
visible() { return GameDialog.image_visibility; }
playing() { return GameDialog.is_playing(); }
place(left, top, right, bottom) { GameDialog.set_image_position(left, top, right, bottom); }
show(on) { GameDialog.image_visibility := on; }
voices(on) { GameDialog.play_sound := on; }
voices_on() { return GameDialog.play_sound; }
)qsf";

struct DialogFixture {
    DataFolder folder;
    GameWorld world;
    std::unique_ptr<SoundManager> sounds = std::make_unique<SoundManager>(44100, 8, 8);
    GameDialog dialog{&world};
    qrn::Script script;

    DialogFixture()
    {
        script.add_scriptable(&dialog);
        qrn::Archive archive = corvane_test::fixed_archive("dialog.qsf", kScript);
        script.load(archive);
        call("reset");
    }

    qrn::ValueHandle call(const std::string& name, qrn::ValueList arguments = {})
    {
        const qrn::ValueHandle method = script.context()->lookup(name, true);
        return method->call(arguments, method);
    }
    std::string log()
    {
        const qrn::ValueHandle value = call("get_log");
        return static_cast<const qrn::String&>(*value).text();
    }
    bool play(const std::string& name) { return call("play", {qrn::String::create(name)})->truth(); }
    float scene_time(const std::string& name)
    {
        return static_cast<const qrn::NumberValue&>(*call("scene_time", {qrn::String::create(name)})).float_value();
    }
    void load(const std::string& text, const std::string& map = "harbour")
    {
        qrn::Archive archive = corvane_test::fixed_archive("game_dialog.xml", text);
        dialog.load(archive, map);
    }
    void at(float seconds)
    {
        test_world::state(world).game_time = seconds;
        dialog.update();
    }
    // Every line of scene, one after the other, as the events tell them.
    std::string play_through(const std::string& name)
    {
        dialog.start_scene(name);
        for (int i = 0; i < 20 && call("playing")->truth(); ++i)
            dialog.speak_next_line();
        return log();
    }
};

const std::string kCast = R"(<cast><actor name="Hero" image="hero"/><actor name="Boss" image="boss"/></cast>)";

std::string file(const std::string& body) { return "<game_dialog>" + kCast + body + "</game_dialog>"; }

struct FileCase {
    const char* label;
    std::string text;
    const char* scene;     // played through when the load succeeds
    std::string expected;  // the events of that scene, or the load's message
};

class DialogFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(DialogFileTest, ReadsTheScenesOrNamesTheFault)
{
    const FileCase& c = GetParam();
    DialogFixture f;
    try {
        f.load(c.text);
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), c.expected);
        return;
    }
    EXPECT_EQ(f.play_through(c.scene), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialogFileTest,
    ::testing::Values(
        FileCase{"CastMustComeFirst", "<d><on_stage actor=\"Hero\"/>" + kCast + "</d>", "", "game_dialog must have a cast"},
        FileCase{"EmptyRoot", "<d></d>", "", "game_dialog must have a cast"},
        FileCase{"ActorWithoutImage", "<d><cast><actor name=\"Hero\"/></cast></d>", "",
                 "actor must have name and image"},
        FileCase{"OnStageWithoutActor", file("<on_stage/>"), "", "on_stage must have actor"},
        FileCase{"SceneWithoutName", file("<on_stage actor=\"Hero\"/><scene/>"), "", "Every scene must have a name"},
        FileCase{"SceneTwice", file("<on_stage actor=\"Hero\"/><scene name=\"a\"/><scene name=\"a\"/>"), "",
                 "Every scene must have a unique name (\"a\" defined twice)"},
        FileCase{"LineWithoutActor", file("<on_stage actor=\"Hero\"/><scene name=\"a\"><line/></scene>"), "",
                 "Every line must have an actor (in scene \"a\")"},
        FileCase{"LineBeforeItsActorIsOnStage",
                 file("<on_stage actor=\"Hero\"/><scene name=\"a\"><line actor=\"Boss\"/></scene>"
                      "<act name=\"harbour\"><on_stage actor=\"Boss\"/></act>"),
                 "", "actor \"Boss\" for line is not on stage in scene \"a\""},
        FileCase{"StageActorMissingFromTheCast", file("<on_stage actor=\"Villain\"/>"), "",
                 "actor \"Villain\" not defined"},
        FileCase{"LinesWithTextAndData",
                 file("<on_stage actor=\"Boss\"/><on_stage actor=\"Hero\"/><scene name=\"a\">"
                      "<line actor=\"Hero\" data=\"d1\">\n  Get\t\ngoing\n</line>"
                      "<line actor=\"Boss\">   </line></scene>"),
                 "a", "started(a)line(Hero|Get going|d1)line(Boss||)ended;"},
        FileCase{"ActNamedLikeTheMapInCapitals",
                 file("<on_stage actor=\"Hero\"/><act name=\"HARBOUR\"><scene name=\"a\"><line actor=\"Hero\">"
                      "x</line></scene></act>"),
                 "a", "started(a)line(Hero|x|)ended;"},
        FileCase{"ActOfAnotherMap",
                 file("<on_stage actor=\"Hero\"/><act name=\"harbour2\"><scene name=\"a\"><line actor=\"Hero\">"
                      "x</line></scene></act>"),
                 "a", ""},
        FileCase{"ChildOutOfStepEndsTheReading",
                 file("<on_stage actor=\"Hero\"/><scene name=\"b\"/><on_stage actor=\"Boss\"/>"
                      "<scene name=\"a\"><line actor=\"Boss\">x</line></scene>"),
                 "a", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DialogFile, WholeSecondsOfTheTimeAttribute)
{
    DialogFixture f;
    f.load(file("<on_stage actor=\"Hero\"/>"
                "<scene name=\"a\"><line actor=\"Hero\" time=\"3.9\"/></scene>"
                "<scene name=\"b\"><line actor=\"Hero\" time=\"-2\"/></scene>"
                "<scene name=\"c\"><line actor=\"Hero\"/></scene>"));
    // scene_time adds one second to each line.
    EXPECT_FLOAT_EQ(f.scene_time("a"), 4.0f);
    EXPECT_FLOAT_EQ(f.scene_time("b"), -1.0f);
    EXPECT_FLOAT_EQ(f.scene_time("c"), 1.0f);
    EXPECT_FLOAT_EQ(f.scene_time("none"), 0.0f);
}

TEST(DialogFile, AMissingPortraitFailsTheLoad)
{
    DialogFixture f;
    const std::string text = "<d><cast><actor name=\"Hero\" image=\"nobody\"/></cast><on_stage actor=\"Hero\"/></d>";
    try {
        f.load(text);
        FAIL() << "loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("Cannot find image ")) << error.what();
    }
}

TEST(DialogVoice, AVoiceLastsItsWholeSecondsPlusOneAndAMissingOneNone)
{
    DialogFixture f;
    ASSERT_TRUE(f.sounds->initialised());
    f.load(file("<on_stage actor=\"Hero\"/><scene name=\"a\">"
                "<line actor=\"Hero\" time=\"9\" sound=\"voice.wav\">one</line>"
                "<line actor=\"Hero\" time=\"9\" sound=\"missing.wav\">two</line></scene>"));
    EXPECT_FLOAT_EQ(f.scene_time("a"), (1.0f + 1.0f) + (0.0f + 1.0f));
    f.at(10.0f);
    ASSERT_TRUE(f.dialog.start_scene("a"));
    f.at(11.9f);
    EXPECT_EQ(f.log(), "started(a)line(Hero|one|)");
    f.at(12.0f);
    EXPECT_EQ(f.log(), "line(Hero|two|)");
}

// Playback: each step is a script call or an update at a game time, and the
// events it raised.
struct Step {
    const char* action;  // "play:<name>", "chain:<name>", "fail", "at:<seconds>", "skip", "stop"
    std::string events;
    bool answer = true;  // of "play"
};

struct PlaybackCase {
    const char* label;
    std::vector<Step> steps;
};

class DialogPlaybackTest : public ::testing::TestWithParam<PlaybackCase> {};

TEST_P(DialogPlaybackTest, RaisesTheEventsInOrder)
{
    DialogFixture f;
    f.load(file("<on_stage actor=\"Hero\"/><on_stage actor=\"Boss\"/>"
                "<scene name=\"a\"><line actor=\"Hero\" time=\"2\">a1</line><line actor=\"Boss\" time=\"3\">a2</line>"
                "</scene><scene name=\"empty\"/>"
                "<scene name=\"quick\"><line actor=\"Boss\">q1</line><line actor=\"Hero\">q2</line></scene>"));
    for (const Step& step : GetParam().steps) {
        const std::string action = step.action;
        const std::string arg = action.substr(action.find(':') + 1);
        if (action.starts_with("play:")) {
            try {
                EXPECT_EQ(f.play(arg), step.answer) << action;
            } catch (const qrn::ScriptError& error) {
                // Only the throwing handler's case has a "play" fail.
                EXPECT_NE(std::string(error.what()).find("handler failed"), std::string::npos) << error.what();
                EXPECT_FALSE(step.answer) << action;
            }
        } else if (action.starts_with("chain:")) {
            f.call("set_chain", {qrn::String::create(arg)});
        } else if (action == "fail") {
            f.call("set_fail", {qrn::Boolean::instance(true)});
        } else if (action.starts_with("at:")) {
            f.at(std::stof(arg));
        } else if (action == "skip") {
            f.call("skip");
        }
        const std::string log = f.log();
        EXPECT_EQ(log, step.events) << action;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialogPlaybackTest,
    ::testing::Values(
        PlaybackCase{"LinesFollowTheGameTime",
                     {{"at:100", ""},
                      {"play:a", "started(a)line(Hero|a1|)"},
                      {"at:101.9", ""},
                      {"at:102", "line(Boss|a2|)"},
                      {"at:104.9", ""},
                      {"at:105", "ended;"},
                      {"at:106", ""}}},
        PlaybackCase{"AnUnknownSceneAnswersFalseButEndsTheRunningOne",
                     {{"play:a", "started(a)line(Hero|a1|)"}, {"play:none", "ended;", false}, {"at:50", ""}}},
        PlaybackCase{"AnEmptySceneAnswersTrueAndPlaysNothing",
                     {{"play:a", "started(a)line(Hero|a1|)"}, {"play:empty", "ended;"}, {"at:50", ""}}},
        PlaybackCase{"APlayFromSceneEndedDuringASwitchIsRefused",
                     {{"play:a", "started(a)line(Hero|a1|)"},
                      {"chain:quick", ""},
                      {"play:a", "ended;true;started(a)line(Hero|a1|)"}}},
        PlaybackCase{"APlayFromSceneEndedAfterANaturalEndStarts",
                     {{"play:quick", "started(quick)line(Boss|q1|)"},
                      {"chain:a", ""},
                      {"at:0", "line(Hero|q2|)"},
                      {"at:0", "ended;started(a)line(Hero|a1|)true;"}}},
        PlaybackCase{"PlayOfTheRunningSceneRestartsItFromItsFirstLine",
                     {{"at:100", ""},
                      {"play:a", "started(a)line(Hero|a1|)"},
                      {"at:102", "line(Boss|a2|)"},
                      {"play:a", "ended;started(a)line(Hero|a1|)"},
                      {"at:103.9", ""},
                      {"at:104", "line(Boss|a2|)"},
                      {"at:107", "ended;"}}},
        PlaybackCase{"ALineOfTimeZeroIsReplacedAtTheNextUpdate",
                     {{"play:quick", "started(quick)line(Boss|q1|)"}, {"at:0", "line(Hero|q2|)"}, {"at:0", "ended;"}}},
        PlaybackCase{"SkipShowsTheNextLineAndEndsAfterTheLast",
                     {{"skip", ""}, {"play:a", "started(a)line(Hero|a1|)"}, {"skip", "line(Boss|a2|)"}, {"skip", "ended;"}}},
        PlaybackCase{"AThrowingSceneEndedHandlerLeavesStartsPossible",
                     {{"play:a", "started(a)line(Hero|a1|)"},
                      {"fail", ""},
                      {"play:quick", "ended;", false},
                      {"play:quick", "started(quick)line(Boss|q1|)"}}}),
    [](const auto& info) { return std::string(info.param.label); });

// The portrait the dialogue queues on device, as the width of its image (the
// hero's is 2 pixels wide, the boss's 4), with its view matrix; width 0 when
// nothing was queued.
struct DrawnPortrait {
    std::uint32_t width = 0;
    qrn::Matrix view;
};

DrawnPortrait draw_portrait(GameDialog& dialog)
{
    qrn::testing::RecordingDevice device;
    dialog.render(device);
    DrawnPortrait drawn;
    if (device.batches.empty()) return drawn;
    EXPECT_EQ(device.batches.size(), 1u);
    qrn::ShaderParameterSource* parameters = device.batches.front().item->parameters;
    auto* texture = dynamic_cast<qrn::SimpleTexture*>(parameters->diffuse_map());
    if (texture == nullptr || texture->image == nullptr) {
        ADD_FAILURE() << "the portrait has no texture";
        return drawn;
    }
    texture->image->open();
    drawn.width = texture->image->descriptor().width;
    texture->image->close();
    drawn.view = *parameters->transform()->view();
    return drawn;
}

TEST(DialogPortrait, TheSpeakersPortraitIsDrawnInTheImageRectWhileVisible)
{
    qrn::EngineContext engine("");  // render devices register with it
    DialogFixture f;
    f.load(file("<on_stage actor=\"Hero\"/><on_stage actor=\"Boss\"/><scene name=\"a\">"
                "<line actor=\"Hero\" time=\"2\">a1</line><line actor=\"Boss\" time=\"3\">a2</line></scene>"));
    f.call("place", {qrn::Float::create(0.25f), qrn::Float::create(0.5f), qrn::Float::create(0.75f),
                     qrn::Float::create(1.0f)});
    f.at(10.0f);
    ASSERT_TRUE(f.dialog.start_scene("a"));
    EXPECT_EQ(draw_portrait(f.dialog).width, 0u) << "drawn while hidden";

    f.call("show", {qrn::Boolean::instance(true)});
    const DrawnPortrait hero = draw_portrait(f.dialog);
    EXPECT_EQ(hero.width, 2u);
    // The unit square's corners land on the rectangle's edges; y is scaled by the
    // sprite's aspect of 4/3 and grows upwards.
    const float aspect = 4.0f / 3.0f;
    const qrn::Matrix& m = hero.view;
    EXPECT_NEAR(m.m[3][0] - m.m[0][0], 0.25f, 1e-5f);
    EXPECT_NEAR(m.m[3][0] + m.m[0][0], 0.75f, 1e-5f);
    EXPECT_NEAR(m.m[3][1] + m.m[1][1], -0.5f * aspect, 1e-5f);
    EXPECT_NEAR(m.m[3][1] - m.m[1][1], -1.0f * aspect, 1e-5f);

    f.at(12.0f);
    EXPECT_EQ(draw_portrait(f.dialog).width, 4u) << "the boss speaks the second line";

    f.call("show", {qrn::Boolean::instance(false)});
    EXPECT_EQ(draw_portrait(f.dialog).width, 0u) << "drawn after hiding";
    EXPECT_EQ(f.log(), "started(a)line(Hero|a1|)line(Boss|a2|)");
}

TEST(DialogVoice, SwitchingVoicesOffSilencesTheLineAndLaterLinesKeepTheirTime)
{
    DialogFixture f;
    ASSERT_TRUE(f.sounds->initialised());
    f.load(file("<on_stage actor=\"Hero\"/><scene name=\"a\">"
                "<line actor=\"Hero\" time=\"5\" sound=\"voice.wav\">one</line>"
                "<line actor=\"Hero\" time=\"3\" sound=\"voice.wav\">two</line></scene>"));
    f.at(10.0f);
    ASSERT_TRUE(f.dialog.start_scene("a"));
    ASSERT_EQ(f.sounds->stream_list().size(), 1u) << "the first line's voice plays";

    f.call("voices", {qrn::Boolean::instance(false)});
    EXPECT_TRUE(f.sounds->stream_list().empty()) << "the voice still plays mid-line";
    EXPECT_FALSE(f.call("voices_on")->truth());

    // The first line was started with its voice: duration 1 + 1 seconds.
    f.at(11.9f);
    EXPECT_EQ(f.log(), "started(a)line(Hero|one|)");
    f.at(12.0f);
    EXPECT_EQ(f.log(), "line(Hero|two|)");
    EXPECT_TRUE(f.sounds->stream_list().empty()) << "a voice plays while voices are off";
    // Without voice the second line lasts its time.
    f.at(14.9f);
    EXPECT_EQ(f.log(), "");
    f.at(15.0f);
    EXPECT_EQ(f.log(), "ended;");
}

TEST(DialogScript, SceneTimeSumsTheLinesPlusOneSecondEach)
{
    DialogFixture f;
    f.load(file("<on_stage actor=\"Hero\"/><scene name=\"a\"><line actor=\"Hero\" time=\"2\"/>"
                "<line actor=\"Hero\" time=\"3\"/></scene>"));
    EXPECT_FLOAT_EQ(f.scene_time("a"), 7.0f);
}

TEST(DialogScript, ImagePositionChecksItsArgumentsAndTheDialogueStartsHidden)
{
    DialogFixture f;
    const std::pair<const char*, const char*> cases[] = {
        {"position5", "Not enught arguments to set_position"},
        {"position_text", "Arguments must be numbers"},
    };
    for (const auto& [method, message] : cases) {
        try {
            f.call(method);
            ADD_FAILURE() << method << ": accepted";
        } catch (const qrn::ScriptError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
    EXPECT_FALSE(f.call("visible")->truth());
    EXPECT_FALSE(f.call("playing")->truth());
}

}  // namespace
