// The script object "ConnectionManager" called from scripts the tests write:
// its members in order, sessions and the status codes, the server lists, the
// local player, the hosted game's settings on the fake server, teams, and a
// password that shows up nowhere.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Source/Multiplayer/Server.h"
#include "Source/Shell/text_console.h"
#include "engine/core/exceptions.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/script.h"
#include "engine/script/script_math.h"
#include "engine/script/string_value.h"
#include "engine/text/text.h"
#include "platform/win32/debug_output.h"
#include "tests/fakes/Multiplayer/FakeServer.h"
#include "tests/multiplayer_connection/connection_support.h"
#include "tests/support/memory_data_store.h"
#include "tests/support/temp_folder.h"

namespace {

using conntest::connectedHost;
using conntest::Connection;
using conntest::lines;
using qrn::ValueHandle;
using Args = std::vector<ValueHandle>;

ValueHandle I(std::int32_t value) { return qrn::Integer::create(value); }
ValueHandle F(float value) { return qrn::Float::create(value); }
ValueHandle S(const std::string& text) { return qrn::String::create(text); }
ValueHandle B(bool value) { return qrn::Boolean::instance(value); }
Args strings(int count, const std::string& text = "x") { return Args(static_cast<std::size_t>(count), S(text)); }

std::string describe(const ValueHandle& value)
{
    if (value->is_a(qrn::Integer::type_id))
        return "Integer " + std::to_string(static_cast<const qrn::NumberValue&>(*value).integer_value());
    if (value->is_a(qrn::String::type_id)) return "String " + static_cast<const qrn::String&>(*value).text();
    if (value->is_a(qrn::Boolean::type_id)) return value->truth() ? "Boolean true" : "Boolean false";
    if (value->is_a(qrn::Void::type_id)) return "Void";
    if (value->is_a(qrn::ScriptMath::VectorValue::type_id)) {
        const qrn::Vector3& v = static_cast<const qrn::ScriptMath::VectorValue&>(*value).vector();
        char text[80];
        std::snprintf(text, sizeof text, "Vector %.3f %.3f %.3f", v.x, v.y, v.z);
        return text;
    }
    return "other";
}

// A text box with the given lines (none: a box without lines).
struct Box {
    explicit Box(const std::vector<std::string>& texts)
    {
        for (std::size_t i = 0; i < texts.size(); ++i) console.set_line_text(static_cast<std::int32_t>(i), texts[i]);
    }
    TextConsole console;
};

class ScriptMembers : public Connection {
protected:
    ScriptMembers() { system.port = 5600; }

    // Calls `member` with `arguments` from a script that imports the manager
    // (with its four list boxes, as the menu does): the result described, or
    // "error: " and the member's text. Every error text is kept in `errors`.
    std::string call(const std::string& member, const Args& arguments)
    {
        std::string parameters;
        for (std::size_t i = 0; i < arguments.size(); ++i) parameters += (i ? ", p" : "p") + std::to_string(i);
        qrn::Script script;
        connection->addScriptObjects(script);
        qrn::Archive archive = corvane_test::fixed_archive(
            "lobby.qsf", "import ConnectionManager;\nf(" + parameters + ") { return ConnectionManager." + member + "(" +
                             parameters + "); }\n");
        script.load(archive);
        const ValueHandle f = script.context()->lookup("f", true);
        qrn::ValueList values(arguments.begin(), arguments.end());
        try {
            return describe(f->call(values, f));
        } catch (const qrn::ScriptError& error) {
            errors.emplace_back(error.what());
            // The script adds where it happened in front of the member's text.
            const std::string text = error.what();
            const std::size_t colon = text.find(": ");
            return "error: " + (text.rfind("Error on line ", 0) == 0 && colon != std::string::npos ? text.substr(colon + 2) : text);
        }
    }

    std::vector<std::string> errors;
};

// ---------------------------------------------------------------- binding

TEST_F(ScriptMembers, BindListsTheBaseNameThenTheThirtyNineMethodsInOrder)
{
    qrn::MemberList members;
    connection->bind(qrn::ScopeHandle(), members);
    std::vector<std::string> names;
    for (const auto& [name, value] : members) {
        names.push_back(name);
        EXPECT_TRUE(value->is_a(qrn::CallbackValue::type_id)) << name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{
                         "name",          "host",          "setHostName",      "connect",       "connectionStatus",
                         "multiplayerActive", "isServer",  "disconnect",       "findServers",   "stopSearch",
                         "enableMultiplayer", "changeList", "clearList",       "sendTextMessage", "setPlayerName",
                         "playerName",    "playerScore",   "playerKills",      "playerDeaths",  "setPlayerCar",
                         "setPlayerTeam", "playerTeam",    "setMapToLoad",     "setAllowedWeapons", "setAllowedCars",
                         "setMapCycle",   "setRadarSettings", "setTimeLimit",  "setFragLimit",  "setMaxPlayers",
                         "requestSpawn",  "currMap",       "nextMap",          "prevMap",       "loadMap",
                         "teamPlay",      "maxTeams",      "teamName",         "setTeamColor",  "teamColor"}));
    EXPECT_EQ(call("name", {}), "String ConnectionManager");
}

