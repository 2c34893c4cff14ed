// The script object "ConnectionManager": hosting and joining, the server
// search, chat, the local player, the hosted game's settings and the teams.
// Every member checks its argument count, then the kinds in parameter order,
// then the ranges, and refuses a wrong call with qrn::ScriptError before it
// changes anything. The session password goes from the arguments or the
// password box into the net system and nowhere else: no member answers it,
// logs it or puts it into an error text.
#include <cstddef>
#include <string>
#include <vector>

#include "Source/Multiplayer/ConnectionManagerState.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Multiplayer/Server.h"
#include "Source/Shell/text_console.h"
#include "Source/net/netSystem.h"
#include "engine/core/exceptions.h"
#include "engine/script/constant_values.h"
#include "engine/script/script_arguments.h"
#include "engine/script/script_math.h"
#include "engine/text/text.h"
#include "platform/dplay8/dplay8.h"

namespace {

using qrn::ValueHandle;
using qrn::ValueList;

// The float nearest 1/255: a colour value of 0 to 255 becomes 0.0 to 1.0.
constexpr float kColorScale = 1.0f / 255.0f;

[[noreturn]] void refuse(const char* text) { throw qrn::ScriptError(text); }

void expectCount(const ValueList& arguments, std::size_t count, const char* text)
{
    if (arguments.size() != count) refuse(text);
}

const std::string& stringAt(const ValueList& arguments, std::size_t index, const char* text)
{
    const qrn::String* value = qrn::string_argument(arguments, index);
    if (value == nullptr) refuse(text);
    return value->text();
}

const qrn::NumberValue& numberAt(const ValueList& arguments, std::size_t index, const char* text)
{
    const qrn::NumberValue* value = qrn::number_argument(arguments, index);
    if (value == nullptr) refuse(text);
    return *value;
}

// Server list 0 or 1 from a member's one argument.
std::uint32_t listArgument(const ValueList& arguments, const char* count, const char* kind, const char* range)
{
    expectCount(arguments, 1, count);
    const std::int32_t list = numberAt(arguments, 0, kind).integer_value();
    if (list != 0 && list != 1) refuse(range);
    return static_cast<std::uint32_t>(list);
}

// A team of -1 to 5 as the index of its colour.
std::size_t colorIndex(std::int32_t team, const char* range)
{
    if (team < -1 || team > 5) refuse(range);
    return static_cast<std::size_t>(team + 1);
}

// Line 0 of a text box as typed, or the empty text when it has no line.
std::string firstLine(const TextConsole& box) { return box.line_count() > 0 ? box.typed_text(0) : std::string(); }

// Maximal runs of characters other than space, tab, line feed, vertical tab,
// form feed and carriage return, whole and in order.
std::vector<std::string> splitWords(const std::string& text)
{
    constexpr const char* kBlanks = " \t\n\v\f\r";
    std::vector<std::string> words;
    std::size_t start = text.find_first_not_of(kBlanks);
    while (start != std::string::npos) {
        const std::size_t end = text.find_first_of(kBlanks, start);
        words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? end : text.find_first_not_of(kBlanks, end);
    }
    return words;
}

// The word list of a setter's one string argument.
std::vector<std::string> wordsArgument(const ValueList& arguments, const char* count, const char* kind)
{
    expectCount(arguments, 1, count);
    return splitWords(stringAt(arguments, 0, kind));
}

void setHostName(const std::string& name)
{
    if (net::netSystem* system = net::netSystem::instance()) system->setHostName(name);
}

void setPassword(const std::string& password)
{
    if (net::netSystem* system = net::netSystem::instance()) system->password = password;
}

ValueHandle nothing() { return qrn::Void::instance(); }

}  // namespace

