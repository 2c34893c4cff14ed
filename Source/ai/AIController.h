#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Core/TeamMember.h"

class AIProfile;
class AIStrategy;
class SteeringSet;

// The computer driver of one car: a team member that scans the targets around
// its car on every update, re-chooses its target when it lost it, runs its
// strategy every 0.3 s and its steering every 0.05 s of game time, and takes
// orders from scripts, the order menu and other drivers. Main thread only.
class AIController : public TeamMember {
public:
    static constexpr int kMaxScanned = 100;

    // The driver arguments of TeamMember (kind AI) plus the radius of the
    // threat scan; reads its profile from the settings block driver_name and
    // colours its radar entry red when the world has a HUD.
    AIController(const qrn::FileArchiveLocator& locator, Landscape* landscape, const std::string& car_name,
                 const std::string& driver_name, GameWorld* world, float health, float sight_range,
                 net::netIoInterface* net_interface = nullptr, std::uint32_t net_key = 0);
    ~AIController() override;

    bool is_a(std::uint32_t id) const override;
    // Engine sound by order, the driver work of every car, the scan, target
    // reselection, then the strategy and steering steps when they are due.
    void update() override;
    // Gives the order to the strategy; a replacing one runs a strategy step at once.
    void order(std::int32_t kind, std::int32_t argument, bool replace) override;
    // The station behind the formation leader that the formation behaviour drives to.
    void set_formation_offset(float x, float y, float z) override;
    // Puts the car on its station behind a living formation leader, 200 above
    // the ground, with the leader's orientation; nothing without one.
    void snap_to_formation() override;
    // Remembers who hit the car last (-1: nobody).
    void set_attacker(ObjectHandle attacker) override;

    // Fills known_targets, threat and the friend and enemy sums from at most
    // 100 targets within the sight range that are in line of sight.
    void scan_threats();
    bool knows_target(const Target& target) const;

    float sight_range() const { return sight_range_; }
    const std::vector<ObjectHandle>& known_targets() const { return known_targets_; }
    // The nearest hostile target of the last scan; 0 when it saw none.
    ObjectHandle threat() const { return threat_; }
    ObjectHandle attacker() const { return attacker_; }
    float next_target_time() const { return next_target_time_; }
    float enemy_health() const { return enemy_health_; }
    std::int32_t enemy_count() const { return enemy_count_; }
    float friend_health() const { return friend_health_; }
    std::int32_t friend_count() const { return friend_count_; }
    float last_strategy_time() const { return last_strategy_time_; }
    float last_steering_time() const { return last_steering_time_; }

    SteeringSet& steering() const { return *steering_; }
    AIStrategy& strategy() const { return *strategy_; }
    const AIProfile& profile() const { return *profile_; }

    // The debug panel's texts by name; there is no window to repaint.
    void set_debug_text(const std::string& name, const std::string& text, bool repaint);
    // The text of name, or null.
    const std::string* debug_text(const std::string& name) const;

private:
    class SteeringLink;

    float sight_range_;
    std::vector<ObjectHandle> known_targets_;
    ObjectHandle threat_ = 0;
    ObjectHandle attacker_ = kNoObject;
    float next_target_time_ = 0.0f;
    std::map<std::string, std::string> debug_texts_;
    float enemy_health_ = 0.0f;
    std::int32_t enemy_count_ = 0;
    float friend_health_ = 0.0f;
    std::int32_t friend_count_ = 1;
    std::unique_ptr<SteeringLink> link_;
    std::unique_ptr<SteeringSet> steering_;
    std::unique_ptr<AIStrategy> strategy_;
    float last_strategy_time_ = 0.0f;
    float last_steering_time_ = 0.0f;
    std::unique_ptr<AIProfile> profile_;
};
