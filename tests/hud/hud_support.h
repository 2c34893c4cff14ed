#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Interface/HUDState.h"
#include "Source/InGame/Interface/RadarObjects.h"
#include "Source/InGame/Object/effects/TextureManager.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "engine/core/exceptions.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"
#include "tests/context/context_support.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/fakes/effects/FakeTextureManager.h"
#include "tests/render/recording_device.h"
#include "tools/lib/model_file.h"
#include "tools/lib/scene_description.h"
#include "tools/lib/zml_source.h"

namespace hud_test {

// Records the viewports set, in order, and answers the last one; its six
// statistics counters answer what the test sets.
class ViewportDevice final : public qrn::testing::RecordingDevice {
public:
    std::vector<std::string> viewports;
    float current[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    std::uint64_t counters64[2] = {0, 0};
    std::uint32_t counters32[4] = {0, 0, 0, 0};

    std::uint64_t primitive_count() override { return counters64[0]; }
    std::uint64_t vertex_count() override { return counters64[1]; }
    std::uint32_t texture_count() override { return counters32[0]; }
    std::uint32_t texture_memory() override { return counters32[1]; }
    std::uint32_t vertex_buffer_count() override { return counters32[2]; }
    std::uint32_t buffer_memory() override { return counters32[3]; }

    void set_viewport(float x, float y, float width, float height) override
    {
        current[0] = x;
        current[1] = y;
        current[2] = width;
        current[3] = height;
        char text[96];
        std::snprintf(text, sizeof text, "%.4f %.4f %.4f %.4f", x, y, width, height);
        viewports.push_back(text);
    }
    void get_viewport(float* x, float* y, float* width, float* height) override
    {
        if (x) *x = current[0];
        if (y) *y = current[1];
        if (width) *width = current[2];
        if (height) *height = current[3];
    }
};

// The bytes of a model file made from a scene description.
inline std::string model_bytes(const std::string& scene)
{
    const qrn::tools::SceneObjects objects = qrn::tools::build_scene(qrn::tools::ZmlSource("hud.scene", scene));
    return qrn::tools::model_file(objects.file_order());
}

// The game's enciphered form of a script text.
inline std::string enciphered(const std::string& text)
{
    const qrn::KeyTable& keys = qrn::game_key_table();
    std::string bytes = text;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ (keys[i % keys.size()] & 0xFF));
    return bytes;
}

inline std::string text_of(const qrn::ValueHandle& value)
{
    return value && value->is_a(qrn::String::type_id) ? static_cast<const qrn::String&>(*value).text()
                                                      : "<not a string>";
}

// A script value as "<kind> <value>": "Integer 3", "Float 0.500000",
// "String 'text'", "Boolean true", "Void"; for other kinds "<other>".
inline std::string describe(const qrn::ValueHandle& value)
{
    char text[64];
    if (!value) return "<null>";
    if (value->is_a(qrn::Void::type_id)) return "Void";
    if (value->is_a(qrn::Boolean::type_id)) return value->truth() ? "Boolean true" : "Boolean false";
    if (value->is_a(qrn::Integer::type_id)) {
        std::snprintf(text, sizeof text, "Integer %d", static_cast<const qrn::Integer&>(*value).integer_value());
        return text;
    }
    if (value->is_a(qrn::Float::type_id)) {
        std::snprintf(text, sizeof text, "Float %f", static_cast<double>(static_cast<const qrn::Float&>(*value).float_value()));
        return text;
    }
    if (value->is_a(qrn::String::type_id)) return "String '" + static_cast<const qrn::String&>(*value).text() + "'";
    return "<other>";
}

// What describe gives for values of these kinds.
inline std::string as_float(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "Float %f", static_cast<double>(value));
    return text;
}
inline std::string as_integer(int value) { return "Integer " + std::to_string(value); }
inline std::string as_boolean(bool value) { return value ? "Boolean true" : "Boolean false"; }
inline std::string as_string(const std::string& text) { return "String '" + text + "'"; }
inline std::string as_error(const std::string& message) { return "error: " + message; }