void ConnectionManager::bind(const qrn::ScopeHandle& scope, qrn::MemberList& members)
{
    Scriptable::bind(scope, members);
    State* s = state_.get();
    members.method("host", s, &State::scriptHost);
    members.method("setHostName", s, &State::scriptSetHostName);
    members.method("connect", s, &State::scriptConnect);
    members.method("connectionStatus", s, &State::scriptConnectionStatus);
    members.method("multiplayerActive", s, &State::scriptMultiplayerActive);
    members.method("isServer", s, &State::scriptIsServer);
    members.method("disconnect", s, &State::scriptDisconnect);
    members.method("findServers", s, &State::scriptFindServers);
    members.method("stopSearch", s, &State::scriptStopSearch);
    members.method("enableMultiplayer", s, &State::scriptEnableMultiplayer);
    members.method("changeList", s, &State::scriptChangeList);
    members.method("clearList", s, &State::scriptClearList);
    members.method("sendTextMessage", s, &State::scriptSendTextMessage);
    members.method("setPlayerName", s, &State::scriptSetPlayerName);
    members.method("playerName", s, &State::scriptPlayerName);
    members.method("playerScore", s, &State::scriptPlayerScore);
    members.method("playerKills", s, &State::scriptPlayerKills);
    members.method("playerDeaths", s, &State::scriptPlayerDeaths);
    members.method("setPlayerCar", s, &State::scriptSetPlayerCar);
    members.method("setPlayerTeam", s, &State::scriptSetPlayerTeam);
    members.method("playerTeam", s, &State::scriptPlayerTeam);
    members.method("setMapToLoad", s, &State::scriptSetMapToLoad);
    members.method("setAllowedWeapons", s, &State::scriptSetAllowedWeapons);
    members.method("setAllowedCars", s, &State::scriptSetAllowedCars);
    members.method("setMapCycle", s, &State::scriptSetMapCycle);
    members.method("setRadarSettings", s, &State::scriptSetRadarSettings);
    members.method("setTimeLimit", s, &State::scriptSetTimeLimit);
    members.method("setFragLimit", s, &State::scriptSetFragLimit);
    members.method("setMaxPlayers", s, &State::scriptSetMaxPlayers);
    members.method("requestSpawn", s, &State::scriptRequestSpawn);
    members.method("currMap", s, &State::scriptCurrMap);
    members.method("nextMap", s, &State::scriptNextMap);
    members.method("prevMap", s, &State::scriptPrevMap);
    members.method("loadMap", s, &State::scriptLoadMap);
    members.method("teamPlay", s, &State::scriptTeamPlay);
    members.method("maxTeams", s, &State::scriptMaxTeams);
    members.method("teamName", s, &State::scriptTeamName);
    members.method("setTeamColor", s, &State::scriptSetTeamColor);
    members.method("teamColor", s, &State::scriptTeamColor);
}

void ConnectionManager::State::sendToServer(net::netPackage& package) { _client->send(package, &_sendHandle, 0); }

// ---------------------------------------------------------------- sessions

ValueHandle ConnectionManager::State::scriptHost(ValueList& arguments)
{
    std::string name;
    std::string password;
    if (arguments.empty()) {
        if (self._hostNameBox == nullptr || self._passwordBox == nullptr)
            refuse("ConnectionManager::host - hostname text box and password textbox must be set before calling host");
        if (self._hostNameBox->line_count() == 0)
            refuse("ConnectionManager::host - hostname textbox cannot be empty when calling host");
        name = firstLine(*self._hostNameBox);
        password = firstLine(*self._passwordBox);
    } else if (arguments.size() == 2) {
        name = stringAt(arguments, 0, "ConnectionManager::host - parameter 1 must be a string!");
        password = stringAt(arguments, 1, "ConnectionManager::host - parameter 2 must be a string!");
    } else {
        refuse("ConnectionManager::host - Wrong number of arguments (0 or 2)");
    }
    setHostName(name);
    setPassword(password);
    self.host();
    return nothing();
}

