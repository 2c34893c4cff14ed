#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/exceptions.h"
#include "tests/rules/rule_support.h"

namespace {

using namespace rules_scene;

// The map script of the cases: every rule-book function appends its call to
// `log`; "killed" answers what the case asks.
std::string recording_script(const std::string& killed_result)
{
    return "declare log;\n"
           "init() { log := \"\"; }\n"
           "ranged_hit(target, health, shooter, target_car, shooter_car, share) {\n"
           "  log := log + \"ranged_hit(\" + target + \",\" + health + \",\" + shooter + \",\" + target_car + \",\"\n"
           "         + shooter_car + \",\" + share + \") \";\n"
           "}\n"
           "killed(victim, killer, victim_kind, killer_kind) {\n"
           "  log := log + \"killed(\" + victim + \",\" + killer + \",\" + victim_kind + \",\" + killer_kind + \") \";\n"
           "  return " +
           killed_result +
           ";\n"
           "}\n"
           "removed(name) { log := log + \"removed(\" + name + \") \"; }\n"
           "group_killed(code) { log := log + \"group_killed(\" + code + \") \"; }\n";
}

const char* const kNoFunctions = "declare log;\ninit() { log := \"\"; }\n";

struct RuleCase {
    const char* behaviour;
    friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.behaviour; }
    std::vector<Actor> actors;
    std::vector<Send> sends;
    Mode mode = Mode::Offline;
    std::string script = recording_script("4");
    // Expected after two passes.
    std::vector<float> health;
    std::string dead;  // '1' per dead actor
    Log delivered;     // "<pass>:<message>"
    std::string calls;  // the script's log
    Log effects;
    std::vector<float> timers = {};  // checked when given
    std::string call_die = {};       // checked when given
};

const Actor A{Kind::Driver, "A", "Hitech Clan"};
const Actor B{Kind::Driver, "B", "Bikers Clan"};

Actor with_health(Actor actor, float health)
{
    actor.health = health;
    return actor;
}

Actor in_group(Actor actor, int team, int group)
{
    actor.team = team;
    actor.group = group;
    return actor;
}

