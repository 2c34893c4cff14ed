#pragma once

#include <cstdint>
#include <memory>

#include "Source/InGame/Core/TeamMember.h"

namespace net {
class netIoPackageHandler;
class netPackage;
}  // namespace net
class AimTarget;

// The driver of the local player's car: every pass it turns the game's key
// actions into steering, pedals, fire, weapon slots and nitro, moves the game
// camera's zoom, keeps its aiming point on the camera's aim point and, in a
// network game, sends the car's state. Its own car has no radar entry.
class InteractiveController : public TeamMember {
public:
    bool ready_to_send = true;    // false while a car state is in flight
    std::uint32_t send_handle = 0;
    float last_send_time = 0.0f;  // frame-clock seconds of the last send
    bool turret_view = true;      // the car steers toward where the camera looks
    bool feedback_stopped = false;
    bool nitro_latch = false;     // the nitro action was used and not yet released
    float zoom = 1.0f;
    std::unique_ptr<AimTarget> aim_target;

    // Throws as CarController. With a net interface, registers the send
    // completion handler and an empty car-state handler under net_key. The
    // aiming point belongs to the clan "Freaks Clan".
    InteractiveController(const qrn::FileArchiveLocator& locator, Landscape* landscape, const std::string& car_name,
                          const std::string& driver_name, GameWorld* world, float health,
                          net::netIoInterface* net_interface, std::uint32_t net_key);
    // Retires the handlers, then deletes the aiming point.
    ~InteractiveController() override;

    bool is_a(std::uint32_t id) const override;
    // Shows the health bar of a driver this player's shot has damaged.
    void on_hit_victim(Target* victim) override;
    void update() override;
    // The own car's engine sounds stay on while the driver dies.
    void update_radar() override;
    void order(std::int32_t, std::int32_t, bool) override {}

    // Sends the car state when the network, the heartbeat, the last send and
    // the 30-per-second limit allow it.
    void send_state();
    // A send completed: a non-zero handle lets the next state go.
    void on_send_complete(net::netPackage* package);
    void on_car_state(net::netPackage* package);

private:
    net::netIoPackageHandler* complete_handler_ = nullptr;
    net::netIoPackageHandler* state_handler_ = nullptr;
};