ValueHandle ConnectionManager::State::scriptSetHostName(ValueList& arguments)
{
    // Arguments after the first are ignored.
    if (arguments.empty()) refuse("ConnectionManager::setHostName takes 1 paramter!");
    setHostName(stringAt(arguments, 0, "ConnectionManager::setHostName paramter 1 must be a string!"));
    return nothing();
}

ValueHandle ConnectionManager::State::scriptConnect(ValueList& arguments)
{
    std::string address;
    std::string password;
    if (arguments.empty()) {
        // The target comes from the selected server line or the ip box.
        if (self._ipBox == nullptr || self._passwordBox == nullptr)
            refuse("ConnectionManager::connect - ip text box and password textbox must be set before calling connect");
        password = firstLine(*self._passwordBox);
    } else if (arguments.size() == 2) {
        address = stringAt(arguments, 0, "ConnectionManager::connect - parameter 1 must be a string!");
        password = stringAt(arguments, 1, "ConnectionManager::connect - parameter 2 must be a string!");
    } else {
        refuse("ConnectionManager::connect - Wrong number of arguments (0 or 2)");
    }
    setPassword(password);
    self.connect(address);
    return nothing();
}

ValueHandle ConnectionManager::State::scriptConnectionStatus(ValueList& arguments)
{
    expectCount(arguments, 0, "ConnectionManager::connectionStatus takes 0 parameters");
    std::int32_t status = 0;
    switch (_state) {
    case kConnecting:
        status = 1;
        break;
    case kConnected:
    case kHosting:
        status = 2;
        break;
    case kIdle:
        // A failure is reported once.
        switch (static_cast<dplay8::HRESULT>(_lastConnectResult)) {
        case dplay8::DPN_OK:
            status = 0;
            break;
        case dplay8::DPNERR_INVALIDPASSWORD:
            status = 4;
            break;
        case dplay8::DPNERR_INVALIDHOSTADDRESS:
            status = 5;
            break;
        case dplay8::DPNERR_SESSIONFULL:
            status = 6;
            break;
        default:
            status = 3;
            break;
        }
        _lastConnectResult = 0;
        break;
    default:
        break;
    }
    return qrn::Integer::create(status);
}

ValueHandle ConnectionManager::State::scriptMultiplayerActive(ValueList& arguments)
{
    expectCount(arguments, 0, "ConnectionManager::multiplayerActive takes 0 parameters");
    return qrn::Boolean::instance(self.multiplayerActive());
}

ValueHandle ConnectionManager::State::scriptIsServer(ValueList& arguments)
{
    expectCount(arguments, 0, "ConnectionManager::isServer takes 0 parameters");
    return qrn::Boolean::instance(Server::instance() != nullptr);
}

ValueHandle ConnectionManager::State::scriptDisconnect(ValueList& arguments)
{
    expectCount(arguments, 0, "ConnectionManager::disconnect takes 0 parameters");
    self.disconnect(false);
    return nothing();
}

// ---------------------------------------------------------------- server lists

ValueHandle ConnectionManager::State::scriptFindServers(ValueList& arguments)
{
    self.findServers(listArgument(arguments, "ConnectionManager::findServers takes 1 parameters.",
                                  "ConnectionManager::findServers - paramater 1 must be a number value.",
                                  "ConnectionManager::findServers called with invalid parameter"));
    return nothing();
}

ValueHandle ConnectionManager::State::scriptStopSearch(ValueList& arguments)
{
    expectCount(arguments, 0, "ConnectionManager::stopSearch takes 0 parameters");
    // The search ends at once, so that answers already on their way add
    // nothing to a list the player has left; the cancelled enumeration's
    // completion then finds no search to end.
    if (_state == kSearching) cancelSearch();
    return nothing();
}

ValueHandle ConnectionManager::State::scriptEnableMultiplayer(ValueList& arguments)
{
    expectCount(arguments, 0, "ConnectionManager::enableMultiplayer takes 0 parameters");
    return qrn::Boolean::instance(_networkAvailable != 0);
}

