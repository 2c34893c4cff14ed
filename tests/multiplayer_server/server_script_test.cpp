// The server's script object "Server": its members in their order, the
// answers and exact refusals of the player, team, changeable and damage-type
// members, and a multiplayer script that steers a session through them.

#include <gmock/gmock.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <variant>

#include "Source/GameWorld/GameWorld.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/Landscape/ObjectManager.h"
#include "engine/script/constant_values.h"
#include "platform/win32/crt.h"
#include "platform/win32/performance_counter.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/weapons/FakeProjectiles.h"
#include "tests/multiplayer_server/server_support.h"

namespace {

using servertest::global;
using servertest::MapFolder;
using servertest::Sent;
using servertest::Session;

qrn::ValueHandle I(std::int32_t value) { return qrn::Integer::create(value); }
qrn::ValueHandle F(float value) { return qrn::Float::create(value); }
qrn::ValueHandle S(const std::string& text) { return qrn::String::create(text); }

// A value as text: "Integer 3", "String x", "true", "false", "Void".
std::string describe(const qrn::ValueHandle& value)
{
    if (value->is_a(qrn::String::type_id)) return "String " + static_cast<qrn::String&>(*value).text();
    if (value->is_a(qrn::Integer::type_id))
        return "Integer " + std::to_string(static_cast<qrn::Integer&>(*value).integer_value());
    if (value->is_a(qrn::Boolean::type_id)) return value->truth() ? "true" : "false";
    if (value->is_a(qrn::Void::type_id)) return "Void";
    return "something else";
}

// The members the server binds, called as a script calls them. A name
// ending in ":=" assigns the property, one ending in "?" reads it.
class Members : public Session {
protected:
    Members() { makeBoundServer(); }
    // A new server, whose members replace those of the one before.
    void makeBoundServer()
    {
        members.clear();
        names.clear();
        server = nullptr;
        makeServer();
        qrn::MemberList list;
        server->bind(qrn::ScopeHandle(), list);
        for (auto& [name, value] : list) {
            names.push_back(name);
            members[name] = value;
        }
    }
    // The result as text, or the refusal's text.
    std::string run(const std::string& member, qrn::ValueList arguments = {})
    {
        try {
            if (member.ends_with(":=")) {
                qrn::ValueHandle& property = members.at(member.substr(0, member.size() - 2));
                property->assign(arguments.at(0), property);
                return "Void";
            }
            if (member.ends_with("?")) {
                qrn::ValueHandle& property = members.at(member.substr(0, member.size() - 1));
                return describe(property->value(property));
            }
            qrn::ValueHandle& method = members.at(member);
            return describe(method->call(arguments, method));
        } catch (const qrn::ScriptError& error) {
            return error.what();
        }
    }
    // The changeable commands queued for every client, in order.
    std::vector<int> queuedCommands()
    {
        std::vector<int> commands;
        net::netQueue queue;
        s()._queued.unpack(queue);
        for (auto& item : queue) {
            const auto package = servertest::decodeOne(item.buffer->data(), item.buffer->size());
            if (auto* info = dynamic_cast<ChangeableInfoPackage*>(package.get())) {
                commands.push_back(info->command);
                EXPECT_EQ(info->changeableHandle, s()._changeables.at("gate").handle);
            }
        }
        return commands;
    }
    std::vector<std::shared_ptr<AddCarController>> queuedCars()
    {
        std::vector<std::shared_ptr<AddCarController>> cars;
        net::netQueue queue;
        s()._queued.unpack(queue);
        for (auto& item : queue) {
            auto package = servertest::decodeOne(item.buffer->data(), item.buffer->size());
            if (auto car = std::dynamic_pointer_cast<AddCarController>(package)) cars.push_back(car);
        }
        return cars;
    }

    // One call of a member and what it answers, with the init phase it runs in.
    struct Step {
        bool init;
        const char* member;
        qrn::ValueList arguments;
        std::string result;
    };
    void steps(const std::vector<Step>& table)
    {
        for (std::size_t i = 0; i < table.size(); ++i) {
            const Step& step = table[i];
            s()._initRunning = step.init;
            EXPECT_EQ(run(step.member, step.arguments), step.result)
                << "step " << i << ": " << step.member << (step.init ? " during init" : "");
        }
        s()._initRunning = false;
    }

