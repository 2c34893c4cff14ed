// The player's squad on sandpit, obeying the order menu's orders for a good
// minute while the player's car stands at its spawn: scattered, no wingman
// leaves the playable area; halted, each stands; ordered into the formation
// "Column", each comes to rest near its place behind the player and stays.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "Source/GameWorld/Team.h"
#include "Source/InGame/Core/TeamMember.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Shell/script_database.h"
#include "Source/ai/AIController.h"
#include "Source/ai/ObstacleMap.h"
#include "Source/ai/SteeringBehaviours.h"
#include "Source/ai/SteeringSet.h"
#include "tests/sandpit_play/sandpit_play.h"

namespace {

using sandpit_play::ground_distance;
using sandpit_play::inside_rim;

// The order menu's codes, given to every group of the team as the menu does.
constexpr std::int32_t kHalt = 2;
constexpr std::int32_t kFormation = 12;
constexpr std::int32_t kScatter = 14;
constexpr std::int32_t kColumn = 1;  // the second formation of the formation files

// Where a formation member's pull ends: the pull grows with the square of the
// distance to its place (over a slow radius of 5000) and the steering acts on
// a pull of 1000 or more, so a member rests up to sqrt(5000 x 1000) away.
constexpr float kFormationSlack = 2300.0f;
constexpr float kHaltedDrift = 200.0f;
constexpr float kEnemyFree = 15000.0f;

// The place a formation member steers to: its offset along and across the
// heading its formation behaviour keeps, from the leader's position.
qrn::Vector3 station_of(AIController& wingman, const CarController& leader)
{
    const AISteering::FormationArrival& arrival = wingman.steering().formation_arrival();
    const qrn::Vector3& p = *leader.position();
    const qrn::Vector3& h = arrival.heading;
    const qrn::Vector3& o = arrival.offset;
    return {p.x + o.x * h.x + o.z * h.z, p.y, p.z + o.x * h.z - o.z * h.x};
}

// The wingmen of the player's squad (every computer driver of the map).
std::vector<AIController*> wingmen_of(PlayFieldDescription& playfield)
{
    std::vector<AIController*> wingmen;
    for (CarController* car : playfield.cars())
        if (auto* ai = dynamic_cast<AIController*>(car)) wingmen.push_back(ai);
    return wingmen;
}

bool wingman_alive(PlayFieldDescription& playfield, const AIController* wingman)
{
    return std::find(playfield.cars().begin(), playfield.cars().end(), wingman) != playfield.cars().end();
}

qrn::Vector3 squad_car_at(const CarController& driver) { return driver.car()->position(); }

// How far p lies beyond the playable area's edge (negative inside it).
float beyond_rim(const qrn::Vector3& p)
{
    return std::max({sandpit_play::kPlayableLow - p.x, p.x - sandpit_play::kPlayableHigh,
                     sandpit_play::kPlayableLow + p.z, -p.z - sandpit_play::kPlayableHigh});
}

// Scatters the squad for a minute: no wingman ever leaves the playable area,
// and none dies. Answers the largest distance beyond the rim's inner edge.
float scatter_for_a_minute(sandpit_play::SandpitPlay& game, Team& team, const std::vector<AIController*>& wingmen)
{
    PlayFieldDescription& playfield = game.playfield();
    team.order(kScatter, -1, -1, true);
    float farthest_out = -1.0e9f;
    bool died = false;
    game.play(60.0f, [&] {
        for (AIController* wingman : wingmen) {
            if (!wingman_alive(playfield, wingman)) {
                died = true;
                continue;
            }
            farthest_out = std::max(farthest_out, beyond_rim(squad_car_at(*wingman)));
        }
    });
    EXPECT_FALSE(died) << "a wingman died while scattering";
    for (std::size_t i = 0; i < wingmen.size() && !died; ++i) {
        const qrn::Vector3 p = squad_car_at(*wingmen[i]);
        EXPECT_TRUE(inside_rim(p.x, p.z)) << "wingman " << i << " at " << p.x << ", " << p.z << " after 60 s";
    }
    EXPECT_LT(farthest_out, 0.0f) << "a wingman drove onto the rim";
    return farthest_out;
}

// At the player's spawn no enemy stands within reach of a wingman's attack,
// and the squad is one group led by the player: what the wingmen do for a
// minute is what they are ordered. Scattered, they stay on the map; halted,
// they stand; formed into the column, they come to rest near their places
// behind the standing player and stay there.
TEST(SandpitSquad, FromItsSpawnTheSquadScattersOnTheMapStandsWhenHaltedAndRestsInItsColumn)
{
    sandpit_play::SandpitPlay game(sandpit_play::kSquadAloneMission);
    PlayFieldDescription& playfield = game.playfield();
    ASSERT_EQ(playfield.cars().size(), 3u);
    CarController& player = *playfield.cars()[0];
    auto* member = dynamic_cast<TeamMember*>(&player);
    ASSERT_NE(member, nullptr);
    ASSERT_NE(member->team(), nullptr);
    Team& team = *member->team();
    const std::vector<AIController*> wingmen = wingmen_of(playfield);
    ASSERT_EQ(wingmen.size(), 2u);
    for (AIController* wingman : wingmen) {
        ASSERT_EQ(wingman->group(), member->group()) << "a wingman outside the player's group";
        EXPECT_EQ(wingman->group()->members.front(), member) << "the player does not lead the squad";
    }

    const qrn::Vector3 spawn = squad_car_at(player);
    std::array<ObjectHandle, 100> found{};
    const int count = playfield.object_manager()->find_targets_in_radius(spawn.x, spawn.y, spawn.z, kEnemyFree,
                                                                         int(found.size()), found.data());
    for (int i = 0; i < count; ++i) {
        Target* target = playfield.object_manager()->object_from_handle(found[std::size_t(i)]);
        if (target != nullptr && player.is_hostile(target))
            ADD_FAILURE() << "an enemy stands " << ground_distance(*target->position(), spawn)
                          << " from the player's spawn";
    }

    std::vector<float> start_gap;
    for (AIController* wingman : wingmen) start_gap.push_back(ground_distance(squad_car_at(*wingman), spawn));
    const float farthest_out = scatter_for_a_minute(game, team, wingmen);
    std::printf("scattered from the spawn: at most %.0f beyond the rim's inner edge\n", farthest_out);
    for (AIController* wingman : wingmen)
        ASSERT_TRUE(wingman_alive(playfield, wingman)) << "a wingman died while scattering";
    for (std::size_t i = 0; i < wingmen.size(); ++i) {
        const float gap = ground_distance(squad_car_at(*wingmen[i]), spawn);
        std::printf("scattered wingman %zu: %.0f from the player\n", i, gap);
        EXPECT_GT(gap, start_gap[i] + 2000.0f) << "wingman " << i << " did not scatter";
    }

    // Halted: each stands where it came to a stop.
    team.order(kHalt, -1, -1, true);
    game.play(3.0f);
    std::vector<qrn::Vector3> halted;
    for (AIController* wingman : wingmen) halted.push_back(squad_car_at(*wingman));
    std::vector<float> drift(wingmen.size(), 0.0f);
    game.play(10.0f, [&] {
        for (std::size_t i = 0; i < wingmen.size(); ++i)
            drift[i] = std::max(drift[i], ground_distance(squad_car_at(*wingmen[i]), halted[i]));
    });
    for (std::size_t i = 0; i < wingmen.size(); ++i) {
        std::printf("halted wingman %zu: moved at most %.0f in 10 s\n", i, drift[i]);
        EXPECT_LT(drift[i], kHaltedDrift) << "wingman " << i << " drove on after the halt order";
    }

    // Formed into the column as the formation menu does it, the player
    // standing: each drives to its place and rests there without swinging
    // about it. From where the scatter left them the cars need some twenty
    // seconds; the last eight of thirty are checked.
    team.set_formation(kColumn, false);
    team.order(kFormation, -1, -1, true);
    game.play(8.0f);
    for (std::size_t i = 0; i < wingmen.size(); ++i)
        std::printf("column wingman %zu: %.0f from its place 8 s after the order\n", i,
                    ground_distance(squad_car_at(*wingmen[i]), station_of(*wingmen[i], player)));
    game.play(14.0f);
    std::vector<qrn::Vector3> rested;
    for (AIController* wingman : wingmen) rested.push_back(squad_car_at(*wingman));
    std::vector<float> worst(wingmen.size(), 0.0f), swing(wingmen.size(), 0.0f);
    game.play(8.0f, [&] {
        for (std::size_t i = 0; i < wingmen.size(); ++i) {
            worst[i] = std::max(worst[i], ground_distance(squad_car_at(*wingmen[i]), station_of(*wingmen[i], player)));
            swing[i] = std::max(swing[i], ground_distance(squad_car_at(*wingmen[i]), rested[i]));
        }
    });
    for (std::size_t i = 0; i < wingmen.size(); ++i) {
        std::printf("column wingman %zu: in the last 8 s at most %.0f from its place, moved at most %.0f\n", i,
                    worst[i], swing[i]);
        EXPECT_LT(worst[i], kFormationSlack) << "wingman " << i << " rests too far from its place";
        EXPECT_LT(swing[i], kHaltedDrift) << "wingman " << i << " does not rest at its place";
    }
    EXPECT_LT(ground_distance(squad_car_at(player), spawn), 100.0f) << "the player's car moved";
    EXPECT_TRUE(game.boxes.empty()) << game.boxes.front();
}

// The squad at the free-for-all spawn near the east rim, its wingmen put
// between the player and the rim: scattering pushes them straight at it
// (each friend in sight pushes with up to 40000), and for a minute neither
// leaves the playable area.
TEST(SandpitSquad, ScatteredTowardsTheRimNoWingmanLeavesThePlayableArea)
{
    sandpit_play::SandpitPlay game(sandpit_play::kSquadAloneMission, [](const std::filesystem::path& folder) {
        ScriptDatabase store((folder / "data/profiles/").string());
        store.set_profile("InGame");
        ASSERT_TRUE(store.load(false));
        store.setValue("player_squad_a", "spawn_position", std::string("SPAWN_FFA2"));
        store.save();
    });
    PlayFieldDescription& playfield = game.playfield();
    ASSERT_EQ(playfield.cars().size(), 3u);
    CarController& player = *playfield.cars()[0];
    Team& team = *dynamic_cast<TeamMember&>(player).team();
    const std::vector<AIController*> wingmen = wingmen_of(playfield);
    ASSERT_EQ(wingmen.size(), 2u);
    // The playable area the check holds the cars to is the obstacle map's:
    // its rim cells are blocked, the cells inside them free.
    const ObstacleMap& obstacles = *playfield.obstacle_map();
    for (const float inside : {sandpit_play::kPlayableLow + 125.0f, sandpit_play::kPlayableHigh - 125.0f}) {
        EXPECT_FALSE(obstacles.blocked(inside, -16000.0f)) << inside;
        EXPECT_FALSE(obstacles.blocked(16000.0f, -inside)) << inside;
    }
    for (const float rim : {sandpit_play::kPlayableLow - 125.0f, sandpit_play::kPlayableHigh + 125.0f}) {
        EXPECT_TRUE(obstacles.blocked(rim, -16000.0f)) << rim;
        EXPECT_TRUE(obstacles.blocked(16000.0f, -rim)) << rim;
    }
    const qrn::Vector3 p = squad_car_at(player);
    ASSERT_LT(sandpit_play::kPlayableHigh - p.x, 3000.0f) << "the spawn is not near the east rim";
    for (std::size_t i = 0; i < wingmen.size(); ++i) {
        const float step = static_cast<float>(i);
        wingmen[i]->car()->set_position({p.x + 1000.0f + 800.0f * step, p.y + 200.0f, p.z + 800.0f * step});
        wingmen[i]->reset_track();
    }
    game.play(2.0f);
    const float farthest_out = scatter_for_a_minute(game, team, wingmen);
    std::printf("scattered towards the rim: at most %.0f beyond the rim's inner edge\n", farthest_out);
    EXPECT_TRUE(game.boxes.empty()) << game.boxes.front();
}

}  // namespace
