// The server as the multiplayer script's object "Server": its players, the
// game mode and teams, the map's changeables and the damage-type names.
// Every member tests its state first where it has one, then the argument
// count, the argument kinds in order and the ranges; a refusal is a
// qrn::ScriptError with the member's text and changes nothing.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/Multiplayer/ServerState.h"
#include "engine/core/exceptions.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"
#include "platform/win32/crt.h"

namespace {

[[noreturn]] void fail(const std::string& text) { throw qrn::ScriptError(text); }

// The argument's value (a variable gives what it holds).
qrn::ValueHandle at(const qrn::ValueList& arguments, std::size_t index)
{
    const qrn::ValueHandle& argument = arguments[index];
    return argument->value(argument);
}

// "Integer": the integer kind itself; a float is refused.
bool integerKind(const qrn::ValueHandle& value) { return value->is_a(qrn::Integer::type_id); }
// "Number": an integer or a float, used through its integer conversion.
bool numberKind(const qrn::ValueHandle& value) { return value->is_a(qrn::NumberValue::type_id); }
bool stringKind(const qrn::ValueHandle& value) { return value->is_a(qrn::String::type_id); }

std::int32_t integerOf(const qrn::ValueHandle& value) { return static_cast<qrn::NumberValue&>(*value).integer_value(); }
const std::string& textOf(const qrn::ValueHandle& value) { return static_cast<qrn::String&>(*value).text(); }

qrn::ValueHandle voidValue() { return qrn::Void::instance(); }
qrn::ValueHandle boolean(bool value) { return qrn::Boolean::instance(value); }
qrn::ValueHandle integer(std::int32_t value) { return qrn::Integer::create(value); }

// Cars closer to a spawn point than this on the ground plane block it.
constexpr float kSpawnClearance = 1000.0f;

// The drawn point, unless a car stands within kSpawnClearance of it while
// another point of the list is clear: then the first clear point in list order.
Server::SpawnPoint unstacked(const std::vector<Server::SpawnPoint>& points, const Server::SpawnPoint& drawn,
                             const std::vector<Server::SpawnPoint>& cars)
{
    const auto clear = [&cars](const Server::SpawnPoint& point) {
        return std::none_of(cars.begin(), cars.end(), [&point](const Server::SpawnPoint& car) {
            return std::hypot(car.x - point.x, car.z - point.z) < kSpawnClearance;
        });
    };
    if (clear(drawn)) return drawn;
    const auto first = std::find_if(points.begin(), points.end(), clear);
    return first != points.end() ? *first : drawn;
}

// The running game's projectile types, or null outside a game.
ProjectileManager* runningProjectiles()
{
    GameWorld* world = GameWorld::instance();
    return world != nullptr ? world->playfield().projectile_manager() : nullptr;
}

constexpr const char* kDamageTypes[] = {"unknown", "falldamage", "gibbox"};

}  // namespace