// ---------------------------------------------------------------- sessions

TEST_F(ScriptMembers, HostingAndJoiningTakeTheirNamesAndPasswordsFromArgumentsOrTextBoxes)
{
    using Lines = std::optional<std::vector<std::string>>;  // nullopt: the box is not set
    const auto L = [](std::initializer_list<std::string> texts) { return Lines(std::vector<std::string>(texts)); };
    struct Case {
        std::string name;
        std::string member;
        Args arguments;
        Lines hostBox, ipBox, passwordBox;
        std::string result;
        std::uint32_t state;
        std::string hostName;  // in the net system afterwards
        std::string password;
        std::string target;  // where the client connects; empty: not checked
    };
    const std::string kHost = "ConnectionManager::host - ";
    const std::string kConnect = "ConnectionManager::connect - ";
    const std::string kBoxes = "hostname text box and password textbox must be set before calling host";
    const Case cases[] = {
        {"host with one argument", "host", {S("Arena")}, {}, {}, {}, "error: " + kHost + "Wrong number of arguments (0 or 2)",
         ConnectionManager::kIdle, "Old", "old", ""},
        {"host with three", "host", strings(3), {}, {}, {}, "error: " + kHost + "Wrong number of arguments (0 or 2)",
         ConnectionManager::kIdle, "Old", "old", ""},
        {"host with an integer password", "host", {S("Arena"), I(5)}, {}, {}, {},
         "error: " + kHost + "parameter 2 must be a string!", ConnectionManager::kIdle, "Old", "old", ""},
        {"host with a numeric name", "host", {F(1.5f), S("pw")}, {}, {}, {},
         "error: " + kHost + "parameter 1 must be a string!", ConnectionManager::kIdle, "Old", "old", ""},
        {"host with two strings", "host", {S("Arena"), S("pw")}, {}, {}, {}, "Void", ConnectionManager::kHosting,
         "Arena", "pw", "127.0.0.1"},
        {"host without boxes", "host", {}, {}, {}, {}, "error: " + kHost + kBoxes, ConnectionManager::kIdle, "Old", "old",
         ""},
        {"host without a password box", "host", {}, L({"Den"}), {}, {}, "error: " + kHost + kBoxes,
         ConnectionManager::kIdle, "Old", "old", ""},
        {"host with an empty name box", "host", {}, L({}), {}, L({"pw"}),
         "error: " + kHost + "hostname textbox cannot be empty when calling host", ConnectionManager::kIdle, "Old", "old",
         ""},
        {"host from the boxes", "host", {}, L({"Den", "ignored"}), {}, L({"secret"}), "Void",
         ConnectionManager::kHosting, "Den", "secret", "127.0.0.1"},
        {"host with an empty password box", "host", {}, L({"Den"}), {}, L({}), "Void", ConnectionManager::kHosting,
         "Den", "", "127.0.0.1"},
        {"host name only", "setHostName", {S("Lair"), I(3)}, {}, {}, {}, "Void", ConnectionManager::kIdle, "Lair", "old",
         ""},
        {"host name of nothing", "setHostName", {}, {}, {}, {},
         "error: ConnectionManager::setHostName takes 1 paramter!", ConnectionManager::kIdle, "Old", "old", ""},
        {"host name of a number", "setHostName", {I(3)}, {}, {}, {},
         "error: ConnectionManager::setHostName paramter 1 must be a string!", ConnectionManager::kIdle, "Old", "old", ""},
        {"connect with two strings", "connect", {S("10.0.0.8"), S("pw")}, {}, {}, {}, "Void",
         ConnectionManager::kConnecting, "Old", "pw", "10.0.0.8:5600"},
        {"connect with one", "connect", {S("10.0.0.8")}, {}, {}, {},
         "error: " + kConnect + "Wrong number of arguments (0 or 2)", ConnectionManager::kIdle, "Old", "old", ""},
        {"connect with a numeric password", "connect", {S("10.0.0.8"), I(7)}, {}, {}, {},
         "error: " + kConnect + "parameter 2 must be a string!", ConnectionManager::kIdle, "Old", "old", ""},
        {"connect to a number", "connect", {I(7), S("pw")}, {}, {}, {},
         "error: " + kConnect + "parameter 1 must be a string!", ConnectionManager::kIdle, "Old", "old", ""},
        {"connect without a password box", "connect", {}, {}, L({"10.0.0.3"}), {},
         "error: " + kConnect + "ip text box and password textbox must be set before calling connect",
         ConnectionManager::kIdle, "Old", "old", ""},
        {"connect from the boxes", "connect", {}, {}, L({"10.0.0.3"}), L({"pw2"}), "Void",
         ConnectionManager::kConnecting, "Old", "pw2", "10.0.0.3:5600"},
        {"the ip box comes before the address", "connect", {S("10.0.0.8"), S("")}, {}, L({"10.0.0.4"}), {}, "Void",
         ConnectionManager::kConnecting, "Old", "", "10.0.0.4:5600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connection.reset();
        connection = std::make_unique<ConnectionManager>();
        system.setHostName("Old");
        system.password = "old";
        fake.state.connectHost = dplay8::Address();
        std::optional<Box> hostBox, ipBox, passwordBox;
        if (c.hostBox) connection->_hostNameBox = &hostBox.emplace(*c.hostBox).console;
        if (c.ipBox) connection->_ipBox = &ipBox.emplace(*c.ipBox).console;
        if (c.passwordBox) connection->_passwordBox = &passwordBox.emplace(*c.passwordBox).console;

        EXPECT_EQ(call(c.member, c.arguments), c.result);
        EXPECT_EQ(connection->state(), c.state);
        EXPECT_EQ(system.hostName(), c.hostName);
        EXPECT_EQ(system.password, c.password);
        if (!c.target.empty()) EXPECT_EQ(connectedHost(fake.state).substr(0, c.target.size()), c.target);
        EXPECT_EQ(Server::instance() != nullptr, c.state == ConnectionManager::kHosting);
        connection->_hostNameBox = connection->_ipBox = connection->_passwordBox = nullptr;
    }
}

TEST_F(ScriptMembers, ConnectWithoutArgumentsJoinsTheSelectedServerBeforeTheIpBox)
{
    Box ipBox({"10.0.0.3"});
    Box passwordBox(std::vector<std::string>{});
    connection->_ipBox = &ipBox.console;
    connection->_passwordBox = &passwordBox.console;
    net::netEnumHostResponse host;
    host.hostAddress = "10.0.0.9";
    host.port = "5611";
    host.sessionName = "Arena";
    call("findServers", {I(0)});
    deliverEvent(host);
    s()._serverList->setSelected(0, true);
    EXPECT_EQ(call("connect", {}), "Void");
    EXPECT_EQ(connection->state(), ConnectionManager::kConnecting);
    EXPECT_EQ(connectedHost(fake.state), "10.0.0.9:5611");
    connection->_ipBox = connection->_passwordBox = nullptr;
}

TEST_F(ScriptMembers, WithoutTheMenuBoxesHostAndConnectRefuseFromEitherScript)
{
    // The in-game display's script sees the manager and three of its boxes;
    // only the menu world sets the text boxes.
    const auto fromDisplay = [this](const std::string& member) {
        qrn::Script script;
        script.add_scriptable(connection.get());
        qrn::Archive archive = corvane_test::fixed_archive(
            "hud.qsf", "import ConnectionManager;\nf() { return ConnectionManager." + member + "(); }\n");
        script.load(archive);
        const ValueHandle f = script.context()->lookup("f", true);
        qrn::ValueList none;
        try {
            f->call(none, f);
        } catch (const qrn::ScriptError& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    const std::string host = "ConnectionManager::host - hostname text box and password textbox must be set before calling host";
    const std::string connect =
        "ConnectionManager::connect - ip text box and password textbox must be set before calling connect";
    EXPECT_EQ(call("host", {}), "error: " + host);
    EXPECT_EQ(call("connect", {}), "error: " + connect);
    EXPECT_NE(fromDisplay("host").find(host), std::string::npos);
    EXPECT_NE(fromDisplay("connect").find(connect), std::string::npos);
    EXPECT_EQ(connection->state(), ConnectionManager::kIdle);
}

TEST_F(ScriptMembers, ConnectionStatusFollowsTheStateAndReportsAFailureOnce)
{
    struct Case {
        std::string name;
        std::uint32_t result;  // of the connection attempt
        std::int32_t first, second;
    };
    const Case cases[] = {
        {"wrong password", 0x80158410, 4, 0},     {"bad address", 0x80158370, 5, 0},
        {"session full", 0x80158610, 6, 0},       {"no connection", 0x80158480, 3, 0},
        {"another failure", 0x80004005, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connection->disconnect(false);
        connection->connect("10.0.0.1");
        EXPECT_EQ(call("connectionStatus", {}), "Integer 1");
        net::netConnectionComplete done;
        done.result = c.result;
        deliverEvent(done);
        EXPECT_EQ(call("connectionStatus", {}), "Integer " + std::to_string(c.first));
        EXPECT_EQ(call("connectionStatus", {}), "Integer " + std::to_string(c.second));
    }
    joinSession();
    EXPECT_EQ(call("connectionStatus", {}), "Integer 2");
    EXPECT_EQ(call("connectionStatus", {}), "Integer 2");
    connection->disconnect(false);
    connection->findServers(0);
    EXPECT_EQ(call("connectionStatus", {}), "Integer 0");
    connection->disconnect(false);
    connection->changeList(0);  // ends the search
    call("host", {S("Den"), S("")});
    EXPECT_EQ(call("connectionStatus", {}), "Integer 2");
    EXPECT_EQ(call("connectionStatus", {I(1)}), "error: ConnectionManager::connectionStatus takes 0 parameters");
}

TEST_F(ScriptMembers, MembersWithoutParametersRefuseArgumentsAndAnswerTheSession)
{
    struct Case {
        std::string member;
        std::string idle;     // answered while idle
        std::string hosting;  // answered while hosting
        std::string refusal;  // with an argument
    };
    const Case cases[] = {
        {"multiplayerActive", "Boolean false", "Boolean true", "ConnectionManager::multiplayerActive takes 0 parameters"},
        {"isServer", "Boolean false", "Boolean true", "ConnectionManager::isServer takes 0 parameters"},
        {"enableMultiplayer", "Boolean true", "Boolean true", "ConnectionManager::enableMultiplayer takes 0 parameters"},
        {"stopSearch", "Void", "Void", "ConnectionManager::stopSearch takes 0 parameters"},
        {"requestSpawn", "Void", "Void", "ConnectionManager::requestSpawn takes 0 paramaters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        connection->disconnect(false);
        EXPECT_EQ(call(c.member, {I(1)}), "error: " + c.refusal);
        EXPECT_EQ(call(c.member, {}), c.idle);
        connection->host();
        EXPECT_EQ(call(c.member, {}), c.hosting);
    }
    EXPECT_EQ(call("disconnect", {I(0)}), "error: ConnectionManager::disconnect takes 0 parameters");
    EXPECT_EQ(connection->state(), ConnectionManager::kHosting);
    EXPECT_EQ(call("disconnect", {}), "Void");
    EXPECT_EQ(connection->state(), ConnectionManager::kIdle);
    EXPECT_EQ(Server::instance(), nullptr);

    connection.reset();
    fake.state.createResult = dplay8::E_FAIL;
    connection = std::make_unique<ConnectionManager>();
    EXPECT_EQ(call("enableMultiplayer", {}), "Boolean false");
}

TEST_F(ScriptMembers, StopSearchEndsTheSearchAtOnceAndItsCompletionFindsNothingToEnd)
{
    EXPECT_EQ(call("stopSearch", {}), "Void");
    EXPECT_TRUE(fake.state.cancels.empty());
    call("findServers", {I(0)});
    const std::uint32_t handle = s()._enumHandle;
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(call("stopSearch", {}), "Void");
    ASSERT_EQ(fake.state.cancels.size(), 1u);
    EXPECT_EQ(fake.state.cancels.front().first, handle);
    EXPECT_EQ(connection->state(), ConnectionManager::kIdle);
    EXPECT_EQ(s()._enumHandle, 0u);
    // A new search runs until its own completion.
    call("findServers", {I(0)});
    net::netAsynOpComplete done;
    done.asyncHandle = handle;
    deliverEvent(done);
    EXPECT_EQ(connection->state(), ConnectionManager::kSearching);
    done.asyncHandle = s()._enumHandle;
    deliverEvent(done);
    EXPECT_EQ(connection->state(), ConnectionManager::kIdle);
}

// ---------------------------------------------------------------- server lists and the local player

TEST_F(ScriptMembers, ListMembersTakeListZeroOrOneByTheTruncatedNumber)
{
    struct Case {
        std::string member;
        Args arguments;
        std::string result;
    };
    const Case cases[] = {
        {"findServers", {F(1.9f)}, "Void"},
        {"findServers", {I(2)}, "error: ConnectionManager::findServers called with invalid parameter"},
        {"findServers", {I(-1)}, "error: ConnectionManager::findServers called with invalid parameter"},
        {"findServers", {}, "error: ConnectionManager::findServers takes 1 parameters."},
        {"findServers", {S("0")}, "error: ConnectionManager::findServers - paramater 1 must be a number value."},
        {"changeList", {F(-0.5f)}, "Void"},
        {"changeList", {I(2)}, "error: ConnectionManager::changeList called with invalid parameter"},
        {"changeList", {I(0), I(1)}, "error: ConnectionManager::changeList takes 1 parameters"},
        {"changeList", {B(true)}, "error: ConnectionManager::changeList - paramater 1 must be a number value."},
        {"clearList", {I(1)}, "Void"},
        {"clearList", {I(5)}, "error: ConnectionManager::clearList called with invalid parameter"},
        {"clearList", {}, "error: ConnectionManager::clearList takes 1 parameters"},
        {"clearList", {S("1")}, "error: ConnectionManager::clearList - paramater 1 must be a number value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member + " " + std::to_string(c.arguments.size()));
        connection->disconnect(false);
        connection->changeList(0);
        const std::uint32_t state = connection->state();
        EXPECT_EQ(call(c.member, c.arguments), c.result);
        if (c.result != "Void") EXPECT_EQ(connection->state(), state);
    }
    connection->changeList(0);
    call("findServers", {F(1.9f)});
    EXPECT_EQ(connection->state(), ConnectionManager::kSearching);
    EXPECT_EQ(s()._currentServerList, 1u);
}

TEST_F(ScriptMembers, ClearListDeletesOneListAndExactlyItsLines)
{
    const auto answerFrom = [this](const std::string& address, const std::string& name) {
        net::netEnumHostResponse host;
        host.hostAddress = address;
        host.port = "5600";
        host.sessionName = name;
        deliverEvent(host);
    };
    call("findServers", {I(1)});
    answerFrom("10.0.0.1", "Remembered");
    call("findServers", {I(0)});
    answerFrom("10.0.0.2", "Near");
    answerFrom("10.0.0.3", "Nearer");
    ASSERT_EQ(s()._serverList->lineCount(), 3);
    const std::uint32_t enumHandle = s()._enumHandle;

    EXPECT_EQ(call("clearList", {I(1)}), "Void");
    EXPECT_TRUE(s()._serverRecords[1].empty());
    EXPECT_EQ(s()._serverRecords[0].size(), 2u);
    EXPECT_EQ(lines(*s()._serverList),
              (std::vector<std::vector<std::string>>{{"Near", "0", "NO"}, {"Nearer", "0", "NO"}}));
    // The search goes on into list 0.
    EXPECT_EQ(connection->state(), ConnectionManager::kSearching);
    EXPECT_EQ(s()._enumHandle, enumHandle);
    EXPECT_EQ(s()._currentServerList, 0u);

    EXPECT_EQ(call("clearList", {I(0)}), "Void");
    EXPECT_TRUE(s()._serverRecords[0].empty());
    EXPECT_EQ(s()._serverList->lineCount(), 0);
    EXPECT_EQ(connection->state(), ConnectionManager::kSearching);
}

TEST_F(ScriptMembers, PlayerMembersSendInASessionAndKeepOrDropOutsideOne)
{
    struct Case {
        std::string name;
        bool inSession;
        std::string member;
        Args arguments;
        std::string result;
        std::vector<std::uint32_t> sent;
    };
    const Args car = {S("buggy"), S("cannon"), S("mg"), S("mg"), S("rocket"), S("rocket"), S("mine")};
    const Case cases[] = {
        {"chat", true, "sendTextMessage", {S("hello")}, "Void", {TextMessage::kTypeId}},
        {"chat alone", false, "sendTextMessage", {S("hello")}, "Void", {}},
        {"chat twice", true, "sendTextMessage", strings(2), "error: ConnectionManager::sendTextMessage takes 1 parameters", {}},
        {"chat a number", true, "sendTextMessage", {I(4)},
         "error: ConnectionManager::sendTextMessage - paramater 1 must be a string.", {}},
        {"team", true, "setPlayerTeam", {F(2.7f)}, "Void", {JoinTeamPackage::kTypeId}},
        {"team alone", false, "setPlayerTeam", {I(2)}, "Void", {}},
        {"team by name", true, "setPlayerTeam", {S("red")},
         "error: ConnectionManager::setPlayerTame - Parameter 1 must be a number value!", {}},
        {"no team", true, "setPlayerTeam", {}, "error: ConnectionManager::setPlayerTeam takes 1 parameter", {}},
        {"car", true, "setPlayerCar", car, "Void", {CarConfigPackage::kTypeId}},
        {"car alone", false, "setPlayerCar", car, "Void", {}},
        {"spawn", true, "requestSpawn", {}, "Void", {RespawnMe::kTypeId}},
        {"spawn alone", false, "requestSpawn", {}, "Void", {RespawnMe::kTypeId}},
        {"name", true, "setPlayerName", {S("Ace")}, "Void", {ChangePlayerName::kTypeId}},
        {"name alone", false, "setPlayerName", {S("Ace")}, "Void", {}},
        {"two names", false, "setPlayerName", strings(2), "error: ConnectionManager::setPlayerName takes 1 parameters", {}},
        {"numeric name", true, "setPlayerName", {I(1)},
         "error: ConnectionManager::setPlayerName - paramater 1 must be a string.", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connection->disconnect(false);
        if (c.inSession) joinSession();
        sentTypes();
        EXPECT_EQ(call(c.member, c.arguments), c.result);
        EXPECT_EQ(sentTypes(), c.sent);
    }

    // What the packages carry.
    connection->disconnect(false);
    joinSession();
    call("sendTextMessage", {S("GG")});
    call("setPlayerTeam", {F(-1.5f)});
    call("setPlayerCar", car);
    const auto sent = sentPackages();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(static_cast<const TextMessage&>(*sent[0]).text, "GG");
    EXPECT_EQ(static_cast<const JoinTeamPackage&>(*sent[1]).team, -1);
    const auto& config = static_cast<const CarConfigPackage&>(*sent[2]);
    EXPECT_EQ(config.car, "buggy");
    EXPECT_EQ(config.primaryWeapon, "cannon");
    EXPECT_EQ(std::vector<std::string>(std::begin(config.weapons), std::end(config.weapons)),
              (std::vector<std::string>{"mg", "mg", "rocket", "rocket", "mine"}));
    EXPECT_EQ(s()._playerCar, "buggy");
    EXPECT_EQ(s()._playerTeam, -1);  // the server decides
}

TEST_F(ScriptMembers, SetPlayerCarChecksAllSevenStringsBeforeKeepingTheCar)
{
    s()._playerCar = "tank";
    struct Case {
        Args arguments;
        std::string result;
        std::string car;
    };
    Args fourthNumber = strings(7, "jeep");
    fourthNumber[3] = I(4);
    const Case cases[] = {
        {strings(6, "jeep"), "error: ConnectionManager::setPlayerCar takes 7 parameters", "tank"},
        {strings(8, "jeep"), "error: ConnectionManager::setPlayerCar takes 7 parameters", "tank"},
        {fourthNumber, "error: ConnectionManager::setPlayerCar - all parameters must be Strings", "tank"},
        {strings(7, "jeep"), "Void", "jeep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        EXPECT_EQ(call("setPlayerCar", c.arguments), c.result);
        EXPECT_EQ(s()._playerCar, c.car);
    }
}

TEST_F(ScriptMembers, ThePlayerNameChangesInASessionOnlyWhenTheServerAnswers)
{
    EXPECT_EQ(call("playerName", {}), "String Cornholio");
    call("setPlayerName", {S("Racer")});
    EXPECT_EQ(call("playerName", {I(1), S("ignored")}), "String Racer");

    joinSession();
    YouAre you;
    you.playerHandle = 7;
    deliver(you);
    sentTypes();
    call("setPlayerName", {S("Ace")});
    const auto sent = sentPackages();
    ASSERT_EQ(sent.size(), 1u);
    const auto& asked = static_cast<const ChangePlayerName&>(*sent[0]);
    EXPECT_EQ(asked.playerHandle, 0u);
    EXPECT_EQ(asked.playerName, "Ace");
    EXPECT_EQ(call("playerName", {}), "String Racer");
    ChangePlayerName answer;
    answer.playerHandle = 7;
    answer.playerName = "Ace";
    deliver(answer);
    EXPECT_EQ(call("playerName", {}), "String Ace");
}

TEST_F(ScriptMembers, GettersAnswerTheLocalPlayersFiguresAndIgnoreArguments)
{
    s()._playerScore = 12;
    s()._playerKills = 5;
    s()._playerDeaths = -3;
    s()._playerTeam = 4;
    s()._teamPlay = 1;
    s()._maxTeams = 3;
    const std::pair<const char*, const char*> cases[] = {
        {"playerScore", "Integer 12"}, {"playerKills", "Integer 5"}, {"playerDeaths", "Integer -3"},
        {"playerTeam", "Integer 4"},   {"teamPlay", "Boolean true"}, {"maxTeams", "Integer 3"},
    };
    for (const auto& [member, result] : cases) {
        SCOPED_TRACE(member);
        EXPECT_EQ(call(member, {}), result);
        EXPECT_EQ(call(member, {S("ignored"), I(2)}), result);
    }
}

// ---------------------------------------------------------------- the hosted game and teams

class GameSettings : public ScriptMembers {
protected:
    ::Server::State& server() { return ::fake(*server_); }
    std::unique_ptr<::Server> server_ = std::make_unique<::Server>();
};

TEST_F(GameSettings, SettersHandTheServerTheirValuesAndRefuseWrongCalls)
{
    using Lists = std::vector<std::pair<std::string, std::vector<std::string>>>;
    const std::string longWord(600, 'w');
    struct Case {
        std::string member;
        Args arguments;
        std::string result;
        std::vector<Call> calls;  // the server's, in order
        Lists lists;
    };
    const Case cases[] = {
        {"setMapCycle", {S("dunes  canyon\tmesa")}, "Void", {{"setMapCycle", {"3"}}},
         {{"setMapCycle", {"dunes", "canyon", "mesa"}}}},
        {"setMapCycle", {S("")}, "Void", {{"setMapCycle", {"0"}}}, {{"setMapCycle", {}}}},
        {"setMapCycle", {S("  \t\r\n ")}, "Void", {{"setMapCycle", {"0"}}}, {{"setMapCycle", {}}}},
        {"setMapCycle", {I(1)}, "error: ConnectionManager::setMapCycle, parameter 1 must be a string", {}, {}},
        {"setMapCycle", {}, "error: ConnectionManager::setMapCycle takes 1 parameter", {}, {}},
        {"setAllowedCars", {S(" jeep Jeep jeep ")}, "Void", {{"setAllowedCars", {"3"}}},
         {{"setAllowedCars", {"jeep", "Jeep", "jeep"}}}},
        {"setAllowedCars", {B(true)}, "error: ConnectionManager::setAllowedCars, parameter 1 must be a string", {}, {}},
        {"setAllowedCars", strings(2), "error: ConnectionManager::setAllowedCars takes 1 parameter", {}, {}},
        {"setAllowedWeapons", {S("mg\v" + longWord + "\f")}, "Void", {{"setAllowedWeapons", {"2"}}},
         {{"setAllowedWeapons", {"mg", longWord}}}},
        {"setAllowedWeapons", {I(0)}, "error: ConnectionManager::setAllowedWeapons, parameter 1 must be a string", {}, {}},
        {"setAllowedWeapons", {}, "error: ConnectionManager::setAllowedWeapons takes 1 parameter", {}, {}},
        {"setTimeLimit", {F(2.5f)}, "Void", {{"setTimeLimit", {"150"}}}, {}},
        {"setTimeLimit", {I(0)}, "Void", {{"setTimeLimit", {"0"}}}, {}},
        {"setTimeLimit", {S("5")}, "error: ConnectionManager::setTimeLimit, parameter 1 must be a Number value", {}, {}},
        {"setTimeLimit", {}, "error: ConnectionManager::setTimeLimit takes 1 parameter", {}, {}},
        {"setFragLimit", {F(9.9f)}, "Void", {{"setFragLimit", {"9"}}}, {}},
        {"setFragLimit", {S("9")}, "error: ConnectionManager::setFragLimit, parameter 1 must be a Number value", {}, {}},
        {"setFragLimit", strings(2), "error: ConnectionManager::setFragLimit takes 1 parameter", {}, {}},
        {"setRadarSettings", {B(true), I(5)}, "Void", {{"setRadar", {"true", "5"}}}, {}},
        {"setRadarSettings", {B(false), F(-2.5f)}, "Void", {{"setRadar", {"false", "-2.5"}}}, {}},
        {"setRadarSettings", {I(1), I(5)}, "error: ConnectionManager::setRadarSettings, parameter 1 must be a boolean", {}, {}},
        {"setRadarSettings", {B(true), S("far")},
         "error: ConnectionManager::setRadarSettings, parameter 2 must be a Number value", {}, {}},
        {"setRadarSettings", {B(true)}, "error: ConnectionManager::setRadarSettings takes 2 parameters.", {}, {}},
        {"currMap", {}, "String canyon", {}, {}},
        {"currMap", {I(1)}, "error: ConnectionManager::currMap takes 0 paramaters.", {}, {}},
        {"nextMap", {}, "Void", {{"selectNextMap", {}}}, {}},
        {"nextMap", {S("x")}, "error: ConnectionManager::nextMap takes 0 paramaters.", {}, {}},
        {"prevMap", {}, "Void", {{"selectPreviousMap", {}}}, {}},
        {"prevMap", {I(0)}, "error: ConnectionManager::prevMap takes 0 paramaters.", {}, {}},
        {"loadMap", {}, "Void", {{"endMap", {"2"}}}, {}},
        {"loadMap", {I(2)}, "error: ConnectionManager::loadMap takes 0 paramaters.", {}, {}},
        {"setMapToLoad", {S("dunes")}, "error: ConnectionManager::setMapToLoad - This function is obsolete.", {}, {}},
        {"setMapToLoad", {}, "error: ConnectionManager::setMapToLoad - This function is obsolete.", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member + " " + c.result);
        server().log.clear();
        server().lists.clear();
        server().next_map_name = "canyon";
        EXPECT_EQ(call(c.member, c.arguments), c.result);
        EXPECT_EQ(server().log.calls(), c.calls);
        EXPECT_EQ(server().lists, c.lists);
    }
}

TEST_F(GameSettings, WithoutAServerTheSettersCheckTheirArgumentsAndKeepNothing)
{
    server_.reset();
    ASSERT_EQ(Server::instance(), nullptr);
    const std::pair<std::string, Args> accepted[] = {
        {"setMapCycle", {S("dunes")}}, {"setAllowedCars", {S("jeep")}}, {"setAllowedWeapons", {S("mg")}},
        {"setTimeLimit", {I(5)}},      {"setFragLimit", {I(5)}},        {"setRadarSettings", {B(false), I(1)}},
        {"nextMap", {}},               {"prevMap", {}},                 {"loadMap", {}},
    };
    for (const auto& [member, arguments] : accepted) EXPECT_EQ(call(member, arguments), "Void") << member;
    EXPECT_EQ(call("currMap", {}), "String ");
    EXPECT_EQ(call("setAllowedCars", {I(3)}), "error: ConnectionManager::setAllowedCars, parameter 1 must be a string");
    EXPECT_EQ(call("isServer", {}), "Boolean false");
}

TEST_F(GameSettings, TheMaximumPlayerCountIsClampedPlusTheHostWhateverTheState)
{
    const std::pair<ValueHandle, std::uint32_t> cases[] = {
        {I(0), 2}, {I(-40), 2}, {I(1), 2}, {F(7.8f), 8}, {I(20), 21}, {I(50), 21}, {I(2147483647), 21},
    };
    for (const bool withServer : {true, false}) {
        if (!withServer) server_.reset();
        for (const auto& [count, stored] : cases) {
            SCOPED_TRACE(describe(count));
            system.maxPlayers = 0;
            EXPECT_EQ(call("setMaxPlayers", {count}), "Void");
            EXPECT_EQ(system.maxPlayers, stored);
        }
    }
    system.maxPlayers = 9;
    EXPECT_EQ(call("setMaxPlayers", {S("4")}), "error: ConnectionManager::setMaxPlayers, parameter 1 must be a Number value");
    EXPECT_EQ(call("setMaxPlayers", {}), "error: ConnectionManager::setMaxPlayers takes 1 parameter");
    EXPECT_EQ(system.maxPlayers, 9u);
}

TEST_F(GameSettings, TeamNamesAndColours)
{
    s()._teamNames = {"Red", "Blue", "Green", "", "", "Last"};
    struct Case {
        std::string member;
        Args arguments;
        std::string result;
    };
    const Case cases[] = {
        {"teamName", {I(-1)}, "String Spectators"},
        {"teamName", {F(1.9f)}, "String Blue"},
        {"teamName", {I(5)}, "String Last"},
        {"teamName", {I(6)}, "String UNKNOWN"},
        {"teamName", {I(7)}, "String UNKNOWN"},
        {"teamName", {I(-2)}, "String UNKNOWN"},
        {"teamName", {S("0")}, "error: ConnectionManager::teamName - Parameter 1 must be a number value!"},
        {"teamName", {}, "error: ConnectionManager::teamName - Takes 1 parameter!"},
        {"setTeamColor", {I(6), I(255), I(0), I(0)},
         "error: ConnectionManager::setTeamColor - First parameter must be between -1 and 6!"},
        {"setTeamColor", {I(-2), I(255), I(0), I(0)},
         "error: ConnectionManager::setTeamColor - First parameter must be between -1 and 6!"},
        {"setTeamColor", {I(1), I(255), I(0)}, "error: ConnectionManager::setTeamColor - Takes 4 parameters!"},
        {"setTeamColor", {S("1"), I(0), I(0), I(0)}, "error: ConnectionManager::setTeamColor - Parameter 1 must be a number value!"},
        {"setTeamColor", {I(1), I(0), I(0), B(true)}, "error: ConnectionManager::setTeamColor - Parameter 4 must be a number value!"},
        {"setTeamColor", {I(9), S("r"), I(0), I(0)}, "error: ConnectionManager::setTeamColor - Parameter 2 must be a number value!"},
        {"setTeamColor", {I(-1), I(255), I(0), I(0)}, "Void"},
        {"teamColor", {I(-1)}, "Vector 1.000 0.000 0.000"},
        {"setTeamColor", {F(2.5f), I(255), F(128.9f), I(0)}, "Void"},
        {"teamColor", {I(2)}, "Vector 1.000 0.502 0.000"},
        {"setTeamColor", {I(5), I(510), I(-255), I(51)}, "Void"},
        {"teamColor", {I(5)}, "Vector 2.000 -1.000 0.200"},
        {"teamColor", {I(6)}, "error: ConnectionManager::teamColor - First parameter must be between -1 and 6!"},
        {"teamColor", {S("2")}, "error: ConnectionManager::teamColor - Parameter 1 must be a number value!"},
        {"teamColor", {I(1), I(2)}, "error: ConnectionManager::teamColor - Takes 1 parameter!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member + " " + c.result);
        EXPECT_EQ(call(c.member, c.arguments), c.result);
    }
    // The colours go to the rest of the game, with alpha 1 and the colours of
    // teams refused above unchanged.
    const std::pair<std::int32_t, std::vector<float>> colors[] = {
        {-1, {1.0f, 0.0f, 0.0f, 1.0f}},
        {2, {255 * (1.0f / 255.0f), 128 * (1.0f / 255.0f), 0.0f, 1.0f}},
        {1, {0.0f, 1.0f, 0.0f, 1.0f}},
    };
    for (const auto& [team, rgba] : colors) {
        const ConnectionManager::Color got = connection->getTeamColor(team);
        EXPECT_EQ((std::vector<float>{got.r, got.g, got.b, got.a}), rgba) << team;
    }
}

// ---------------------------------------------------------------- the password

TEST_F(ScriptMembers, ThePasswordShowsUpInNoLogDebugLineErrorOrAnswer)
{
    const std::string password = "Sesame-771";
    corvane_test::TempFolder folder;
    const std::string logPath = (folder.path() / "net.log").string();
    system.setLog(std::make_unique<net::netLog>(logPath));
    std::string debug;
    win32::testing::set_debug_output_sink([&](std::string_view text) { debug += text; });

    Box hostBox({"Den"});
    Box ipBox({"10.0.0.3"});
    Box passwordBox({password});
    connection->_hostNameBox = &hostBox.console;
    connection->_passwordBox = &passwordBox.console;
    std::vector<std::string> answers;
    const auto everything = [&] {
        // Wrong calls with the password among the arguments.
        for (const char* member : {"host", "connect", "findServers", "setPlayerCar", "teamName", "setTeamColor",
                                   "setRadarSettings"}) {
            answers.push_back(call(member, {S(password)}));
            answers.push_back(call(member, {I(1), S(password)}));
            answers.push_back(call(member, {S(password), I(1), S(password)}));
        }
        for (const char* getter : {"playerName", "connectionStatus", "currMap", "name"})
            answers.push_back(call(getter, {}));
    };
    EXPECT_EQ(call("host", {}), "Void");
    EXPECT_EQ(system.password, password);
    deliverEvent(net::netConnectionComplete{});
    everything();
    call("disconnect", {});

    connection->_ipBox = &ipBox.console;
    EXPECT_EQ(call("connect", {}), "Void");
    EXPECT_EQ(call("connect", {S("10.0.0.4"), S(password)}), "Void");
    net::netConnectionComplete refused;
    refused.result = 0x80158410;
    deliverEvent(refused);
    everything();
    EXPECT_EQ(call("connectionStatus", {}), "Integer 0");

    system.setLog(nullptr);
    win32::testing::set_debug_output_sink({});
    connection->_hostNameBox = connection->_ipBox = connection->_passwordBox = nullptr;

    std::ifstream file(logPath, std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(errors.empty());
    for (const std::string& text : errors) EXPECT_EQ(text.find(password), std::string::npos) << text;
    for (const std::string& text : answers) EXPECT_EQ(text.find(password), std::string::npos) << text;
    EXPECT_EQ(log.find(password), std::string::npos);
    EXPECT_EQ(debug.find(password), std::string::npos);
    // The box keeps what was typed; only its drawing is masked by the menu.
    EXPECT_EQ(passwordBox.console.line(0).text, password);
}

}  // namespace
