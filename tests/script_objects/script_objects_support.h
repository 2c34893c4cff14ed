#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/GameWorld/GameCamera.h"
#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/ScriptGameWorld.h"
#include "Source/GameWorld/ScriptPlayFieldDescription.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Interface/Radar.h"
#include "Source/InGame/Interface/RadarLayout.h"
#include "Source/InGame/Interface/RadarObjects.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "Source/Shell/text_console.h"
#include "engine/core/exceptions.h"
#include "engine/io/file_archive_locator.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/script.h"
#include "engine/script/script_math.h"
#include "engine/script/string_value.h"
#include "platform/win32/performance_counter.h"
#include "platform/win32/registry_store.h"
#include "tests/context/context_support.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/fakes/GameWorld/FakeGameCamera.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/InGame/FakeMessageRouter.h"
#include "tests/fakes/Landscape/FakeLandscape.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/support/recorded_boxes.h"
#include "tests/support/temp_folder.h"

namespace script_objects_test {

// A driver with its five radar objects (the real ones), which it owns, and
// its radar entry, as a real driver keeps them.
class RadarDriver : public FakeDriver {
public:
    RadarDriver(GameWorld* world, const std::string& name, float health, Radar* radar)
        : FakeDriver(world, health, 0, name), radar_(radar)
    {
        CarController::State& s = fake_driver::state(*this);
        s.blip = &blip;
        s.distance = &distance;
        s.health_bar = &health_bar;
        s.info_text = &info_text;
        s.arrow = &arrow;
        if (radar_ == nullptr) return;
        radar_->add_entry(this);
        for (RadarObject* object : std::initializer_list<RadarObject*>{&blip, &distance, &health_bar, &info_text, &arrow})
            radar_->attach(this, object);
    }
    ~RadarDriver() override
    {
        if (radar_ != nullptr) radar_->remove_entry(this);
    }

    BlipRadarObject blip;
    DistanceMesureRadarObject distance;
    HealthBarRadarObject health_bar;
    InfoTextRadarObject info_text;
    ArrowRadarObject arrow;

private:
    Radar* radar_;
};

// A running game as the two script objects see it: the test world with a HUD
// (the real radar), a fake camera, terrain and object manager, the recording
// router, a context (the input flags, the objects' owner) and the recorded
// message boxes. Scripts import "GameWorld", "Playfield" and "Log".
struct ScriptObjectsFixture : ::testing::Test {
    win32::testing::HeldPerformanceCounter counter{1000};
    Clock application_clock{Clock::Role::application};
    Clock interface_clock{Clock::Role::interface};
    corvane_test::TempFolder folder;
    win32::RegistryStore registry{folder / "registry"};
    Context context{registry};
    ConnectionManager connection;
    MessageRouter router;
    test_support::RecordedBoxes boxes;
    context_test::ScriptLog log;
    std::unique_ptr<GameWorld> world = std::make_unique<GameWorld>();
    qrn::FileArchiveLocator locator;
    Landscape landscape{locator, world.get()};
    GameCamera camera{world.get()};
    HUD hud{nullptr, world.get()};
    TextConsole console;
    ScriptGameWorld* game_object = nullptr;
    ScriptPlayFieldDescription* playfield_object = nullptr;
    std::vector<std::unique_ptr<qrn::Script>> scripts;

    ScriptObjectsFixture()
    {
        context.install_game_objects(std::make_unique<ScriptGameWorld>(), std::make_unique<ScriptPlayFieldDescription>());
        game_object = static_cast<ScriptGameWorld*>(context.game_world_object());
        playfield_object = static_cast<ScriptPlayFieldDescription*>(context.playfield_object());
        test_world::install_object_manager(playfield(), std::make_unique<ObjectManager>(&landscape));
        PlayFieldDescription::State& s = field();
        s.landscape = &landscape;
        s.game_camera = &camera;
        s.hud = &hud;
        test_world::state(*world).console = &console;
        attach();
    }
    ~ScriptObjectsFixture() override
    {
        scripts.clear();
        detach();
        world.reset();
    }