void Server::bind(const qrn::ScopeHandle& scope, qrn::MemberList& members)
{
    qrn::Scriptable::bind(scope, members);
    State* s = state_.get();
    members.method("sendTextMessage", s, &State::sendTextMessage);
    members.method("isValidPlayerHandle", s, &State::isValidPlayerHandle);
    members.method("setPlayerName", s, &State::setPlayerName);
    members.method("getPlayerName", s, &State::getPlayerName);
    members.method("playerAlive", s, &State::playerAlive);
    members.method("playerReady", s, &State::playerReady);
    members.method("hasValidConfig", s, &State::hasValidConfig);
    members.method("givePlayerScore", s, &State::givePlayerScore);
    members.method("playerScore", s, &State::playerScoreOf);
    members.method("playerKills", s, &State::playerKills);
    members.method("playerDeaths", s, &State::playerDeaths);
    members.method("playerTeam", s, &State::playerTeam);
    members.method("setPlayerTeam", s, &State::setPlayerTeam);
    members.method("changePlayerConfig", s, &State::changePlayerConfig);
    members.method("spawnPlayer", s, &State::spawnPlayer);
    members.method("clearSpawnPoints", s, &State::stub);
    members.method("addSpawnPoint", s, &State::stub);
    members.method("changeSpawnPoint", s, &State::stub);
    members.property("gameMode", s, &State::gameMode);
    members.property("maxTeams", s, &State::maxTeams);
    members.method("setTeamName", s, &State::setTeamName);
    members.method("teamName", s, &State::teamName);
    members.method("giveTeamScore", s, &State::giveTeamScore);
    members.method("teamKills", s, &State::teamKills);
    members.method("teamDeaths", s, &State::teamDeaths);
    members.method("teamPlayerCount", s, &State::teamPlayerCount);
    members.method("teamScore", s, &State::teamScoreOf);
    members.method("registerChangeable", s, &State::registerChangeable);
    members.method("openChangeable", s, &State::openChangeable);
    members.method("closeChangeable", s, &State::closeChangeable);
    members.method("loopChangeable", s, &State::loopChangeable);
    members.method("hideChangeable", s, &State::hideChangeable);
    members.method("showChangeable", s, &State::showChangeable);
    members.method("changeableState", s, &State::changeableState);
    members.method("changeableVisible", s, &State::changeableVisible);
    members.method("damageTypeName", s, &State::damageTypeName);
    members.method("damageTypeId", s, &State::damageTypeId);
    members.method("setMapDescription", s, &State::stub);
}

qrn::ValueHandle Server::State::stub(qrn::ValueList&) { return voidValue(); }

// ---------------------------------------------------------------- players

qrn::ValueHandle Server::State::sendTextMessage(qrn::ValueList& arguments)
{
    if (self.isReplaying()) return voidValue();
    if (arguments.size() == 1) {
        const qrn::ValueHandle text = at(arguments, 0);
        if (!stringKind(text)) fail("Server::sendTextMessage - parameter 1 must be a String value");
        self.broadcastText(textOf(text));
        return voidValue();
    }
    if (arguments.size() != 2) fail("Server::sendTextMessage - Wrong number of parameters");
    const qrn::ValueHandle handle = at(arguments, 0);
    if (!numberKind(handle)) fail("Server::sendTextMessage - parameter 1 must be a Number value");
    const std::uint32_t id = self.findPlayer(static_cast<std::uint32_t>(integerOf(handle)));
    const qrn::ValueHandle text = at(arguments, 1);
    if (!stringKind(text)) fail("Server::sendTextMessage - parameter 2 must be a String value");
    PlayerRecord* player = record(id);
    if (player == nullptr) fail("Server::sendTextMessage - Invalid player handle!");
    TextMessage line;
    line.text = "#" + _serverName + ": " + textOf(text);
    player->outgoing.add(line);
    return voidValue();
}

qrn::ValueHandle Server::State::isValidPlayerHandle(qrn::ValueList& arguments)
{
    if (arguments.size() != 1) fail("Server::isValidPlayerHandle takes 1 parameter");
    const qrn::ValueHandle handle = at(arguments, 0);
    if (!numberKind(handle)) fail("Server::isValidPlayerHandle - parameter must be a number value");
    return boolean(self.findPlayer(static_cast<std::uint32_t>(integerOf(handle))) != kNoPlayer);
}

namespace {

// The texts of a member that takes one integer handle.
struct HandleTexts {
    const char* count;
    const char* kind;
};

}  // namespace

// The record of the one integer handle a member takes; `known` tells an
// unknown handle from a known one without a record.
static Server::PlayerRecord* onePlayer(Server::State& s, qrn::ValueList& arguments, HandleTexts texts, bool* known)
{
    if (arguments.size() != 1) fail(texts.count);
    const qrn::ValueHandle handle = at(arguments, 0);
    if (!integerKind(handle)) fail(texts.kind);
    const std::uint32_t id = s.self.findPlayer(static_cast<std::uint32_t>(integerOf(handle)));
    if (known != nullptr) *known = id != Server::kNoPlayer;
    return s.record(id);
}

