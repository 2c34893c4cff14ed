#include "Source/InGame/Object/Car/NetworkController.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Object/Car/AimTarget.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/net/netIoInterface.h"
#include "platform/win32/debug_output.h"

namespace {

net::netIoInterface* required(net::netIoInterface* net)
{
    if (!net) throw std::invalid_argument("A network driver needs a network interface");
    return net;
}

}  // namespace

NetworkController::NetworkController(const qrn::FileArchiveLocator& locator, Landscape* landscape,
                                     const std::string& car_name, const std::string& driver_name, GameWorld* game_world,
                                     float health_value, net::netIoInterface* net, std::uint32_t key)
    : TeamMember(locator, landscape, car_name, driver_name, kNetwork, game_world, health_value, required(net), key)
{
    state_handler_ = net->addHandler(AbsoluteCarState::kTypeId, key, this, &NetworkController::on_state);
    Clan* freaks = game_world ? game_world->playfield().clan_by_name("Freaks Clan") : nullptr;
    aim_target = std::make_unique<AimTarget>(game_world, freaks);
}

NetworkController::~NetworkController()
{
    if (state_handler_) state_handler_->active = 0;
    aim_target.reset();
}

bool NetworkController::is_a(std::uint32_t id) const
{
    return id == class_id::NetworkController || TeamMember::is_a(id);
}

void NetworkController::fire()
{
    Car& car = *this->car();
    if (remote_primary) car.fire_primary();
    // Slots below -1 name nothing.
    if (remote_secondary && remote_slot >= -1) car.fire_secondary(remote_slot);
}

void NetworkController::on_state(net::netPackage* package)
{
    if (!package || package->typeId() != AbsoluteCarState::kTypeId) {
        win32::OutputDebugStringA("NetworkController: dropped a package that is no car state\n");
        return;
    }
    const auto& state = *static_cast<const AbsoluteCarState*>(package);
    std::array<double, AbsoluteCarState::kStateCount> values{};
    state.getState(values.data());
    bool finite = true;
    for (const double v : values) finite = finite && std::isfinite(v);
    for (const float v : state.aimPoint) finite = finite && std::isfinite(v);
    // The rotation (the first four values) must be normalisable.
    const double length = std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2] +
                                    values[3] * values[3]);
    if (!finite || !(length > 1e-6) || !std::isfinite(length)) {
        win32::OutputDebugStringA("NetworkController: dropped a car state with a broken value\n");
        return;
    }
    for (int i = 0; i < 4; ++i) values[static_cast<std::size_t>(i)] /= length;
    car()->set_state(values);
    if (++states_applied_ % kStatesPerNote == 0) {
        // Where the state puts the car on the ground plane, and the vertical
        // part of its up axis: the rotation's middle diagonal term.
        const double up = 1.0 - 2.0 * (values[1] * values[1] + values[3] * values[3]);
        char note[160];
        const int size = std::snprintf(note, sizeof note,
                                       "NetworkController: %u car states applied to player %u, its car at (%.0f, %.0f) "
                                       "with up %.2f\n",
                                       states_applied_, net_key, values[4], values[6], up);
        win32::OutputDebugStringA(std::string_view(note, static_cast<std::size_t>(size)));
    }

    remote_primary = (state.controls & 1) != 0;
    remote_secondary = (state.controls & 2) != 0;
    // Bits 3 to 7 as a signed number, -16 to 15.
    remote_slot = static_cast<std::int8_t>(static_cast<std::int8_t>(state.controls) >> 3);
    fire();
    aim_target->where = {state.aimPoint[0], state.aimPoint[1], state.aimPoint[2]};
}

void NetworkController::update()
{
    CarController::update();
    set_target(aim_target->handle());
    fire();
}