ValueHandle ConnectionManager::State::scriptChangeList(ValueList& arguments)
{
    self.changeList(listArgument(arguments, "ConnectionManager::changeList takes 1 parameters",
                                 "ConnectionManager::changeList - paramater 1 must be a number value.",
                                 "ConnectionManager::changeList called with invalid parameter"));
    return nothing();
}

ValueHandle ConnectionManager::State::scriptClearList(ValueList& arguments)
{
    clearServerRecords(listArgument(arguments, "ConnectionManager::clearList takes 1 parameters",
                                    "ConnectionManager::clearList - paramater 1 must be a number value.",
                                    "ConnectionManager::clearList called with invalid parameter"));
    return nothing();
}

// ---------------------------------------------------------------- chat and the local player

ValueHandle ConnectionManager::State::scriptSendTextMessage(ValueList& arguments)
{
    expectCount(arguments, 1, "ConnectionManager::sendTextMessage takes 1 parameters");
    const std::string& text = stringAt(arguments, 0, "ConnectionManager::sendTextMessage - paramater 1 must be a string.");
    if (self.multiplayerActive()) {
        TextMessage message;
        message.text = text;
        sendToServer(message);
    }
    return nothing();
}

ValueHandle ConnectionManager::State::scriptSetPlayerName(ValueList& arguments)
{
    expectCount(arguments, 1, "ConnectionManager::setPlayerName takes 1 parameters");
    const std::string& name = stringAt(arguments, 0, "ConnectionManager::setPlayerName - paramater 1 must be a string.");
    if (self.multiplayerActive()) {
        // The server's answer renames the local player.
        ChangePlayerName renamed;
        renamed.playerHandle = 0;
        renamed.playerName = name;
        sendToServer(renamed);
    } else {
        _playerName = name;
    }
    return nothing();
}

ValueHandle ConnectionManager::State::scriptPlayerName(ValueList&) { return qrn::String::create(_playerName); }
ValueHandle ConnectionManager::State::scriptPlayerScore(ValueList&) { return qrn::Integer::create(_playerScore); }
ValueHandle ConnectionManager::State::scriptPlayerKills(ValueList&) { return qrn::Integer::create(_playerKills); }
ValueHandle ConnectionManager::State::scriptPlayerDeaths(ValueList&) { return qrn::Integer::create(_playerDeaths); }

ValueHandle ConnectionManager::State::scriptSetPlayerCar(ValueList& arguments)
{
    constexpr const char* kKind = "ConnectionManager::setPlayerCar - all parameters must be Strings";
    expectCount(arguments, 7, "ConnectionManager::setPlayerCar takes 7 parameters");
    for (std::size_t i = 0; i < arguments.size(); ++i) stringAt(arguments, i, kKind);
    _playerCar = stringAt(arguments, 0, kKind);
    if (self.multiplayerActive()) {
        CarConfigPackage config;
        config.car = _playerCar;
        config.primaryWeapon = stringAt(arguments, 1, kKind);
        for (std::size_t mount = 0; mount < 5; ++mount) config.weapons[mount] = stringAt(arguments, mount + 2, kKind);
        sendToServer(config);
    }
    return nothing();
}

ValueHandle ConnectionManager::State::scriptSetPlayerTeam(ValueList& arguments)
{
    expectCount(arguments, 1, "ConnectionManager::setPlayerTeam takes 1 parameter");
    const std::int32_t team =
        numberAt(arguments, 0, "ConnectionManager::setPlayerTame - Parameter 1 must be a number value!").integer_value();
    // The server decides; the team arrives with the scores.
    if (self.multiplayerActive()) {
        JoinTeamPackage join;
        join.team = team;
        sendToServer(join);
    }
    return nothing();
}