qrn::ValueHandle Server::State::setPlayerName(qrn::ValueList& arguments)
{
    if (arguments.size() != 2) fail("Server::setPlayerName takes 2 parameters");
    const qrn::ValueHandle handle = at(arguments, 0);
    if (!integerKind(handle)) fail("Server::setPlayerName - parameter 1 must be a Integer value");
    const qrn::ValueHandle name = at(arguments, 1);
    if (!stringKind(name)) fail("Server::setPlayerName - parameter 2 must be a String value");
    if (PlayerRecord* player = record(self.findPlayer(static_cast<std::uint32_t>(integerOf(handle)))))
        player->name = textOf(name);
    return voidValue();
}

qrn::ValueHandle Server::State::getPlayerName(qrn::ValueList& arguments)
{
    const PlayerRecord* player = onePlayer(
        *this, arguments, {"Server::getPlayerName takes 1 parameter", "Server::getPlayerName - parameter must be a Integer value"},
        nullptr);
    return qrn::String::create(player != nullptr ? player->name : std::string("Cornholio"));
}

qrn::ValueHandle Server::State::playerAlive(qrn::ValueList& arguments)
{
    const PlayerRecord* player = onePlayer(
        *this, arguments, {"Server::playerAlive takes 1 parameter", "Server::playerAlive - parameter must be a Integer value"},
        nullptr);
    return boolean(player != nullptr && player->alive);
}

qrn::ValueHandle Server::State::playerReady(qrn::ValueList& arguments)
{
    const PlayerRecord* player = onePlayer(
        *this, arguments, {"Server::playerReady takes 1 parameter", "Server::playerReady - parameter must be a Integer value"},
        nullptr);
    return boolean(player != nullptr && player->ready);
}

qrn::ValueHandle Server::State::hasValidConfig(qrn::ValueList& arguments)
{
    const PlayerRecord* player =
        onePlayer(*this, arguments,
                  {"Server::hasValidConfig takes 1 parameter", "Server::hasValidConfig - parameter must be a Integer value"},
                  nullptr);
    return boolean(player != nullptr && player->validConfig);
}

qrn::ValueHandle Server::State::givePlayerScore(qrn::ValueList& arguments)
{
    if (arguments.size() != 2) fail("Server::givePlayerScore takes 2 parameters");
    const qrn::ValueHandle handle = at(arguments, 0);
    if (!integerKind(handle)) fail("Server::givePlayerScore - parameter 1 must be a Integer value");
    const qrn::ValueHandle points = at(arguments, 1);
    if (!integerKind(points)) fail("Server::givePlayerScore - parameter 2 must be a Integer value");
    if (PlayerRecord* player = record(self.findPlayer(static_cast<std::uint32_t>(integerOf(handle)))))
        player->score += integerOf(points);
    return voidValue();
}

namespace {

// A counter of a player: 0 (or `unknown`) for an unknown handle, void for a
// known handle without a record.
template <class Field>
qrn::ValueHandle counter(Server::State& s, qrn::ValueList& arguments, HandleTexts texts, std::int32_t unknown,
                         Field field)
{
    bool known = false;
    const Server::PlayerRecord* player = onePlayer(s, arguments, texts, &known);
    if (!known) return integer(unknown);
    if (player == nullptr) return voidValue();
    return integer(field(*player));
}

}  // namespace

qrn::ValueHandle Server::State::playerScoreOf(qrn::ValueList& arguments)
{
    return counter(*this, arguments,
                   {"Server::playerScore takes 1 parameter", "Server::playerScore - parameter must be a Integer value"}, 0,
                   [](const PlayerRecord& p) { return p.score; });
}

qrn::ValueHandle Server::State::playerKills(qrn::ValueList& arguments)
{
    return counter(*this, arguments,
                   {"Server::playerKills takes 1 parameter", "Server::playerKills - parameter must be a Integer value"}, 0,
                   [](const PlayerRecord& p) { return p.kills; });
}

qrn::ValueHandle Server::State::playerDeaths(qrn::ValueList& arguments)
{
    return counter(*this, arguments,
                   {"Server::playerDeaths takes 1 parameter", "Server::playerDeaths - parameter must be a Integer value"}, 0,
                   [](const PlayerRecord& p) { return p.deaths; });
}