const RuleCase kRuleCases[] = {
    {"hit kind 1 on oneself damages",
     {A},
     {{'h', 0, 0, 30, 1}},
     Mode::Offline,
     recording_script("4"),
     {70},
     "0",
     {"1:hit A>A 30 k1"},
     "ranged_hit(A,70.000000,A,carA,carA,0.700000) ",
     {"A.on_hit_victim(A)"}},
    {"hit kind 3 on oneself does nothing",
     {A},
     {{'h', 0, 0, 30, 3}},
     Mode::Offline,
     recording_script("4"),
     {100},
     "0",
     {"1:hit A>A 30 k3"},
     "",
     {}},
    {"offline a shot at an ally does nothing",
     {A, Actor{Kind::Driver, "B", "Hitech Clan"}},
     {{'h', 0, 1, 30, 3}},
     Mode::Offline,
     recording_script("4"),
     {100, 100},
     "00",
     {"1:hit A>B 30 k3"},
     "",
     {}},
    {"in a free-for-all session a shot at an ally damages and the script hears of it",
     {A, Actor{Kind::Driver, "B", "Hitech Clan", 100, "carB"}},
     {{'h', 0, 1, 30, 3}},
     Mode::FreeForAll,
     recording_script("4"),
     {100, 70},
     "00",
     {"1:hit A>B 30 k3"},
     "ranged_hit(B,70.000000,A,carB,carA,0.700000) ",
     {"A.on_hit_victim(B)"}},
    {"in a team session a shot at an ally does nothing",
     {A, Actor{Kind::Driver, "B", "Hitech Clan"}},
     {{'h', 0, 1, 30, 3}},
     Mode::TeamGame,
     recording_script("4"),
     {100, 100},
     "00",
     {"1:hit A>B 30 k3"},
     "",
     {}},
    {"two fatal hits in one pass give one death, handled one pass later; killed returning 4 keeps the wreck 4 s",
     {A, with_health(B, 20)},
     {{'h', 0, 1, 30, 3}, {'h', 0, 1, 30, 3}},
     Mode::Offline,
     recording_script("4"),
     {100, 0},
     "01",
     {"1:hit A>B 30 k3", "1:hit A>B 30 k3", "2:death B by A 30 k3"},
     "killed(B,A,carB,carA) ",
     {"A.on_hit_victim(B)"},
     {0, 4}},
    {"killed returning a string lets the game loop remove the wreck at once",
     {A, B},
     {{'d', 0, 1, 30, 3}},
     Mode::Offline,
     recording_script("\"wreck\""),
     {100, 0},
     "01",
     {"1:death B by A 30 k3"},
     "killed(B,A,carB,carA) ",
     {},
     {0, 0}},
    {"without the script functions nothing is called and the wreck stays for no time",
     {A, with_health(B, 20)},
     {{'h', 0, 1, 30, 3}},
     Mode::Offline,
     kNoFunctions,
     {100, 0},
     "01",
     {"1:hit A>B 30 k3", "2:death B by A 30 k3"},
     "",
     {"A.on_hit_victim(B)"},
     {0, 0}},
    {"a fatal hit on a computer driver records its attacker before the shooter hears of the hit",
     {A, with_health(Actor{Kind::AI, "B", "Bikers Clan"}, 20)},
     {{'h', 0, 1, 30, 5}},
     Mode::Offline,
     recording_script("0"),
     {100, 0},
     "01",
     {"1:hit A>B 30 k5", "2:death B by A 30 k5"},
     "killed(B,A,carB,carA) ",
     {"B.set_attacker(A)", "A.on_hit_victim(B)"}},
    {"a hit from a shooter that is gone is applied without a hostility check or script call",
     {Actor{Kind::Driver, "B", "Hitech Clan"}},
     {{'h', kStale, 0, 30, 3}},
     Mode::Offline,
     recording_script("4"),
     {70},
     "0",
     {"1:hit ?>B 30 k3"},
     "",
     {}},
    {"the last living driver of group c of Team hitech killed calls killed, then group_killed 1c",
     {Actor{Kind::Driver, "A", "Bikers Clan"}, in_group(Actor{Kind::Driver, "B", "Hitech Clan"}, 1, 2),
      in_group(with_health(Actor{Kind::Driver, "C", "Hitech Clan"}, 0), 1, 2)},
     {{'d', 0, 1, 30, 3}},
     Mode::Offline,
     recording_script("4"),
     {100, 0, 0},
     "010",
     {"1:death B by A 30 k3"},
     "killed(B,A,carB,carA) group_killed(1c) ",
     {}},
    {"a group with a member left alive is not reported",
     {Actor{Kind::Driver, "A", "Bikers Clan"}, in_group(Actor{Kind::Driver, "B", "Hitech Clan"}, 1, 2),
      in_group(with_health(Actor{Kind::Driver, "C", "Hitech Clan"}, 5), 1, 2)},
     {{'d', 0, 1, 30, 3}},
     Mode::Offline,
     recording_script("4"),
     {100, 0, 5},
     "010",
     {"1:death B by A 30 k3"},
     "killed(B,A,carB,carA) ",
     {}},
    {"a driver killed by a tower gets the killer name (none)",
     {Actor{Kind::Tower, "T", "Hitech Clan"}, B},
     {{'d', 0, 1, 30, 0}},
     Mode::Offline,
     recording_script("4"),
     {100, 0},
     "01",
     {"1:death B by T 30 k0"},
     "killed(B,(none),carB,) ",
     {}},
    {"a fort hit box's death runs its die and passes FortHitBox as the victim kind",
     {A, Actor{Kind::HitBox, "Gate", "Bikers Clan"}},
     {{'d', 0, 1, 30, 3}},
     Mode::Offline,
     recording_script("4"),
     {100, 0},
     "01",
     {"1:death Gate by A 30 k3"},
     "killed(Gate,A,FortHitBox,carA) ",
     {"Gate.die"}},
    {"a fort cannon as killer passes its name and FortCannon; a driver's own die waits for the game loop",
     {Actor{Kind::Cannon, "Gun", "Hitech Clan"}, B},
     {{'d', 0, 1, 30, 3}},
     Mode::Offline,
     recording_script("4"),
     {100, 0},
     "01",
     {"1:death B by Gun 30 k3"},
     "killed(B,Gun,carB,FortCannon) ",
     {}},
    {"a death of a handle that is gone still calls killed with empty names",
     {A},
     {{'d', kNone, kStale, 30, 3}},
     Mode::Offline,
     recording_script("4"),
     {100},
     "0",
     {"1:death ? by ? 30 k3"},
     "killed(,(none),,) ",
     {}},
    {"a remove marks the driver dead, copies the call-die flag and calls removed, then group_killed",
     {in_group(B, 1, 0)},
     {{'r', kNone, 0, 0, 0}},
     Mode::Offline,
     recording_script("4"),
     {0},
     "1",
     {"1:remove B 0"},
     "removed(B) group_killed(1a) ",
     {},
     {0},
     "0"},
    {"a remove of a fort part only names it",
     {Actor{Kind::HitBox, "Gate", "Bikers Clan"}},
     {{'r', kNone, 0, 0, 1}},
     Mode::Offline,
     recording_script("4"),
     {100},
     "0",
     {"1:remove Gate 1"},
     "removed(Gate) ",
     {}},
    {"a remove of a handle that is gone calls removed with an empty name",
     {A},
     {{'r', kNone, kStale, 0, 1}},
     Mode::Offline,
     recording_script("4"),
     {100},
     "0",
     {"1:remove ? 1"},
     "removed() ",
     {}},
    {"a pickup collected by the local player's driver is applied and refreshes the HUD",
     {Actor{Kind::Player, "P", "Freaks Clan"}},
     {{'p', kNone, 0, 0, 12}},
     Mode::Offline,
     recording_script("4"),
     {100},
     "0",
     {"1:pickup P 12"},
     "",
     {"apply_pickup P 12", "hud update"}},
    {"a pickup collected by a computer driver is applied without the HUD",
     {Actor{Kind::AI, "B", "Bikers Clan"}},
     {{'p', kNone, 0, 0, 12}},
     Mode::Offline,
     recording_script("4"),
     {100},
     "0",
     {"1:pickup B 12"},
     "",
     {"apply_pickup B 12"}},
    {"a pickup collected by anything but a car driver is ignored",
     {Actor{Kind::HitBox, "Gate", "Bikers Clan"}},
     {{'p', kNone, 0, 0, 12}},
     Mode::Offline,
     recording_script("4"),
     {100},
     "0",
     {"1:pickup Gate 12"},
     "",
     {}},
};

