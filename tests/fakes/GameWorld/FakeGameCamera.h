#pragma once

#include "Source/GameWorld/GameCamera.h"
#include "tests/fakes/support/CallLog.h"
#include "tests/fakes/support/TestAccess.h"

// The game camera records its calls; the aim point and scene camera are what a test sets.
struct GameCamera::State {
    CallLog log;
    std::int32_t mode = kSpectator;
    CarController* car = nullptr;
    float target_zoom = 1.0f;
    GameCamera::Circulation circulation{0.0f, 0.5f, 0.0f, 0.0f, 0.0f};
    qrn::Vector3 aim_point;
    qrn::Camera* scene_camera = nullptr;
};

inline GameCamera::State& fake(GameCamera& camera) { return TestAccess::state(camera); }