ValueHandle ConnectionManager::State::scriptPlayerTeam(ValueList&) { return qrn::Integer::create(_playerTeam); }

ValueHandle ConnectionManager::State::scriptRequestSpawn(ValueList& arguments)
{
    expectCount(arguments, 0, "ConnectionManager::requestSpawn takes 0 paramaters.");
    if (_client) {
        RespawnMe spawn;
        sendToServer(spawn);
    }
    return nothing();
}

// ---------------------------------------------------------------- the hosted game

ValueHandle ConnectionManager::State::scriptSetMapToLoad(ValueList&)
{
    refuse("ConnectionManager::setMapToLoad - This function is obsolete.");
}

ValueHandle ConnectionManager::State::scriptSetAllowedWeapons(ValueList& arguments)
{
    const std::vector<std::string> words =
        wordsArgument(arguments, "ConnectionManager::setAllowedWeapons takes 1 parameter",
                      "ConnectionManager::setAllowedWeapons, parameter 1 must be a string");
    if (Server* server = Server::instance()) server->setAllowedWeapons(words);
    return nothing();
}

ValueHandle ConnectionManager::State::scriptSetAllowedCars(ValueList& arguments)
{
    const std::vector<std::string> words = wordsArgument(arguments, "ConnectionManager::setAllowedCars takes 1 parameter",
                                                         "ConnectionManager::setAllowedCars, parameter 1 must be a string");
    if (Server* server = Server::instance()) server->setAllowedCars(words);
    return nothing();
}

ValueHandle ConnectionManager::State::scriptSetMapCycle(ValueList& arguments)
{
    const std::vector<std::string> words = wordsArgument(arguments, "ConnectionManager::setMapCycle takes 1 parameter",
                                                         "ConnectionManager::setMapCycle, parameter 1 must be a string");
    if (Server* server = Server::instance()) server->setMapCycle(words);
    return nothing();
}

ValueHandle ConnectionManager::State::scriptSetRadarSettings(ValueList& arguments)
{
    expectCount(arguments, 2, "ConnectionManager::setRadarSettings takes 2 parameters.");
    if (!arguments[0]->is_a(qrn::Boolean::type_id))
        refuse("ConnectionManager::setRadarSettings, parameter 1 must be a boolean");
    const float range =
        numberAt(arguments, 1, "ConnectionManager::setRadarSettings, parameter 2 must be a Number value").float_value();
    if (Server* server = Server::instance()) server->setRadar(arguments[0]->truth(), range);
    return nothing();
}

ValueHandle ConnectionManager::State::scriptSetTimeLimit(ValueList& arguments)
{
    expectCount(arguments, 1, "ConnectionManager::setTimeLimit takes 1 parameter");
    const float minutes =
        numberAt(arguments, 0, "ConnectionManager::setTimeLimit, parameter 1 must be a Number value").float_value();
    if (Server* server = Server::instance()) server->setTimeLimit(minutes * 60.0f);
    return nothing();
}

ValueHandle ConnectionManager::State::scriptSetFragLimit(ValueList& arguments)
{
    expectCount(arguments, 1, "ConnectionManager::setFragLimit takes 1 parameter");
    const std::int32_t kills =
        numberAt(arguments, 0, "ConnectionManager::setFragLimit, parameter 1 must be a Number value").integer_value();
    if (Server* server = Server::instance()) server->setFragLimit(kills);
    return nothing();
}

ValueHandle ConnectionManager::State::scriptSetMaxPlayers(ValueList& arguments)
{
    expectCount(arguments, 1, "ConnectionManager::setMaxPlayers takes 1 parameter");
    const std::int32_t count =
        numberAt(arguments, 0, "ConnectionManager::setMaxPlayers, parameter 1 must be a Number value").integer_value();
    // One more than the players asked for: the hosting program's own client.
    const std::int32_t limited = count < 1 ? 1 : count > 20 ? 20 : count;
    if (net::netSystem* system = net::netSystem::instance()) system->maxPlayers = static_cast<std::uint32_t>(limited + 1);
    return nothing();
}

