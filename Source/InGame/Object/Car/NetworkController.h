#pragma once

#include <cstdint>
#include <memory>

#include "Source/InGame/Core/TeamMember.h"

namespace net {
class netIoPackageHandler;
class netPackage;
}  // namespace net
class AimTarget;

// The driver of a car of a player on another computer: every car state that
// arrives for its net key replaces the car's dynamics state, and the fire
// buttons and slot it carries are repeated every pass until the next state.
class NetworkController : public TeamMember {
public:
    bool remote_primary = false;
    bool remote_secondary = false;
    std::int8_t remote_slot = 0;  // -1 current slot, 0 to 4 a slot, 5 and above the front group
    std::unique_ptr<AimTarget> aim_target;

    // Throws std::invalid_argument without a net interface, else as
    // CarController; registers on_state for car states under net_key.
    NetworkController(const qrn::FileArchiveLocator& locator, Landscape* landscape, const std::string& car_name,
                      const std::string& driver_name, GameWorld* world, float health,
                      net::netIoInterface* net_interface, std::uint32_t net_key);
    // Retires the handler, then deletes the aiming point.
    ~NetworkController() override;

    bool is_a(std::uint32_t id) const override;
    void update() override;
    void order(std::int32_t, std::int32_t, bool) override {}

    // A received AbsoluteCarState: applied only when every value is finite
    // (the rotation normalised); anything else is dropped with a log line.
    // Every kStatesPerNote-th state applied is noted in the debug output with
    // the count so far, so a run's log shows the broadcast still arriving, and
    // with the car's place and how upright it stands.
    void on_state(net::netPackage* package);
    static constexpr std::uint32_t kStatesPerNote = 64;
    // Car states applied since construction.
    std::uint32_t states_applied() const { return states_applied_; }

private:
    void fire();
    net::netIoPackageHandler* state_handler_ = nullptr;
    std::uint32_t states_applied_ = 0;
};
