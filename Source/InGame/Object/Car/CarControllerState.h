#pragma once

#include <array>
#include <memory>

#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Object/Car/Car.h"

// The driver's private part: the owned car and radar objects and the flags of
// its last days. Shared by the drivers' source files and their tests; the
// radar object types are complete where a driver is made and destroyed.
struct CarController::State {
    static constexpr int kConeTargets = 512;

    // Declared before the car so that the car goes first.
    std::unique_ptr<BlipRadarObject> blip;
    std::unique_ptr<DistanceMesureRadarObject> distance;
    std::unique_ptr<HealthBarRadarObject> health_bar;
    std::unique_ptr<InfoTextRadarObject> info_text;
    std::unique_ptr<ArrowRadarObject> arrow;
    std::unique_ptr<Car> car;
    bool died = false;        // die ran
    bool on_radar = false;    // the HUD's radar has this driver's entry
    // Reused by select_next_target.
    std::array<ObjectHandle, kConeTargets> cone{};
};
