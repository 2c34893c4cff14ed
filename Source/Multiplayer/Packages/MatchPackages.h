#pragma once
// The game packages the server sends about the running match: the current
// map, its end, scores and the radar settings. All travel under target id 0.

#include <cstdint>
#include <string>

#include "Source/net/netFieldPackage.h"

// The map the server has loaded and, in a team game, the team names.
class CurrentMapPackage : public net::netPackage {
public:
    static constexpr uint32_t kTypeId = 0x5625693c;
    static constexpr int kMaxTeams = 6;

    std::string name() const override { return "CurrentMapPackage"; }
    uint32_t typeId() const override { return kTypeId; }
    // mapName, teamPlay, teamCount, then the first teamCount team names.
    void write(net::netBuffer& buffer) const override;
    // Stores at most six team names; further names are skipped and reading
    // stops at the end of the data, whatever teamCount claims.
    void read(net::netBuffer& buffer) override;

    // Entry `index` (0 to 5) of the team names; other indexes are ignored.
    // teamCount is left to the sender.
    void setTeamName(int index, const std::string& teamName);
    // A copy of entry `index`, or an empty string outside 0 to 5.
    std::string teamName(int index) const;

    std::string mapName;
    uint8_t teamPlay = 0;
    int32_t teamCount = 0;
    std::string teamNames[kMaxTeams];
};

// A map ended: the next map and why (0 frag limit, 1 time limit, 2 the
// script asked for the next map, 3 the server shuts down).
class MapCompletePackage : public net::netFieldPackage<MapCompletePackage, 0x098c2ecc> {
public:
    std::string name() const override { return "MapCompletePackage"; }
    template <class Self, class F>
    static void fields(Self& self, F&& f)
    {
        f(self.nextMap);
        f(self.reason);
    }
    std::string nextMap;
    int32_t reason = 0;
};

// One player's score; deaths travel before kills.
class PlayerScorePackage : public net::netFieldPackage<PlayerScorePackage, 0x46941455> {
public:
    std::string name() const override { return "PlayerScorePackage"; }
    template <class Self, class F>
    static void fields(Self& self, F&& f)
    {
        f(self.playerHandle);
        f(self.score);
        f(self.deaths);
        f(self.kills);
        f(self.team);
    }
    int32_t playerHandle = 0;
    int32_t score = 0;
    int32_t deaths = 0;
    int32_t kills = 0;
    int32_t team = -1;  // -1: no team
};

// One team's score; deaths travel before kills.
class TeamScorePackage : public net::netFieldPackage<TeamScorePackage, 0x1b94231d> {
public:
    std::string name() const override { return "TeamScorePackage"; }
    template <class Self, class F>
    static void fields(Self& self, F&& f)
    {
        f(self.score);
        f(self.deaths);
        f(self.kills);
        f(self.team);
    }
    int32_t score = 0;
    int32_t deaths = 0;
    int32_t kills = 0;
    int32_t team = 0;
};

// Whether the radar is shown and its range; the flag travels first.
class RadarPackage : public net::netFieldPackage<RadarPackage, 0x5feb0298> {
public:
    std::string name() const override { return "RadarPackage"; }
    template <class Self, class F>
    static void fields(Self& self, F&& f)
    {
        f(self.enabled);
        f(self.range);
    }
    float range = 0.0f;
    uint8_t enabled = 0;
};