// Runs the statements `before` and then answers describe(expression), both in a
// new script that imports the given objects (the HUD first); a
// qrn::ScriptError on the way answers as_error of its text without the
// engine's "Error on line N: ".
inline std::string evaluate(const std::vector<qrn::Scriptable*>& objects, const std::string& expression,
                            const std::string& before = "")
{
    std::string imports;
    for (qrn::Scriptable* object : objects) imports += "import " + object->name() + ";\n";
    auto script = context_test::load_script(
        imports + "run() { " + before + " }\nresult() { return " + expression + "; }\n", objects);
    qrn::ValueList none;
    try {
        const qrn::ValueHandle run = script->context()->lookup("run", true);
        run->call(none, run);
        const qrn::ValueHandle result = script->context()->lookup("result", true);
        return describe(result->call(none, result));
    } catch (const qrn::ScriptError& error) {
        static const std::regex line_prefix("^Error on line [0-9]+: ");
        return as_error(std::regex_replace(error.what(), line_prefix, ""));
    }
}

inline const std::string kCamera = "<camera name=\"eye\" fov=\"60\" near=\"1\" far=\"100\" position=\"0 0 10\"/>\n";
inline const std::string kPaint = "<material name=\"paint\"/>\n";
inline const std::string kPanel =
    "<model name=\"panel\" materials=\"paint\" primitive=\"quad\" size=\"1 1\" position=\"0 0 0\"/>\n";

inline std::string scene_of(const std::string& body) { return "<scene>\n" + body + "</scene>\n"; }

// A HUD script keeping a log of its events; get_log() hands it out and empties it.
inline const std::string kLogScript = R"qsf(
import HUD;
declare log;
init() { log := "init;"; }
update() { log := log + "update;"; }
time_for_update() { log := log + "time_for_update;"; }
map_complete(reason, next) { log := log + "map_complete(" + reason + "," + next + ");"; }
command_entered(text) { log := log + "entered(" + text + ");"; }
command_escaped(text) { log := log + "escaped(" + text + ");"; }
get_log() { declare text; text := log; log := ""; return text; }
)qsf";

// What a HUD needs around it: the context with its key actions, the engine
// context and rendering environment with a camera of the game view, a device
// that records viewports and draws, the test world with a fake object manager
// and texture manager, the message router and the fake connection manager.
// The working folder is the fixture's folder, where the HUD files are written.
struct HudFixture : context_test::ContextFixture {
    HudFixture() : previous_folder(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder.path());
        start();
        context->render_device = &device;
        environment.camera = &game_camera;
        fake_effects::state(textures).available = {"marker", "arrow"};
        auto objects = std::make_unique<ObjectManager>(nullptr);
        TestAccess::state(*objects).texture_manager = &textures;
        test_world::install_object_manager(world.playfield(), std::move(objects));
    }
    ~HudFixture()
    {
        context->render_device = nullptr;
        std::filesystem::current_path(previous_folder);
    }

    // Writes Data\Interface\Hud\ files: the scene (none when empty) and the
    // script, plain and/or enciphered.
    void write_hud(const std::string& scene, const std::string& script, bool plain = true, bool cipher = false)
    {
        if (!scene.empty()) folder.write("Data/Interface/Hud/HUD.quorin", model_bytes(scene));
        if (plain) folder.write("Data/Interface/Hud/HUD.qsf", script);
        if (cipher) folder.write("Data/Interface/Hud/HUD.qsf.enc", enciphered(script));
    }

    std::unique_ptr<HUD> make_hud(const std::string& scene, const std::string& script = kLogScript)
    {
        write_hud(scene, script);
        auto hud = std::make_unique<HUD>(nullptr, &world);
        hud->load(device);
        return hud;
    }

    static HUD::State& state(HUD& hud) { return TestAccess::state(hud); }

    // The HUD script's log (see kLogScript).
    static std::string log_of(HUD& hud)
    {
        const qrn::ValueHandle get = state(hud).script.context()->lookup("get_log", true);
        qrn::ValueList none;
        return text_of(get->call(none, get));
    }

    std::filesystem::path previous_folder;
    qrn::EngineContext engine{""};
    qrn::RenderingEnvironment environment;
    qrn::Camera game_camera;
    ViewportDevice device;
    ConnectionManager connection;
    GameWorld world;
    TextureManager textures{device};
    MessageRouter router;
};

}  // namespace hud_test