qrn::ValueHandle Server::State::playerTeam(qrn::ValueList& arguments)
{
    return counter(*this, arguments,
                   {"Server::playerTeam takes 1 parameter", "Server::playerTeam - parameter must be a Integer value"}, -1,
                   [](const PlayerRecord& p) { return p.team; });
}

qrn::ValueHandle Server::State::setPlayerTeam(qrn::ValueList& arguments)
{
    if (arguments.size() != 2) fail("Server::setPlayerTeam takes 2 parameters");
    if (!teamGame()) return voidValue();
    const qrn::ValueHandle handle = at(arguments, 0);
    if (!integerKind(handle)) fail("Server::setPlayerTeam - parameter 1 must be a Integer value");
    const std::uint32_t id = self.findPlayer(static_cast<std::uint32_t>(integerOf(handle)));
    const qrn::ValueHandle team = at(arguments, 1);
    if (!integerKind(team)) fail("Server::setPlayerTeam - parameter 2 must be a Integer value");
    const std::int32_t number = integerOf(team);
    if (number < -1 || number >= _maxTeams) fail("Server::setPlayerTeam - invalid team specified");
    if (PlayerRecord* player = record(id)) player->requestedTeam = number;
    return voidValue();
}

qrn::ValueHandle Server::State::changePlayerConfig(qrn::ValueList& arguments)
{
    if (arguments.size() != 8) fail("Server::changePlayerConfig takes 8 parameters.");
    const qrn::ValueHandle handle = at(arguments, 0);
    if (!integerKind(handle)) fail("Server::changePlayerConfig - parameter 1 must be a Integer value");
    const std::uint32_t id = self.findPlayer(static_cast<std::uint32_t>(integerOf(handle)));
    std::string texts[7];
    for (std::size_t i = 1; i < 8; ++i) {
        const qrn::ValueHandle text = at(arguments, i);
        if (!stringKind(text))
            fail("Server::changePlayerConfig - parameter " + std::to_string(i + 1) + " must be a String");
        texts[i - 1] = textOf(text);
    }
    // As if the player had sent it: the same checks decide what is kept.
    CarConfigPackage config;
    config.senderId = id;
    config.car = texts[0];
    config.primaryWeapon = texts[1];
    for (int i = 0; i < 5; ++i) config.weapons[i] = texts[2 + i];
    applyCarConfig(&config);
    return voidValue();
}

std::vector<Server::SpawnPoint> Server::State::carPlaces()
{
    std::vector<SpawnPoint> places;
    if (GameWorld* world = GameWorld::instance())
        for (const CarController* car : world->playfield().cars())
            if (const qrn::Vector3* at = car->position(); car->health > 0.0f && at != nullptr)
                places.push_back({at->x, at->z});
    net::netQueue queue;
    _queued.unpack(queue);
    for (const net::netQueueEntry& entry : queue) {
        net::netMessageHeader header;
        if (!net::readMessageHeader(*entry.buffer, header) || header.typeId != AddCarController::kTypeId) continue;
        AddCarController car;
        car.read(*entry.buffer);
        places.push_back({car.x, car.z});
    }
    return places;
}

