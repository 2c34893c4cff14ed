#pragma once

#include <cstdint>
#include <string>

#include "Source/InGame/Interface/Radar.h"
#include "Source/InGame/Interface/RadarLayout.h"
#include "Source/InGame/Interface/RadarObjects.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "platform/win32/performance_counter.h"
#include "platform/win32/registry_store.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/support/TestAccess.h"
#include "tests/shell_text/text_support.h"
#include "tests/support/temp_folder.h"

namespace radar_test {

inline std::int64_t counts(double seconds)
{
    std::int64_t frequency = 0;
    win32::QueryPerformanceFrequency(&frequency);
    return static_cast<std::int64_t>(seconds * static_cast<double>(frequency));
}

// What the radar lays out against: the interface clock on a held counter, the
// context (aspect width), the test world (cinema flag, off here), the rendering
// environment with a camera at the origin looking down -Z out to 100000 units,
// and a radar whose first axis is +X, so that its third axis (up in the disc)
// is the camera's forward -Z. Every object made here starts with no default
// texture and the fixed-width font.
struct RadarWorld {
    RadarWorld()
    {
        interface_clock.update();
        test_world::state(world).cinema_active = false;
        camera.far_distance = 100000.0f;
        camera.update_transforms();
        environment.camera = &camera;
        radar.set_view_direction({1.0f, 0.0f, 0.0f});
        radar.set_view_position({0.0f, 0.0f, 0.0f});
        radar_object_defaults() = RadarObjectDefaults{};
        radar_object_defaults().font = &font;
    }
    ~RadarWorld() { radar_object_defaults() = RadarObjectDefaults{}; }

    // Moves the interface clock on by seconds.
    void advance(double seconds)
    {
        counter.advance(counts(seconds));
        interface_clock.update();
    }
    void set_cinema(bool on) { test_world::state(world).cinema_active = on; }
    Radar::State& radar_state() { return TestAccess::state(radar); }

    qrn::EngineContext engine{""};  // render devices and sprites need one
    win32::testing::HeldPerformanceCounter counter{counts(50)};
    Clock interface_clock{Clock::Role::interface};
    corvane_test::TempFolder folder;
    win32::RegistryStore registry{(folder.path() / "registry").string()};
    Context context{registry};
    GameWorld world;
    qrn::RenderingEnvironment environment;
    qrn::Camera camera;
    text_test::FixedFont font;
    Radar radar;
};

inline RadarObject::State& state(RadarObject& object) { return TestAccess::state(object); }

}  // namespace radar_test
