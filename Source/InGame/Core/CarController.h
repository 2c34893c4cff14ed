#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Core/Target.h"

namespace qrn {
class FileArchiveLocator;
}
namespace net {
class netIoInterface;
}
class ArrowRadarObject;
class BlipRadarObject;
class Car;
class DistanceMesureRadarObject;
class HealthBarRadarObject;
class InfoTextRadarObject;
class Landscape;

// The base of every car driver (the player's, a network peer's and the
// computer's). A driver owns exactly one Car, which it creates and loads from
// its profile; as a Target it is what weapons aim at and the rules damage.
// The members other folders read are public fields.
class CarController : public Target {
public:
    // The driver kinds.
    static constexpr std::int32_t kLocal = 0;
    static constexpr std::int32_t kAI = 1;
    static constexpr std::int32_t kNetwork = 2;
    static constexpr int kTrackPoints = 64;

    // One recent position of the car on the ground plane.
    struct TrackPoint {
        float x = 0.0f;
        float z = 0.0f;
        float time = -1.0f;
    };

    std::vector<std::int32_t> carried_pickups;  // pickup types that die drops
    float last_upright_time = 0.0f;
    net::netIoInterface* net_interface;  // null offline
    std::uint32_t net_key;               // the driver's network id
    float fire_distance = 10.0f;         // firing parameters of the computer drivers
    float fire_spread = 3.0f;
    ObjectHandle target_handle = kNoObject;  // the current target
    std::vector<std::string> current_areas;  // area boxes the car stands in
    std::int32_t kind;                       // kLocal, kAI or kNetwork
    std::int32_t path_index = 0;             // waypoint path letter of the current path order
    std::int32_t track_index = 0;            // newest entry of the track ring
    std::array<TrackPoint, kTrackPoints> track_ring{};
    bool radar_faded = false;
    bool health_bar_shown = false;
    bool auto_health_bar = true;
    float last_hit_time = 0.0f;

    // Creates and loads the car car_name from its profile through locator,
    // registers the driver on the HUD's radar when the world has a HUD, and
    // reads the pickups it carries from the settings block named after the driver.
    CarController(const qrn::FileArchiveLocator& locator, Landscape* landscape, const std::string& car_name,
                  const std::string& driver_name, std::int32_t kind, GameWorld* world, float health,
                  net::netIoInterface* net_interface, std::uint32_t net_key);
    // Deletes the car, leaves the radar, then the Target part releases the handle.
    ~CarController() override;

    bool is_a(std::uint32_t id) const override;
    // Drops the carried pickups and the car's destruction effects.
    void die() override;
    const qrn::Vector3* position() const override;
    const qrn::Matrix* transform() const override;
    const qrn::Vector3* velocity() const override;
    float speed() const override;
    float radius() const override;
    Clan* clan() const override;
    // True when either side has no clan, else whether other's clan is an enemy of this one's.
    bool is_hostile(Target* other) const override;
    // Once per simulation pass while health is above zero.
    virtual void update();
    // The radar entry's objects follow the car.
    virtual void update_radar();
    // Always -1.
    virtual std::int32_t order_word() const;

    const std::string& name() const;
    // Also sets the radar info text.
    void set_name(const std::string& name);
    void set_clan(Clan* clan);
    // primary, front_a, front_b, side_a, side_b, back_a.
    void set_weapons(const std::array<std::string, 6>& weapons);
    // Puts the car on the ground at (x, z) of point, upright.
    void place_at(const qrn::Vector3& point);
    // Every track point becomes the car's current (x, z); the index goes to 0.
    void reset_track();
    // Entry i AND 63 of the track ring (so -1 is the newest but 63 ...).
    const TrackPoint* track_point(std::int32_t i) const;
    ObjectHandle target() const { return target_handle; }
    void set_target(ObjectHandle handle);
    // Picks the next target in front of the car.
    void select_next_target();
    std::int32_t path() const { return path_index; }
    void set_path(std::int32_t letter_index) { path_index = letter_index; }
    // The owned car (null in a driver whose car failed to load).
    Car* car() const;
    const std::string& car_name() const { return car_name_; }
    Landscape* landscape() const { return landscape_; }
    // Flags the health bar after a hit by the local player.
    void show_hit();

    // The five radar objects, owned: blip, distance display, health bar, info
    // text, arrow. Null while the driver has none.
    BlipRadarObject* radar_blip() const;
    DistanceMesureRadarObject* radar_distance() const;
    HealthBarRadarObject* radar_health_bar() const;
    InfoTextRadarObject* radar_info_text() const;
    ArrowRadarObject* radar_arrow() const;

protected:
    // What the derived drivers read directly.
    std::string driver_name_;
    std::string car_name_;
    const qrn::FileArchiveLocator* locator_;
    Landscape* landscape_;
    Clan* clan_ = nullptr;
    std::int32_t order_word_ = -1;

public:
    struct State;

private:
    friend struct TestAccess;
    // The car, the radar objects and whatever else the driver keeps privately.
    std::unique_ptr<State> state_;
};