class RuleBookCases : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleBookCases, AppliesTheRules)
{
    const RuleCase& c = GetParam();
    Match match(c.mode, c.script);
    for (const Actor& actor : c.actors) match.add(actor);
    match.play(c.sends, 2);

    std::vector<float> health;
    std::string dead;
    std::string call_die;
    std::vector<float> timers;
    for (Target* target : match.targets) {
        health.push_back(target->health);
        dead += target->dead ? '1' : '0';
        call_die += target->call_die ? '1' : '0';
        timers.push_back(target->removal_timer);
    }
    EXPECT_EQ(health, c.health);
    EXPECT_EQ(dead, c.dead);
    EXPECT_EQ(match.delivered, c.delivered);
    EXPECT_EQ(match.script_log(), c.calls);
    EXPECT_EQ(match.all_effects(), c.effects);
    if (!c.timers.empty()) {
        EXPECT_EQ(timers, c.timers);
    }
    if (!c.call_die.empty()) {
        EXPECT_EQ(call_die, c.call_die);
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, RuleBookCases, ::testing::ValuesIn(kRuleCases));

TEST(RuleBook, AnErrorRaisedByAScriptFunctionLeavesTheFlush)
{
    Match match(Mode::Offline, "killed(victim, killer, victim_kind, killer_kind) { return 1 / 0; }\n");
    match.add(A);
    match.add(B);
    match.router.send(DeathMessage(1, match.targets[1]->handle(), match.targets[0]->handle(), 30, 3));
    EXPECT_THROW(match.router.flush(), qrn::ScriptError);
    // The death itself was applied before the script ran.
    EXPECT_TRUE(match.targets[1]->dead);
}

TEST(RuleBook, LeavesTheRouterWhenDestroyed)
{
    ConnectionManager connection;
    MessageRouter router;
    GameWorld world;
    {
        RuleBook rules(&world);
        EXPECT_EQ(router.receivers(), std::vector<MessageReceiver*>{&rules});
    }
    EXPECT_TRUE(router.receivers().empty());
}

}  // namespace