qrn::ValueHandle Server::State::spawnPlayer(qrn::ValueList& arguments)
{
    if (arguments.size() != 1) fail("Server::spawnPlayer takes 1 parameter");
    const qrn::ValueHandle handle = at(arguments, 0);
    if (!integerKind(handle)) fail("Server::spawnPlayer - parameter 1 must be a Integer value");
    PlayerRecord* player = record(self.findPlayer(static_cast<std::uint32_t>(integerOf(handle))));
    if (player == nullptr || !player->ready || !player->validConfig) return boolean(false);
    player->validConfig = self.validateCarConfig(*player);
    if (!player->validConfig) return boolean(false);

    win32::srand(std::bit_cast<std::uint32_t>(counterSeconds()));
    // The drawn point, moved off a car that stands there already.
    const auto pick = [this](const std::vector<SpawnPoint>& points) {
        const SpawnPoint& drawn = points[static_cast<std::size_t>(win32::rand()) % points.size()];
        return unstacked(points, drawn, carPlaces());
    };
    SpawnPoint position;
    if (!teamGame()) {
        if (!_spawnPoints.empty()) position = pick(_spawnPoints);
    } else {
        uncount(*player);
        player->team = player->requestedTeam;
        TeamRecord* joined = team(player->team);
        if (joined == nullptr) return boolean(false);
        ++joined->playerCount;
        player->countedTeam = player->team;
        if (!joined->spawnPoints.empty())
            position = pick(joined->spawnPoints);
        else if (!_spawnPoints.empty())
            position = pick(_spawnPoints);
    }
    player->alive = true;
    // Cars of this player still in the world are old ones from now on.
    player->formerCars.clear();
    if (GameWorld* world = GameWorld::instance())
        for (const CarController* car : world->playfield().cars())
            if (car->net_key == player->handle) player->formerCars.push_back(car->handle());

    AddCarController add;
    add.playerHandle = player->handle;
    add.car = player->car;
    add.driverName = player->name;
    add.weapons[0] = player->primaryWeapon;
    for (int i = 0; i < 5; ++i) add.weapons[1 + i] = player->weapons[i];
    add.x = position.x;
    add.z = position.z;
    add.team = player->team;
    _queued.add(add);

    CarRecord& car = _cars[player->handle];
    car.playerName = player->name;
    car.car = player->car;
    for (int i = 0; i < 6; ++i) car.weapons[i] = add.weapons[i];
    car.team = player->team;
    return boolean(true);
}

// ---------------------------------------------------------------- game mode and teams

qrn::ValueHandle Server::State::gameMode(const qrn::ValueHandle& value, const qrn::ValueHandle&, bool set)
{
    if (!set) {
        if (_gameMode == 1) return qrn::String::create("team");
        if (_gameMode == 0) return qrn::String::create("ffa");
        return voidValue();
    }
    if (!_initRunning) return voidValue();
    const qrn::ValueHandle mode = value->value(value);
    if (!stringKind(mode)) fail("Server::gameMode is a string value!");
    std::string text = textOf(mode);
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (text == "team") _gameMode = 1;
    if (text == "ffa") _gameMode = 0;
    return voidValue();
}

qrn::ValueHandle Server::State::maxTeams(const qrn::ValueHandle& value, const qrn::ValueHandle&, bool set)
{
    if (!teamGame()) fail("Server::maxTeams - This variable may only be used in team games!");
    if (!set) return integer(_maxTeams);
    if (!_initRunning) return voidValue();
    const qrn::ValueHandle count = value->value(value);
    if (!numberKind(count)) fail("Server::maxTeams is a number value!");
    _maxTeams = std::clamp(integerOf(count), 2, 6);
    _teams.resize(static_cast<std::size_t>(_maxTeams));
    return voidValue();
}

namespace {

constexpr const char* kNoTeams = "Server - Cant use team functions in a non-team game!";

}  // namespace

qrn::ValueHandle Server::State::setTeamName(qrn::ValueList& arguments)
{
    if (!_initRunning)
        fail("Server::setTeamName - This function may only be called in the init function of the multiplayer script");
    if (_maxTeams < 2 || _maxTeams > 6 || _teams.size() != static_cast<std::size_t>(_maxTeams))
        fail("Server::setTeamName - You need to set maxTeams before trying to call setTeamName!");
    if (!teamGame()) fail(kNoTeams);
    if (arguments.size() != 2) fail("Server::setTeamName - Takes 2 parameters!");
    const qrn::ValueHandle number = at(arguments, 0);
    if (!numberKind(number)) fail("Server::setTeamName - Parameter 1 must a be a number value!");
    const qrn::ValueHandle name = at(arguments, 1);
    if (!stringKind(name)) fail("Server::setTeamName - Parameter 2 must a be a string value!");
    TeamRecord* record = team(integerOf(number));
    if (record == nullptr) fail("Server::setTeamName - Invalid team!");
    record->name = textOf(name);
    return voidValue();
}