    // What the game world's and play field's constructors and destructors do.
    void attach()
    {
        game_object->set_world(world.get());
        playfield_object->set_world(world.get());
        playfield_object->set_playfield(&playfield());
    }
    void detach()
    {
        game_object->set_world(nullptr);
        playfield_object->set_world(nullptr);
        playfield_object->set_playfield(nullptr);
    }

    PlayFieldDescription& playfield() { return world->playfield(); }
    PlayFieldDescription::State& field() { return test_world::state(playfield()); }
    ObjectManager::State& objects() { return TestAccess::state(*playfield().object_manager()); }
    Radar& radar() { return *hud.radar(); }
    Radar::State::Entry* entry(const void* key) { return TestAccess::state(radar()).find(key); }
    std::size_t entry_count() { return TestAccess::state(radar()).entries.size(); }

    FakeDriver* add_driver(const std::string& name, float health = 100.0f)
    {
        auto driver = std::make_unique<FakeDriver>(world.get(), health, 0, name);
        FakeDriver* raw = driver.get();
        playfield().add_car(std::move(driver));
        return raw;
    }
    RadarDriver* add_radar_driver(const std::string& name, float health = 100.0f)
    {
        auto driver = std::make_unique<RadarDriver>(world.get(), name, health, &radar());
        RadarDriver* raw = driver.get();
        playfield().add_car(std::move(driver));
        return raw;
    }

    static std::int64_t counts(double seconds)
    {
        std::int64_t frequency = 1;
        win32::QueryPerformanceFrequency(&frequency);
        return static_cast<std::int64_t>(std::llround(seconds * static_cast<double>(frequency)));
    }
    // One main-loop pass of the clocks.
    void pass(double seconds)
    {
        counter.advance(counts(seconds));
        application_clock.update();
        interface_clock.update();
    }

    // Loads a script whose function test() holds body, and runs it.
    qrn::ValueHandle run(const std::string& body)
    {
        scripts.push_back(context_test::load_script(
            "import GameWorld, Playfield, Log;\ntest() { " + body + " }", {game_object, playfield_object, &log}));
        const qrn::ValueHandle method = scripts.back()->context()->lookup("test", true);
        qrn::ValueList arguments;
        return method->call(arguments, method);
    }
    // The text of the script error that running body raises (without the
    // line the engine puts before it), or "no error".
    std::string error_of(const std::string& body)
    {
        try {
            run(body);
        } catch (const qrn::ScriptError& error) {
            // The script engine names the line first.
            const std::string text = error.what();
            const std::string prefix = "Error on line ";
            const std::size_t colon = text.find(": ");
            return text.rfind(prefix, 0) == 0 && colon != std::string::npos ? text.substr(colon + 2) : text;
        }
        return "no error";
    }
};

inline bool is_void(const qrn::ValueHandle& value) { return value->is_a(qrn::Void::type_id); }

inline std::string text_of(const qrn::ValueHandle& value)
{
    return value->is_a(qrn::String::type_id) ? static_cast<const qrn::String&>(*value).text() : "<not a string>";
}

inline float float_of(const qrn::ValueHandle& value)
{
    return value->is_a(qrn::NumberValue::type_id) ? static_cast<const qrn::NumberValue&>(*value).float_value()
                                                   : NAN;
}

inline std::int32_t integer_of(const qrn::ValueHandle& value)
{
    return value->is_a(qrn::Integer::type_id) ? static_cast<const qrn::NumberValue&>(*value).integer_value()
                                               : INT32_MIN;
}

inline qrn::Vector3 vector_of(const qrn::ValueHandle& value)
{
    if (!value->is_a(qrn::ScriptMath::VectorValue::type_id)) return {NAN, NAN, NAN};
    return static_cast<const qrn::ScriptMath::VectorValue&>(*value).vector();
}

// One check of a parameterised fixture: what it shows, and the check run on the fixture.
struct Case {
    const char* what;
    std::function<void(ScriptObjectsFixture&)> check;
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

}  // namespace script_objects_test
