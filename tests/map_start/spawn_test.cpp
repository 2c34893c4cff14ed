#include <functional>
#include <memory>
#include <string>

#include "Source/GameWorld/Team.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/TeamMember.h"
#include "Source/Landscape/ObjectManager.h"
#include "tests/fakes/Car/FakeCar.h"
#include "tests/fakes/GameWorld/FakeComputerDriver.h"
#include "tests/map_start/map_start_support.h"

namespace {

using map_start_test::MapFixture;

// A play field with an object manager holding the spawn positions "start" and
// "ridge", and group blocks in the settings.
class Spawning : public MapFixture {
protected:
    Spawning()
    {
        make_world();
        field().object_manager = std::make_unique<ObjectManager>(nullptr);
        NamedNode ridge;
        ridge.name = "ridge";
        ridge.position = qrn::Vector3(500.0f, 20.0f, -700.0f);
        ridge.orientation.set_row(2, qrn::Vector3(1.0f, 0.0f, 0.0f));
        fake(*field().object_manager).named_nodes = {ridge};
    }
    void member(const std::string& profile, const std::string& car, float life, float sight)
    {
        settings().setValue(profile, "car_type", car);
        settings().setValue(profile, "life", life);
        settings().setValue(profile, "sight_dist", sight);
    }
    void group(const std::string& name, const std::string& formation, const std::string& clan,
               const std::vector<std::string>& slots)
    {
        if (!formation.empty()) settings().setValue(name, "formation", formation);
        settings().setValue(name, "clan", clan);
        for (std::size_t i = 0; i < slots.size(); ++i)
            settings().setValue(name, "slot" + std::to_string(i + 1), slots[i]);
    }
    std::string spawn_error(const std::string& name, const std::string& at = "ridge")
    {
        try {
            playfield().spawn_group(name, at);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no error";
    }
};

TEST_F(Spawning, ClawOfHitechJoinsTeamOneWithItsFormation)
{
    member("scout", "buggy", 120.0f, 30.0f);
    member("tank", "hauler", 300.0f, 10.0f);
    group("raiders", "Claw", "Hitech", {"scout", "tank", "none", "tank"});

    const std::string handle = playfield().spawn_group("raiders", "ridge");

    EXPECT_EQ(handle, "1a");
    Team& team = *playfield().team(1);
    EXPECT_EQ(team.group(0).formation_type, 3);
    ASSERT_EQ(team.group(0).members.size(), 3u);
    ASSERT_EQ(playfield().cars().size(), 3u);
    // Slot 1 leads at the spawn position; slots 2 and 4 follow, slot 3 is empty.
    auto* leader = dynamic_cast<StandInComputerDriver*>(playfield().cars()[0]);
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(leader->name(), "scout");
    EXPECT_FLOAT_EQ(leader->health, 120.0f);
    EXPECT_FLOAT_EQ(leader->sight_range, 3000.0f);
    EXPECT_EQ(leader->clan(), playfield().clan_by_name("Hitech Clan"));
    const CallLog& car = fake_car::state(*leader->car()).log;
    EXPECT_EQ(car.names(), (std::vector<std::string>{"Load", "set_position", "set_orientation", "place_upright"}));
    EXPECT_EQ(car.named("set_position").at(0).args.at(0), "(500, 20, -700)");
    for (std::size_t i = 1; i < 3; ++i) {
        auto* follower = dynamic_cast<StandInComputerDriver*>(playfield().cars()[i]);
        ASSERT_NE(follower, nullptr);
        EXPECT_EQ(follower->name(), "tank");
        EXPECT_EQ(fake_car::state(*follower->car()).log.count("set_position"), 0u);
        // The formation places the followers around the leader.
        EXPECT_EQ(follower->calls.count("snap_to_formation"), 1u);
        EXPECT_TRUE(follower->offset_x != 0.0f || follower->offset_z != 0.0f);
    }
    // The start-up order goes to every member at once.
    EXPECT_EQ(leader->calls.named("order").back(), (Call{"order", {"12", "-1", "true"}}));
}

TEST_F(Spawning, TheNextGroupOfAClanTakesTheNextLetter)
{
    member("biker", "bike", 80.0f, 5.0f);
    group("gang_one", "queue", "BIKERS", {"biker"});
    group("gang_two", "wedge", "bikers", {"biker"});

    EXPECT_EQ(playfield().spawn_group("gang_one", "ridge"), "2a");
    EXPECT_EQ(playfield().spawn_group("gang_two", "ridge"), "2b");
    EXPECT_EQ(playfield().team(2)->group(0).formation_type, 2);
    EXPECT_EQ(playfield().team(2)->group(1).formation_type, 0);
}

TEST_F(Spawning, ThePlayersSquadHasTheInteractivePlayerInSlotOneOnly)
{
    member("hero", "buggy", 250.0f, 1.0f);
    member("wing", "buggy", 90.0f, 1.0f);
    group("player_squad_a", "line", "military", {"hero", "wing"});
    group("player_squad_b", "line", "military", {"wing"});

    EXPECT_EQ(playfield().spawn_group("player_squad_a", "ridge"), "5a");
    EXPECT_EQ(playfield().spawn_group("player_squad_b", "ridge"), "5b");

    ASSERT_EQ(playfield().cars().size(), 3u);
    EXPECT_TRUE(playfield().cars()[0]->is_a(class_id::InteractiveController));
    EXPECT_TRUE(playfield().cars()[1]->is_a(class_id::AIController));
    EXPECT_TRUE(playfield().cars()[2]->is_a(class_id::AIController));
    EXPECT_EQ(playfield().cars()[0]->clan(), playfield().clan_by_name("Military Clan"));
}

struct SpawnFailure {
    const char* name;
    std::function<void(Spawning&)> setup;  // unused slot: the group "g" of one member
    const char* group;
    const char* position;
    const char* error;
};

class SpawningFailures : public Spawning, public ::testing::WithParamInterface<SpawnFailure> {
public:
    void define(const std::string& formation, const std::string& clan)
    {
        member("m", "buggy", 10.0f, 1.0f);
        group("g", formation, clan, {"m"});
        group("player_squad_a", "line", "freaks", {"m"});
    }
};

const SpawnFailure kSpawnFailures[] = {
    {"no_formation", [](Spawning& s) { static_cast<SpawningFailures&>(s).define("", "freaks"); }, "g", "ridge",
     "Playfield::spawn_group - Bad groupname (not in textfile) (or formation-field missing)"},
    {"bad_clan", [](Spawning& s) { static_cast<SpawningFailures&>(s).define("line", "pirates"); }, "g", "ridge",
     "Playfield::spawn_group - Bad clan-name"},
    {"unknown_spawn_position", [](Spawning& s) { static_cast<SpawningFailures&>(s).define("line", "freaks"); }, "g",
     "valley", "Playfield::spawn_group - Spawn position doesn't exist"},
    {"second_interactive",
     [](Spawning& s) {
         static_cast<SpawningFailures&>(s).define("line", "freaks");
         s.playfield().spawn_group("g", "ridge");
     },
     "player_squad_a", "ridge", "not allowed to create more than one interactive"},
};

TEST_P(SpawningFailures, RaiseTheirTextAndAddNoDriver)
{
    const SpawnFailure& c = GetParam();
    c.setup(*this);
    const std::size_t before = playfield().cars().size();
    EXPECT_EQ(spawn_error(c.group, c.position), c.error);
    EXPECT_EQ(playfield().cars().size(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpawningFailures, ::testing::ValuesIn(kSpawnFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