qrn::ValueHandle Server::State::teamName(qrn::ValueList& arguments)
{
    if (_maxTeams < 2 || _maxTeams > 6 || _teams.size() != static_cast<std::size_t>(_maxTeams))
        fail("Server::teamName - You need to set maxTeams before trying to call teamName!");
    if (!teamGame()) fail(kNoTeams);
    if (arguments.size() != 1) fail("Server::teamName - Takes 1 parameters!");
    const qrn::ValueHandle number = at(arguments, 0);
    if (!numberKind(number)) fail("Server::teamName - Parameter 1 must a be a number value!");
    const TeamRecord* record = team(integerOf(number));
    if (record == nullptr) fail("Server::teamName - Invalid team!");
    return qrn::String::create(record->name);
}

qrn::ValueHandle Server::State::giveTeamScore(qrn::ValueList& arguments)
{
    if (!teamGame()) fail(kNoTeams);
    if (arguments.size() != 2) fail("Server::giveTeamScore - Takes 2 parameters!");
    const qrn::ValueHandle number = at(arguments, 0);
    if (!numberKind(number)) fail("Server::giveTeamScore - Parameter 1 must a be a number value!");
    const qrn::ValueHandle points = at(arguments, 1);
    if (!numberKind(points)) fail("Server::giveTeamScore - Parameter 2 must a be a number value!");
    TeamRecord* record = team(integerOf(number));
    if (record == nullptr) fail("Server::giveTeamScore - Invalid team!");
    record->score += integerOf(points);
    return voidValue();
}

namespace {

template <class Field>
qrn::ValueHandle teamFigure(Server::State& s, qrn::ValueList& arguments, const std::string& member, Field field)
{
    if (!s.teamGame()) fail(kNoTeams);
    if (arguments.size() != 1) fail("Server::" + member + " - Takes 1 parameter!");
    const qrn::ValueHandle number = at(arguments, 0);
    if (!numberKind(number)) fail("Server::" + member + " - Parameter 1 must a be a number value!");
    const Server::TeamRecord* record = s.team(integerOf(number));
    return integer(record != nullptr ? field(*record) : 0);
}

}  // namespace

qrn::ValueHandle Server::State::teamKills(qrn::ValueList& arguments)
{
    return teamFigure(*this, arguments, "teamKills", [](const TeamRecord& t) { return t.kills; });
}

qrn::ValueHandle Server::State::teamDeaths(qrn::ValueList& arguments)
{
    return teamFigure(*this, arguments, "teamDeaths", [](const TeamRecord& t) { return t.deaths; });
}

qrn::ValueHandle Server::State::teamPlayerCount(qrn::ValueList& arguments)
{
    return teamFigure(*this, arguments, "teamPlayerCount", [](const TeamRecord& t) { return t.playerCount; });
}

qrn::ValueHandle Server::State::teamScoreOf(qrn::ValueList& arguments)
{
    return teamFigure(*this, arguments, "teamScore", [](const TeamRecord& t) { return t.score; });
}

// ---------------------------------------------------------------- changeables

qrn::ValueHandle Server::State::registerChangeable(qrn::ValueList& arguments)
{
    if (!_initRunning) fail("Server::registerChangeable - This can only be done in the init() function of the mp_script!");
    if (arguments.size() != 1) fail("Server::registerChangeable - You must provide a name for the changeable");
    const qrn::ValueHandle name = at(arguments, 0);
    if (!stringKind(name)) fail("Server::registerChangeable - parameter must be a String value");
    Changeable& changeable = _changeables[textOf(name)];
    changeable.handle = self.newHandle(HT_CHANGEABLE);
    changeable.visible = true;
    changeable.state = 0;
    return voidValue();
}

