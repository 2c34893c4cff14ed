#pragma once

#include <cstdint>
#include <string>

#include "Source/InGame/Core/CarController.h"

class Team;
class TeamGroup;

// The base of every concrete car driver: a CarController that belongs to one
// Team and one TeamGroup, through which the team commands it. A driver joins
// its team and group once when spawned and stays until it is destroyed; its
// team must outlive it.
class TeamMember : public CarController {
public:
    // Passes every argument unchanged to CarController; no team or group yet.
    TeamMember(const qrn::FileArchiveLocator& locator, Landscape* landscape, const std::string& car_name,
               const std::string& driver_name, std::int32_t kind, GameWorld* world, float health,
               net::netIoInterface* net_interface, std::uint32_t net_key);
    // Leaves its team (Team::leave) when it has one.
    ~TeamMember() override;

    // True for TeamMember's id and its bases' ids.
    bool is_a(std::uint32_t id) const override;
    // An operation without effect in every driver.
    virtual void idle() {}
    // Takes an order of the AI's order codes; replace drops the pending orders
    // and starts this one now, otherwise it is queued behind them.
    virtual void order(std::int32_t kind, std::int32_t argument, bool replace) = 0;
    // The driver's station in its group leader's local frame; ignored here.
    virtual void set_formation_offset(float x, float y, float z)
    {
        (void)x;
        (void)y;
        (void)z;
    }
    // An operation of one argument without effect in every driver.
    virtual void idle_word(std::int32_t word) { (void)word; }
    // Moves the driver onto its formation station at once; nothing here (the
    // computer driver does it).
    virtual void snap_to_formation() {}
    // The computer driver remembers attacker as the one who hit it last;
    // nothing here. The rules call it on drivers that answer the computer
    // driver's class id.
    virtual void set_attacker(ObjectHandle attacker) { (void)attacker; }

    Team* team() const { return team_; }
    TeamGroup* group() const { return group_; }
    // Called only by Team::join and TeamGroup::join.
    void set_team(Team* team) { team_ = team; }
    void set_group(TeamGroup* group) { group_ = group; }

private:
    Team* team_ = nullptr;
    TeamGroup* group_ = nullptr;
};