ValueHandle ConnectionManager::State::scriptCurrMap(ValueList& arguments)
{
    expectCount(arguments, 0, "ConnectionManager::currMap takes 0 paramaters.");
    const Server* server = Server::instance();
    return qrn::String::create(server != nullptr ? server->nextMapName() : std::string());
}

ValueHandle ConnectionManager::State::scriptNextMap(ValueList& arguments)
{
    expectCount(arguments, 0, "ConnectionManager::nextMap takes 0 paramaters.");
    if (Server* server = Server::instance()) server->selectNextMap();
    return nothing();
}

ValueHandle ConnectionManager::State::scriptPrevMap(ValueList& arguments)
{
    expectCount(arguments, 0, "ConnectionManager::prevMap takes 0 paramaters.");
    if (Server* server = Server::instance()) server->selectPreviousMap();
    return nothing();
}

ValueHandle ConnectionManager::State::scriptLoadMap(ValueList& arguments)
{
    // Reason 2: the map was ended by the script.
    expectCount(arguments, 0, "ConnectionManager::loadMap takes 0 paramaters.");
    if (Server* server = Server::instance()) server->endMap(2);
    return nothing();
}

// ---------------------------------------------------------------- teams

ValueHandle ConnectionManager::State::scriptTeamPlay(ValueList&) { return qrn::Boolean::instance(_teamPlay != 0); }
ValueHandle ConnectionManager::State::scriptMaxTeams(ValueList&) { return qrn::Integer::create(_maxTeams); }

ValueHandle ConnectionManager::State::scriptTeamName(ValueList& arguments)
{
    expectCount(arguments, 1, "ConnectionManager::teamName - Takes 1 parameter!");
    const std::int32_t team =
        numberAt(arguments, 0, "ConnectionManager::teamName - Parameter 1 must be a number value!").integer_value();
    if (team == -1) return qrn::String::create("Spectators");
    if (team >= 0 && team <= 5) return qrn::String::create(_teamNames[static_cast<std::size_t>(team)]);
    return qrn::String::create("UNKNOWN");
}

ValueHandle ConnectionManager::State::scriptSetTeamColor(ValueList& arguments)
{
    static constexpr const char* kKinds[4] = {"ConnectionManager::setTeamColor - Parameter 1 must be a number value!",
                                              "ConnectionManager::setTeamColor - Parameter 2 must be a number value!",
                                              "ConnectionManager::setTeamColor - Parameter 3 must be a number value!",
                                              "ConnectionManager::setTeamColor - Parameter 4 must be a number value!"};
    expectCount(arguments, 4, "ConnectionManager::setTeamColor - Takes 4 parameters!");
    std::int32_t values[4];
    for (std::size_t i = 0; i < 4; ++i) values[i] = numberAt(arguments, i, kKinds[i]).integer_value();
    const std::size_t index =
        colorIndex(values[0], "ConnectionManager::setTeamColor - First parameter must be between -1 and 6!");
    _teamColors[index] = Color{static_cast<float>(values[1]) * kColorScale, static_cast<float>(values[2]) * kColorScale,
                               static_cast<float>(values[3]) * kColorScale, 1.0f};
    return nothing();
}

ValueHandle ConnectionManager::State::scriptTeamColor(ValueList& arguments)
{
    expectCount(arguments, 1, "ConnectionManager::teamColor - Takes 1 parameter!");
    const std::int32_t team =
        numberAt(arguments, 0, "ConnectionManager::teamColor - Parameter 1 must be a number value!").integer_value();
    const Color& color =
        _teamColors[colorIndex(team, "ConnectionManager::teamColor - First parameter must be between -1 and 6!")];
    return qrn::ScriptMath::VectorValue::create(qrn::Vector3(color.r, color.g, color.b));
}