    std::vector<std::string> names;
    std::map<std::string, qrn::ValueHandle> members;
};

using ServerMembers = Members;

TEST_F(ServerMembers, BindListsTheNameThenTheThirtyEightMembersInOrder)
{
    const std::vector<std::string> expected = {
        "name",           "sendTextMessage",  "isValidPlayerHandle", "setPlayerName",      "getPlayerName",
        "playerAlive",    "playerReady",      "hasValidConfig",      "givePlayerScore",    "playerScore",
        "playerKills",    "playerDeaths",     "playerTeam",          "setPlayerTeam",      "changePlayerConfig",
        "spawnPlayer",    "clearSpawnPoints", "addSpawnPoint",       "changeSpawnPoint",   "gameMode",
        "maxTeams",       "setTeamName",      "teamName",            "giveTeamScore",      "teamKills",
        "teamDeaths",     "teamPlayerCount",  "teamScore",           "registerChangeable", "openChangeable",
        "closeChangeable", "loopChangeable",  "hideChangeable",      "showChangeable",     "changeableState",
        "changeableVisible", "damageTypeName", "damageTypeId",       "setMapDescription"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(names.size(), 39u);
    EXPECT_TRUE(members.at("gameMode")->is_a(qrn::VarCallbackValue::type_id));
    EXPECT_TRUE(members.at("maxTeams")->is_a(qrn::VarCallbackValue::type_id));
    EXPECT_EQ(run("name"), "String Server");
}

TEST_F(ServerMembers, PlayerMembersAnswerOrRefuseExactly)
{
    join(1);
    const auto h = static_cast<std::int32_t>(player(1).handle);
    server->linkHandle(7, 50);  // a linked handle whose player has no record
    constexpr std::int32_t unknown = 12345;
    steps({
        {false, "playerScore", {I(unknown)}, "Integer 0"},
        {false, "playerScore", {I(7)}, "Void"},
        {false, "playerKills", {I(7)}, "Void"},
        {false, "playerTeam", {I(unknown)}, "Integer -1"},
        {false, "playerTeam", {I(h)}, "Integer -1"},
        {false, "getPlayerName", {I(unknown)}, "String Cornholio"},
        {false, "getPlayerName", {I(7)}, "String Cornholio"},
        {false, "isValidPlayerHandle", {F(7.0f)}, "true"},
        {false, "isValidPlayerHandle", {I(7)}, "true"},
        {false, "isValidPlayerHandle", {I(unknown)}, "false"},
        {false, "isValidPlayerHandle", {S("7")}, "Server::isValidPlayerHandle - parameter must be a number value"},
        {false, "setPlayerName", {F(1.0f), S("Zed")}, "Server::setPlayerName - parameter 1 must be a Integer value"},
        {false, "setPlayerName", {I(h)}, "Server::setPlayerName takes 2 parameters"},
        {false, "setPlayerName", {I(h), I(3)}, "Server::setPlayerName - parameter 2 must be a String value"},
        {false, "setPlayerName", {I(h), S("Zed")}, "Void"},
        {false, "getPlayerName", {I(h)}, "String Zed"},
        {false, "givePlayerScore", {I(h), I(5)}, "Void"},
        {false, "givePlayerScore", {I(h), I(-2)}, "Void"},
        {false, "givePlayerScore", {I(h), F(1.0f)}, "Server::givePlayerScore - parameter 2 must be a Integer value"},
        {false, "playerScore", {I(h)}, "Integer 3"},
        {false, "playerKills", {}, "Server::playerKills takes 1 parameter"},
        {false, "playerDeaths", {F(1.0f)}, "Server::playerDeaths - parameter must be a Integer value"},
        {false, "playerAlive", {I(h)}, "false"},
        {false, "playerReady", {I(unknown)}, "false"},
        {false, "hasValidConfig", {I(h), I(h)}, "Server::hasValidConfig takes 1 parameter"},
        {false, "setPlayerTeam", {S("any"), F(2.5f)}, "Void"},
        {false, "setPlayerTeam", {I(h)}, "Server::setPlayerTeam takes 2 parameters"},
        {false, "changePlayerConfig",
         {I(h), S("buggy"), S(""), S(""), I(3), S(""), S(""), S("")},
         "Server::changePlayerConfig - parameter 5 must be a String"},
        {false, "changePlayerConfig", {I(h), S("buggy")}, "Server::changePlayerConfig takes 8 parameters."},
        {false, "spawnPlayer", {F(1.0f)}, "Server::spawnPlayer - parameter 1 must be a Integer value"},
        {false, "spawnPlayer", {I(h)}, "false"},
        {false, "sendTextMessage", {I(h), S("a"), S("b")}, "Server::sendTextMessage - Wrong number of parameters"},
        {false, "sendTextMessage", {}, "Server::sendTextMessage - Wrong number of parameters"},
        {false, "sendTextMessage", {I(unknown), S("hi")}, "Server::sendTextMessage - Invalid player handle!"},
        {false, "sendTextMessage", {I(7), S("hi")}, "Server::sendTextMessage - Invalid player handle!"},
        {false, "sendTextMessage", {I(h), I(1)}, "Server::sendTextMessage - parameter 2 must be a String value"},
        {false, "sendTextMessage", {I(2)}, "Server::sendTextMessage - parameter 1 must be a String value"},
        {false, "clearSpawnPoints", {}, "Void"},
        {false, "addSpawnPoint", {I(1), S("x"), F(2.0f)}, "Void"},
        {false, "changeSpawnPoint", {S("x")}, "Void"},
        {false, "setMapDescription", {I(1), I(2), I(3), I(4)}, "Void"},
    });
    EXPECT_EQ(player(1).name, "Zed");
    EXPECT_EQ(player(1).score, 3);
    EXPECT_EQ(player(1).requestedTeam, -1);
    EXPECT_EQ(player(1).car, "") << "a refused configuration changes nothing";
    EXPECT_TRUE(s()._spawnPoints.empty()) << "the stubs change nothing";
}

TEST_F(ServerMembers, TextMessagesGoToOnePlayerOrToEveryone)
{
    join(1);
    join(2);
    (void)sent();
    EXPECT_EQ(run("sendTextMessage", {I(static_cast<std::int32_t>(player(2).handle)), S("just you")}), "Void");
    EXPECT_EQ(run("sendTextMessage", {S("all of you")}), "Void");
    pass(0.01f);
    const std::vector<Sent> all = sent();
    std::vector<std::pair<std::uint32_t, std::string>> lines;
    for (const Sent& entry : all)
        for (const auto& line : entry.all<TextMessage>()) lines.emplace_back(entry.player, line->text);
    EXPECT_THAT(lines, testing::UnorderedElementsAre(std::pair<std::uint32_t, std::string>{0u, "#Arena: all of you"},
                                                     std::pair<std::uint32_t, std::string>{2u, "#Arena: just you"}));
}

TEST_F(ServerMembers, SpawningQueuesACarForEveryClientAndKeepsItForLateJoiners)
{
    join(1);
    const auto h = static_cast<std::int32_t>(player(1).handle);
    server->setAllowedCars({"buggy"});
    EXPECT_EQ(run("changePlayerConfig", {I(h), S("buggy"), S(""), S(""), S(""), S(""), S(""), S("")}), "Void");
    EXPECT_EQ(player(1).car, "buggy");
    EXPECT_TRUE(player(1).validConfig);
    EXPECT_EQ(run("spawnPlayer", {I(h)}), "false") << "not ready";
    player(1).ready = true;
    name(1, "Ann");

    // A team game of two teams; team 1 has one spawn point.
    s()._gameMode = 1;
    s()._maxTeams = 2;
    s()._teams.resize(2);
    server->addSpawnPoint(qrn::Vector3(5.0f, 1.0f, 7.0f), 1);
    EXPECT_EQ(run("setPlayerTeam", {I(h), I(2)}), "Server::setPlayerTeam - invalid team specified");
    EXPECT_EQ(run("setPlayerTeam", {I(h), I(1)}), "Void");
    EXPECT_EQ(player(1).team, -1) << "the team changes at the next spawn";
    EXPECT_EQ(run("spawnPlayer", {I(h)}), "true");
    EXPECT_EQ(run("spawnPlayer", {I(h)}), "true");
    EXPECT_EQ(s()._teams[1].playerCount, 1) << "the second spawn leaves the team as the first";
    EXPECT_TRUE(player(1).alive);
    const auto cars = queuedCars();
    ASSERT_EQ(cars.size(), 2u);
    for (const auto& car : cars) {
        EXPECT_EQ(car->playerHandle, player(1).handle);
        EXPECT_EQ(car->car, "buggy");
        EXPECT_EQ(car->driverName, "Ann");
        EXPECT_EQ(car->team, 1);
        EXPECT_EQ(car->x, 5.0f);
        EXPECT_EQ(car->z, 7.0f);
    }
    ASSERT_TRUE(s()._cars.contains(player(1).handle));
    EXPECT_EQ(s()._cars.at(player(1).handle).playerName, "Ann");
    EXPECT_EQ(s()._cars.at(player(1).handle).team, 1);

    // Teamless: the spawn is refused and the player keeps no team.
    EXPECT_EQ(run("setPlayerTeam", {I(h), I(-1)}), "Void");
    EXPECT_EQ(run("spawnPlayer", {I(h)}), "false");
    EXPECT_EQ(player(1).team, -1);
    EXPECT_EQ(s()._teams[1].playerCount, 0);

    // A configuration that the host's lists no longer allow.
    server->setAllowedCars({"tank"});
    EXPECT_EQ(run("setPlayerTeam", {I(h), I(0)}), "Void");
    EXPECT_EQ(run("spawnPlayer", {I(h)}), "false");
    EXPECT_FALSE(player(1).validConfig);
}

TEST_F(ServerMembers, GameModeAndTeamsAreSetOnlyDuringInit)
{
    steps({
        {false, "gameMode:=", {S("team")}, "Void"},
        {false, "gameMode?", {}, "String ffa"},
        {false, "maxTeams?", {}, "Server::maxTeams - This variable may only be used in team games!"},
        {true, "gameMode:=", {S("TEAM")}, "Void"},
        {true, "gameMode?", {}, "String team"},
        {true, "gameMode:=", {S("coop")}, "Void"},
        {true, "gameMode?", {}, "String team"},
        {true, "gameMode:=", {I(1)}, "Server::gameMode is a string value!"},
        {true, "setTeamName", {I(0), S("Red")},
         "Server::setTeamName - You need to set maxTeams before trying to call setTeamName!"},
        {true, "teamScore", {I(0)}, "Integer 0"},
        {true, "giveTeamScore", {I(0), I(5)}, "Server::giveTeamScore - Invalid team!"},
        {true, "maxTeams:=", {I(9)}, "Void"},
        {true, "maxTeams?", {}, "Integer 6"},
        {true, "maxTeams:=", {I(1)}, "Void"},
        {true, "maxTeams?", {}, "Integer 2"},
        {true, "maxTeams:=", {S("4")}, "Server::maxTeams is a number value!"},
        {true, "maxTeams:=", {F(4.7f)}, "Void"},
        {true, "maxTeams?", {}, "Integer 4"},
        {true, "setTeamName", {I(3), S("Gold")}, "Void"},
        {true, "teamName", {I(3)}, "String Gold"},
        {true, "maxTeams:=", {I(2)}, "Void"},
        {true, "teamName", {I(3)}, "Server::teamName - Invalid team!"},
        {true, "setTeamName", {I(0), S("Red")}, "Void"},
        {true, "setTeamName", {F(1.0f), S("Blue")}, "Void"},
        {true, "setTeamName", {I(2), S("Green")}, "Server::setTeamName - Invalid team!"},
        {true, "setTeamName", {I(0)}, "Server::setTeamName - Takes 2 parameters!"},
        {true, "setTeamName", {S("0"), S("x")}, "Server::setTeamName - Parameter 1 must a be a number value!"},
        {true, "setTeamName", {I(0), I(1)}, "Server::setTeamName - Parameter 2 must a be a string value!"},
        {false, "setTeamName", {I(0), S("Red")},
         "Server::setTeamName - This function may only be called in the init function of the multiplayer script"},
        {false, "setTeamName", {},
         "Server::setTeamName - This function may only be called in the init function of the multiplayer script"},
        {false, "maxTeams:=", {I(5)}, "Void"},
        {false, "maxTeams?", {}, "Integer 2"},
        {false, "gameMode:=", {S("ffa")}, "Void"},
        {false, "gameMode?", {}, "String team"},
        {false, "teamName", {I(1)}, "String Blue"},
        {false, "giveTeamScore", {I(1), I(7)}, "Void"},
        {false, "giveTeamScore", {I(1), F(-2.0f)}, "Void"},
        {false, "teamScore", {I(1)}, "Integer 5"},
        {false, "teamScore", {I(-1)}, "Integer 0"},
        {false, "teamScore", {I(2)}, "Integer 0"},
        {false, "giveTeamScore", {I(2), I(5)}, "Server::giveTeamScore - Invalid team!"},
        {false, "giveTeamScore", {I(1)}, "Server::giveTeamScore - Takes 2 parameters!"},
        {false, "giveTeamScore", {I(1), S("5")}, "Server::giveTeamScore - Parameter 2 must a be a number value!"},
        {false, "teamScore", {}, "Server::teamScore - Takes 1 parameter!"},
        {false, "teamKills", {S("a")}, "Server::teamKills - Parameter 1 must a be a number value!"},
        {false, "teamDeaths", {I(0)}, "Integer 0"},
        {false, "teamPlayerCount", {I(0), I(1)}, "Server::teamPlayerCount - Takes 1 parameter!"},
    });
    EXPECT_EQ(s()._teams.size(), 2u);
    EXPECT_EQ(s()._teams[0].name, "Red");
}

TEST_F(ServerMembers, LoweringTheTeamCountDropsTheTeamsWithTheirNamesAndSpawnPoints)
{
    s()._gameMode = 1;
    s()._initRunning = true;
    EXPECT_EQ(run("maxTeams:=", {I(4)}), "Void");
    EXPECT_EQ(run("setTeamName", {I(3), S("Gold")}), "Void");
    server->addSpawnPoint(qrn::Vector3(1.0f, 0.0f, 2.0f), 3);
    ASSERT_EQ(s()._teams[3].spawnPoints.size(), 1u);
    EXPECT_EQ(run("maxTeams:=", {I(2)}), "Void");
    EXPECT_EQ(s()._teams.size(), 2u);
    EXPECT_EQ(run("maxTeams:=", {I(4)}), "Void");
    EXPECT_EQ(s()._teams[3].name, "");
    EXPECT_TRUE(s()._teams[3].spawnPoints.empty());
    EXPECT_EQ(s()._spawnPoints.size(), 1u) << "the general list keeps the point";
}

TEST_F(ServerMembers, ChangeablesAreRegisteredInInitAndQueueOnlyChanges)
{
    steps({
        {false, "registerChangeable", {S("gate")},
         "Server::registerChangeable - This can only be done in the init() function of the mp_script!"},
        {true, "registerChangeable", {}, "Server::registerChangeable - You must provide a name for the changeable"},
        {true, "registerChangeable", {I(1)}, "Server::registerChangeable - parameter must be a String value"},
        {true, "registerChangeable", {S("gate")}, "Void"},
        {false, "changeableState", {S("gate")}, "Integer 0"},
        {false, "changeableVisible", {S("gate")}, "true"},
        {false, "openChangeable", {S("gate")}, "Void"},
        {false, "openChangeable", {S("gate")}, "Void"},
        {false, "closeChangeable", {S("gate")}, "Void"},
        {false, "openChangeable", {S("gate")}, "Void"},
        {false, "changeableState", {S("gate")}, "Integer 1"},
        {false, "hideChangeable", {S("gate")}, "Void"},
        {false, "hideChangeable", {S("gate")}, "Void"},
        {false, "changeableVisible", {S("gate")}, "false"},
        {false, "showChangeable", {S("gate")}, "Void"},
        {false, "loopChangeable", {S("gate")}, "Void"},
        {false, "changeableState", {S("gate")}, "Integer 2"},
        {false, "openChangeable", {S("Gate")}, "Server::openChangeable - unknown changeable name given"},
        {false, "closeChangeable", {}, "Server::closeChangeable - You must provide the name of changeable"},
        {false, "loopChangeable", {I(1)}, "Server::loopChangeable - parameter must be a String value"},
        {false, "hideChangeable", {S("a"), S("b")}, "Server::hideChangeable - You must provide the name of changeable"},
        {false, "showChangeable", {S("door")}, "Server::showChangeable - unknown changeable name given"},
        {false, "changeableState", {S("door")}, "Server::changeableState - unknown changeable name given"},
        {false, "changeableVisible", {I(0)}, "Server::changeableVisible - parameter must be a String value"},
    });
    EXPECT_EQ(queuedCommands(), (std::vector<int>{2, 3, 2, 1, 0, 4}));

    // Registered again: a new handle, closed and visible.
    const std::uint32_t first = s()._changeables.at("gate").handle;
    s()._initRunning = true;
    EXPECT_EQ(run("registerChangeable", {S("gate")}), "Void");
    s()._initRunning = false;
    const Server::Changeable& again = s()._changeables.at("gate");
    EXPECT_NE(again.handle, first);
    EXPECT_EQ(again.handle >> 28, Server::HT_CHANGEABLE);
    EXPECT_EQ(again.state, 0u);
    EXPECT_TRUE(again.visible);
}

TEST_F(ServerMembers, DamageTypesNameTheRunningGamesProjectiles)
{
    struct {
        const char* member;
        qrn::ValueList arguments;
        std::string withoutGame;
        std::string inGame;
    } cases[] = {
        {"damageTypeName", {I(0)}, "String unknown", "String unknown"},
        {"damageTypeName", {F(1.9f)}, "String falldamage", "String falldamage"},
        {"damageTypeName", {I(2)}, "String gibbox", "String gibbox"},
        {"damageTypeName", {I(3)}, "String ", "String bullet"},
        {"damageTypeName", {I(4)}, "String ", "String rocket"},
        {"damageTypeName", {I(5)}, "String ", "String "},
        {"damageTypeName", {I(-1)}, "String ", "String "},
        {"damageTypeName", {I(std::numeric_limits<std::int32_t>::min())}, "String ", "String "},
        {"damageTypeName", {S("2")}, "Server::damageTypeName - parameter must be a Number value",
         "Server::damageTypeName - parameter must be a Number value"},
        {"damageTypeName", {}, "Server::damageTypeName - You must provide the id of the damageType",
         "Server::damageTypeName - You must provide the id of the damageType"},
        {"damageTypeId", {S("gibbox")}, "Integer 2", "Integer 2"},
        {"damageTypeId", {S("Gibbox")}, "Integer -1", "Integer -1"},
        {"damageTypeId", {S("unknown")}, "Integer 0", "Integer 0"},
        {"damageTypeId", {S("rocket")}, "Integer -1", "Integer 4"},
        {"damageTypeId", {I(2)}, "Server::damageTypeId - parameter must be a String value",
         "Server::damageTypeId - parameter must be a String value"},
        {"damageTypeId", {S("a"), S("b")}, "Server::damageTypeId - You must provide the name of the damageType",
         "Server::damageTypeId - You must provide the name of the damageType"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.member, c.arguments), c.withoutGame) << c.member;

    GameWorld world;
    ProjectileManager projectiles(&world);
    fake_arms::state(projectiles).types = {"bullet", "rocket"};
    test_world::state(world.playfield()).projectile_manager = &projectiles;
    for (const auto& c : cases) EXPECT_EQ(run(c.member, c.arguments), c.inGame) << c.member << " in a game";
    // A projectile type's number turns back into its name.
    const std::string id = run("damageTypeId", {S("bullet")});
    ASSERT_EQ(id, "Integer 3");
    EXPECT_EQ(run("damageTypeName", {I(3)}), "String bullet");
}

TEST_F(ServerMembers, ATeamCountsEachPlayersCarOnceWhateverEndsIt)
{
    GameWorld world;
    test_world::install_object_manager(world.playfield(), std::make_unique<ObjectManager>(nullptr));
    server->setAllowedCars({"buggy"});
    s()._gameMode = 1;
    s()._maxTeams = 2;
    s()._teams.resize(2);
    std::map<std::uint32_t, ObjectHandle> cars;
    const auto spawn = [&](std::uint32_t id) {
        const auto h = static_cast<std::int32_t>(player(id).handle);
        EXPECT_EQ(run("spawnPlayer", {I(h)}), "true") << id;
        auto car = std::make_unique<FakeDriver>(&world, 100.0f, player(id).handle, id == 1 ? "Ann" : "Bob");
        cars[id] = car->handle();
        world.playfield().add_car(std::move(car));
    };
    const auto removeCar = [&](std::uint32_t id) {
        RemoveMessage removed(0.0f, cars.at(id), true);
        server->on_remove(removed);
    };
    const auto count = [&] { return run("teamPlayerCount", {I(0)}); };
    for (std::uint32_t id : {1u, 2u}) {
        join(id);
        const auto h = static_cast<std::int32_t>(player(id).handle);
        run("changePlayerConfig", {I(h), S("buggy"), S(""), S(""), S(""), S(""), S(""), S("")});
        player(id).ready = true;
        run("setPlayerTeam", {I(h), I(0)});
        spawn(id);
    }
    EXPECT_EQ(count(), "Integer 2");
    // Ann's car is removed and she spawns again: counted once.
    removeCar(1);
    EXPECT_EQ(count(), "Integer 1");
    spawn(1);
    EXPECT_EQ(count(), "Integer 2");
    // Bob's car is removed, then he leaves: his count went with the car.
    removeCar(2);
    EXPECT_EQ(count(), "Integer 1");
    leave(2);
    EXPECT_EQ(count(), "Integer 1");
    // Ann leaves with her car in the world.
    leave(1);
    EXPECT_EQ(count(), "Integer 0");
    server = nullptr;  // leaves the world's router before the world goes
}

TEST_F(ServerMembers, AnOldCarsLateDeathOrRemovalLeavesTheRespawnedPlayerAsItIs)
{
    GameWorld world;
    test_world::install_object_manager(world.playfield(), std::make_unique<ObjectManager>(nullptr));
    server->setAllowedCars({"buggy"});
    s()._gameMode = 1;
    s()._maxTeams = 2;
    s()._teams.resize(2);
    join(1);
    const auto h = static_cast<std::int32_t>(player(1).handle);
    run("changePlayerConfig", {I(h), S("buggy"), S(""), S(""), S(""), S(""), S(""), S("")});
    player(1).ready = true;
    run("setPlayerTeam", {I(h), I(0)});
    // The host's car arrives as the session's cars do: after the spawn.
    const auto spawn = [&] {
        EXPECT_EQ(run("spawnPlayer", {I(h)}), "true");
        auto car = std::make_unique<FakeDriver>(&world, 100.0f, player(1).handle, "Ann");
        const ObjectHandle handle = car->handle();
        world.playfield().add_car(std::move(car));
        return handle;
    };
    const ObjectHandle first = spawn();
    DeathMessage death(0.0f, first, kNoObject, 100.0f, 3);
    server->on_death(death);
    EXPECT_FALSE(player(1).alive);
    EXPECT_EQ(player(1).deaths, 1);
    const ObjectHandle second = spawn();
    ASSERT_NE(first, second);
    EXPECT_EQ(run("teamPlayerCount", {I(0)}), "Integer 1");

    // The first car's death told again and its removal: the new car stays.
    server->on_death(death);
    RemoveMessage removed(0.0f, first, true);
    server->on_remove(removed);
    EXPECT_TRUE(player(1).alive);
    EXPECT_EQ(player(1).deaths, 1);
    EXPECT_EQ(s()._cars.count(player(1).handle), 1u);
    EXPECT_EQ(run("teamPlayerCount", {I(0)}), "Integer 1");

    // The current car's removal still ends the player's car.
    RemoveMessage current(0.0f, second, true);
    server->on_remove(current);
    EXPECT_FALSE(player(1).alive);
    EXPECT_EQ(s()._cars.count(player(1).handle), 0u);
    EXPECT_EQ(run("teamPlayerCount", {I(0)}), "Integer 0");
    server = nullptr;  // leaves the world's router before the world goes
}

// Six spawn points; the fourth and fifth stand 600 apart, so a car on either
// blocks both. Players spawn one after another while the program's elapsed
// time (the generator's seed) is held; after a spawn a broadcast may bring
// every queued car into the host's field, or the car stays queued.
TEST_F(ServerMembers, ASpawnAvoidsCarsInTheFieldAndQueuedWhileAnotherPointIsClear)
{
    const std::vector<Server::SpawnPoint> points = {{0, 0},       {5000, 0},    {0, 5000},
                                                    {5000, 5000}, {5600, 5000}, {10000, 0}};
    struct Step {
        double seconds;  // the elapsed time, which seeds the draw
        bool broadcast;  // the queued cars reach the host's field right after
        int point;       // where the car is put
    };
    struct Case {
        const char* name;
        bool team;                                    // the players join team 0, whose own list is the six points
        std::vector<std::pair<int, float>> standing;  // cars in the field before: point, health
        std::vector<Step> steps;
    };
    // The draws: 1.1, 2.2, 4.4, 8.8, 0.1, 0.2 and 0.4 s all give point 1; 0.3,
    // 0.6 and 1.7 s point 4; 0.7, 13.7 point 5; 8.7, 9.3 point 3; 0.5, 9.9
    // point 0; 0.9 point 2.
    const Case cases[] = {
        {"all still queued: the first clear point, then the draw once none is clear",
         false,
         {},
         {{1.1, false, 1},
          {2.2, false, 0},
          {4.4, false, 2},
          {8.8, false, 3},
          {0.1, false, 5},
          {0.2, false, 1},
          {0.4, false, 1}}},
        {"each delivered at once",
         false,
         {},
         {{0.3, true, 4}, {0.6, true, 0}, {1.7, true, 1}, {0.7, true, 5}, {13.7, true, 2}, {9.9, true, 0}}},
        {"queued and delivered mixed; a car 600 away blocks the drawn point",
         false,
         {},
         {{0.3, false, 4}, {8.7, true, 0}, {0.5, false, 1}, {0.9, true, 2}, {9.3, false, 5}, {0.7, false, 5}}},
        {"a wreck blocks nothing, another car in the field does",
         false,
         {{1, 0.0f}, {2, 100.0f}},
         {{1.1, false, 1}, {0.9, false, 0}}},
        {"a team's own list", true, {}, {{1.1, false, 1}, {2.2, true, 0}, {4.4, false, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeBoundServer();
        GameWorld world;
        test_world::install_object_manager(world.playfield(), std::make_unique<ObjectManager>(nullptr));
        server->setAllowedCars({"buggy"});
        std::vector<Server::SpawnPoint> cars;  // the living cars, in the field or queued
        const auto addCar = [&](const Server::SpawnPoint& at, float health, std::uint32_t key) {
            auto car = std::make_unique<FakeDriver>(&world, 100.0f, key);
            car->health = health;
            fake_driver::state(*car).position = qrn::Vector3(at.x, 50.0f, at.z);
            world.playfield().add_car(std::move(car));
        };
        if (c.team) {
            s()._gameMode = 1;
            s()._maxTeams = 2;
            s()._teams.resize(2);
            // Team 1's points come first in the general list.
            server->addSpawnPoint(qrn::Vector3(20000.0f, 0.0f, 0.0f), 1);
            server->addSpawnPoint(qrn::Vector3(20000.0f, 0.0f, 5000.0f), 1);
        }
        for (const Server::SpawnPoint& point : points)
            server->addSpawnPoint(qrn::Vector3(point.x, 100.0f, point.z), c.team ? 0 : -1);
        for (const auto& [point, health] : c.standing) {
            addCar(points[static_cast<std::size_t>(point)], health, 0);
            if (health > 0.0f) cars.push_back(points[static_cast<std::size_t>(point)]);
        }

        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE("spawn " + std::to_string(i));
            const auto id = static_cast<std::uint32_t>(i + 1);
            join(id);
            const auto h = static_cast<std::int32_t>(player(id).handle);
            run("changePlayerConfig", {I(h), S("buggy"), S(""), S(""), S(""), S(""), S(""), S("")});
            player(id).ready = true;
            if (c.team) run("setPlayerTeam", {I(h), I(0)});
            {
                const win32::testing::HeldPerformanceCounter elapsed(std::llround(step.seconds * 1e9));
                ASSERT_EQ(run("spawnPlayer", {I(h)}), "true");
            }
            const auto queued = queuedCars();
            ASSERT_FALSE(queued.empty());
            const Server::SpawnPoint at{queued.back()->x, queued.back()->z};
            const Server::SpawnPoint& expected = points[static_cast<std::size_t>(step.point)];
            EXPECT_EQ(at.x, expected.x);
            EXPECT_EQ(at.z, expected.z);

            // While a point is clear the car stands clear of every other; else
            // it stands where the draw put it.
            const auto clear = [&](const Server::SpawnPoint& point) {
                return std::all_of(cars.begin(), cars.end(), [&](const Server::SpawnPoint& car) {
                    return std::hypot(car.x - point.x, car.z - point.z) >= 1000.0;
                });
            };
            if (std::any_of(points.begin(), points.end(), clear)) {
                EXPECT_TRUE(clear(at)) << "a car within 1000 of " << at.x << ", " << at.z;
            } else {
                win32::srand(std::bit_cast<std::uint32_t>(static_cast<float>(step.seconds)));
                const Server::SpawnPoint& drawn = points[static_cast<std::size_t>(win32::rand()) % points.size()];
                EXPECT_EQ(at.x, drawn.x);
                EXPECT_EQ(at.z, drawn.z);
            }
            cars.push_back(at);
            if (step.broadcast) {
                for (const auto& car : queued) addCar({car->x, car->z}, 100.0f, car->playerHandle);
                s()._queued.clear();
            }
        }
        server = nullptr;  // leaves the world's router before the world goes
    }
}

// A map whose script makes a team game with a gate, grants every spawn
// request and scores kills.
constexpr const char* kSteeringScript = R"(
import Server;
declare spawned, names, opened;
init() {
  Server.gameMode := "Team";
  Server.maxTeams := 2;
  Server.setTeamName(0, "Red");
  Server.setTeamName(1, "Blue");
  Server.registerChangeable("gate");
  spawned := 0; names := ""; opened := 0;
}
playerConnect(h) {
  names := names + Server.getPlayerName(h) + ";";
  Server.setPlayerTeam(h, 1);
}
requestSpawn(h, car) {
  if (Server.spawnPlayer(h)) { spawned := spawned + 1; Server.openChangeable("gate"); opened := Server.changeableState("gate"); }
}
)";

class SteeringScript : public Session {
protected:
    SteeringScript() : folder(std::map<std::string, std::string>{{"fort", kSteeringScript}}) { makeServer(); }
    MapFolder folder;
};

TEST_F(SteeringScript, AMultiplayerScriptSteersPlayersTeamsAndChangeables)
{
    server->setAllowedCars({"buggy"});
    server->setMapCycle({"fort"});
    ASSERT_NE(server->script(), nullptr);
    EXPECT_EQ(s()._gameMode, 1);
    ASSERT_EQ(s()._teams.size(), 2u);
    EXPECT_EQ(s()._teams[1].name, "Blue");
    ASSERT_TRUE(s()._changeables.contains("gate"));

    join(1);
    name(1, "Ann");
    EXPECT_EQ(global(s(), "names"), "String Ann;");
    EXPECT_EQ(player(1).requestedTeam, 1);
    CarConfigPackage config;
    config.car = "buggy";
    receive(1, config);
    EXPECT_TRUE(player(1).validConfig);
    ready(1);
    ASSERT_TRUE(player(1).ready);
    receive(1, RespawnMe());
    EXPECT_EQ(global(s(), "spawned"), "Integer 1");
    EXPECT_EQ(global(s(), "opened"), "Integer 1");
    EXPECT_TRUE(player(1).alive);
    EXPECT_EQ(player(1).team, 1);
    EXPECT_EQ(s()._teams[1].playerCount, 1);
}

}  // namespace