namespace {

// The changeable a member names, with the member's three refusals.
Server::Changeable& namedChangeable(Server::State& s, qrn::ValueList& arguments, const std::string& member)
{
    if (arguments.size() != 1) fail("Server::" + member + " - You must provide the name of changeable");
    const qrn::ValueHandle name = at(arguments, 0);
    if (!stringKind(name)) fail("Server::" + member + " - parameter must be a String value");
    const auto found = s._changeables.find(textOf(name));
    if (found == s._changeables.end()) fail("Server::" + member + " - unknown changeable name given");
    return found->second;
}

// What a changeable command sets: its state (or -1) or its visibility.
struct ChangeableCommand {
    const char* member;
    std::uint8_t command;
    std::int32_t state;  // -1: the command is about visibility
    bool visible;
};

constexpr ChangeableCommand kOpen{"openChangeable", 2, 1, false};
constexpr ChangeableCommand kClose{"closeChangeable", 3, 0, false};
constexpr ChangeableCommand kLoop{"loopChangeable", 4, 2, false};
constexpr ChangeableCommand kHide{"hideChangeable", 1, -1, false};
constexpr ChangeableCommand kShow{"showChangeable", 0, -1, true};

// Sets the condition and tells every client with the next broadcast, only
// when it changes.
qrn::ValueHandle command(Server::State& s, qrn::ValueList& arguments, const ChangeableCommand& which)
{
    if (s.self.isReplaying()) return voidValue();
    Server::Changeable& changeable = namedChangeable(s, arguments, which.member);
    if (which.state >= 0) {
        if (changeable.state == static_cast<std::uint32_t>(which.state)) return voidValue();
        changeable.state = static_cast<std::uint32_t>(which.state);
    } else {
        if (changeable.visible == which.visible) return voidValue();
        changeable.visible = which.visible;
    }
    ChangeableInfoPackage info;
    info.command = which.command;
    info.changeableHandle = changeable.handle;
    s._queued.add(info);
    return voidValue();
}

}  // namespace

qrn::ValueHandle Server::State::openChangeable(qrn::ValueList& arguments) { return command(*this, arguments, kOpen); }
qrn::ValueHandle Server::State::closeChangeable(qrn::ValueList& arguments) { return command(*this, arguments, kClose); }
qrn::ValueHandle Server::State::loopChangeable(qrn::ValueList& arguments) { return command(*this, arguments, kLoop); }
qrn::ValueHandle Server::State::hideChangeable(qrn::ValueList& arguments) { return command(*this, arguments, kHide); }
qrn::ValueHandle Server::State::showChangeable(qrn::ValueList& arguments) { return command(*this, arguments, kShow); }

qrn::ValueHandle Server::State::changeableState(qrn::ValueList& arguments)
{
    return integer(static_cast<std::int32_t>(namedChangeable(*this, arguments, "changeableState").state));
}

qrn::ValueHandle Server::State::changeableVisible(qrn::ValueList& arguments)
{
    return boolean(namedChangeable(*this, arguments, "changeableVisible").visible);
}

// ---------------------------------------------------------------- damage types

qrn::ValueHandle Server::State::damageTypeName(qrn::ValueList& arguments)
{
    if (arguments.size() != 1) fail("Server::damageTypeName - You must provide the id of the damageType");
    const qrn::ValueHandle id = at(arguments, 0);
    if (!numberKind(id)) fail("Server::damageTypeName - parameter must be a Number value");
    const std::int32_t number = integerOf(id);
    if (number >= 0 && number < 3) return qrn::String::create(kDamageTypes[number]);
    const ProjectileManager* projectiles = runningProjectiles();
    // A negative id names no projectile type (and number - 3 could overflow).
    return qrn::String::create(projectiles != nullptr && number > 2 ? projectiles->projectile_name(number - 3)
                                                                    : std::string());
}

qrn::ValueHandle Server::State::damageTypeId(qrn::ValueList& arguments)
{
    if (arguments.size() != 1) fail("Server::damageTypeId - You must provide the name of the damageType");
    const qrn::ValueHandle name = at(arguments, 0);
    if (!stringKind(name)) fail("Server::damageTypeId - parameter must be a String value");
    const std::string& text = textOf(name);
    for (std::int32_t i = 0; i < 3; ++i)
        if (text == kDamageTypes[i]) return integer(i);
    const ProjectileManager* projectiles = runningProjectiles();
    const int index = projectiles != nullptr ? projectiles->find_projectile(text) : -1;
    return integer(index >= 0 ? 3 + index : -1);
}
