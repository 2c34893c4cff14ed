// The server's package handlers and its two game-message handlers. Packages
// come from peers: every handler checks the package kind and the sender's
// record before it changes anything, and logs what it drops.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Object/weapons/PickUpManager.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/Packages/ArchivePackages.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Multiplayer/ServerState.h"
#include "Source/net/netEvents.h"
#include "Source/net/netHost.h"
#include "Source/net/netSystem.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"

namespace {

constexpr std::size_t kMaxNameLength = 32;

// The package as the kind its handler was registered for, or null (logged)
// when a factory made something else.
template <class P>
P* as(net::netPackage* package, const char* what)
{
    P* typed = dynamic_cast<P*>(package);
    if (typed == nullptr) net::netLogWrite(std::string("Server: dropped a malformed ") + what + " package\n");
    return typed;
}

std::string lowerCase(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool finite(const AbsoluteCarState& state)
{
    for (float value : state.aimPoint)
        if (!std::isfinite(value)) return false;
    for (float value : state.state)
        if (!std::isfinite(value)) return false;
    return true;
}

// The running map's objects, or null outside a game.
ObjectManager* runningObjects()
{
    GameWorld* world = GameWorld::instance();
    return world != nullptr ? world->playfield().object_manager() : nullptr;
}

CarController* carOf(ObjectManager& objects, ObjectHandle handle)
{
    Target* target = objects.object_from_handle(handle);
    return target != nullptr && target->is_a(class_id::CarController) ? static_cast<CarController*>(target) : nullptr;
}

// Whether `car` is one the player had before the current one: its death or
// removal, arriving late, leaves the player's record as it is. Forgets the
// car when `forget` (it leaves the world).
bool isFormerCar(Server::PlayerRecord& player, ObjectHandle car, bool forget)
{
    const auto found = std::find(player.formerCars.begin(), player.formerCars.end(), car);
    if (found == player.formerCars.end()) return false;
    if (forget) player.formerCars.erase(found);
    return true;
}

}  // namespace

Server::PlayerRecord* Server::State::sender(const net::netPackage& package, const char* what)
{
    PlayerRecord* found = record(package.senderId);
    if (found == nullptr)
        net::netLogWrite("Server: dropped " + std::string(what) + " from player " + std::to_string(package.senderId) +
                         " without a record\n");
    return found;
}

void Server::State::fillCurrentMap(CurrentMapPackage& package) const
{
    package.mapName = _currentMap;
    if (teamGame()) {
        package.teamPlay = 1;
        package.teamCount = _maxTeams;
        for (std::size_t i = 0; i < _teams.size() && i < static_cast<std::size_t>(_maxTeams); ++i)
            package.setTeamName(static_cast<int>(i), _teams[i].name);
    } else {
        package.teamPlay = 0;
        package.teamCount = 0;
    }
}

void Server::State::on_send_complete(net::netPackage* package)
{
    auto* done = as<net::netSendComplete>(package, "send completion");
    if (done == nullptr) return;
    if (done->asyncHandle == _broadcastHandle) {
        _broadcastAllowed = true;
        return;
    }
    if (PlayerRecord* player = record(done->targetId))
        if (player->sendHandle == done->asyncHandle) player->sendAllowed = true;
}

void Server::State::on_create_player(net::netPackage* package)
{
    auto* event = as<net::netCreatePlayer>(package, "player creation");
    if (event == nullptr) return;
    if (_players.contains(event->playerId)) {
        net::netLogWrite("Server: player " + std::to_string(event->playerId) + " was created twice\n");
        return;
    }
    PlayerRecord player;
    player.handle = self.newHandle(HT_PLAYER);
    self.linkHandle(player.handle, event->playerId);
    _players.emplace(event->playerId, std::move(player));
    addHandler(net::kSendCompleteTypeId, event->playerId, &State::on_send_complete);
    if (!_currentMap.empty()) {
        CurrentMapPackage map;
        fillCurrentMap(map);
        sendTo(event->playerId, map);
    }
    _reportStateChanged = true;
}

void Server::State::on_who_am_i(net::netPackage* package)
{
    PlayerRecord* player = sender(*package, "WhoAmI");
    if (player == nullptr) return;
    YouAre answer;
    answer.playerHandle = player->handle;
    sendTo(package->senderId, answer);
}

void Server::State::on_set_player_name(net::netPackage* package)
{
    auto* named = as<SetPlayerName>(package, "SetPlayerName");
    PlayerRecord* player = named != nullptr ? sender(*named, "SetPlayerName") : nullptr;
    if (player == nullptr || player->named) return;
    player->name = named->playerName.substr(0, kMaxNameLength);
    player->named = true;

    PlayerInfoPackage info;
    info.playerName = player->name;
    info.playerHandle = player->handle;
    info.setPriority(0x20);
    sendAll(info);
    for (const auto& [id, other] : _players) {
        if (id == named->senderId || !other.named) continue;
        PlayerInfoPackage known;
        known.playerName = other.name;
        known.playerHandle = other.handle;
        player->outgoing.add(known);
    }
    call(ServerCallback::playerConnect, {qrn::Integer::create(static_cast<std::int32_t>(player->handle))});
}

void Server::State::on_change_player_name(net::netPackage* package)
{
    auto* change = as<ChangePlayerName>(package, "ChangePlayerName");
    PlayerRecord* player = change != nullptr ? sender(*change, "ChangePlayerName") : nullptr;
    if (player == nullptr) return;
    // The handle in the package is the sender's claim; the sender's own record decides.
    const std::string newName = change->playerName.substr(0, kMaxNameLength);
    if (hasCallback(ServerCallback::requestChangeName)) {
        call(ServerCallback::requestChangeName,
             {qrn::Integer::create(static_cast<std::int32_t>(player->handle)), qrn::String::create(newName)});
        return;
    }
    const std::string oldName = player->name;
    const std::uint32_t handle = player->handle;
    self.broadcastText(oldName + " changed name to " + newName);
    player->name = newName;
    auto queued = std::make_unique<ChangePlayerName>();
    queued->playerHandle = handle;
    queued->playerName = newName;
    self.queuePackage(queued.release());
}

void Server::State::on_text_message(net::netPackage* package)
{
    auto* message = as<TextMessage>(package, "TextMessage");
    PlayerRecord* player = message != nullptr ? sender(*message, "TextMessage") : nullptr;
    if (player == nullptr) return;
    const std::string& text = message->text;
    const std::string command = lowerCase(text);
    TextMessage line;
    if (startsWith(command, "/me")) {
        line.text = "#" + player->name + text.substr(3);
    } else if (startsWith(command, "/name") || startsWith(command, "/nick")) {
        ChangePlayerName change;
        change.playerHandle = player->handle;
        change.playerName = text.size() > 6 ? text.substr(6) : std::string();
        change.senderId = message->senderId;
        on_change_player_name(&change);
        return;
    } else {
        line.text = player->name + ": " + text;
    }
    line.setPriority(0x20);
    sendAll(line);
}

void Server::State::applyCarConfig(net::netPackage* package)
{
    auto* config = as<CarConfigPackage>(package, "CarConfigPackage");
    PlayerRecord* player = config != nullptr ? sender(*config, "CarConfigPackage") : nullptr;
    if (player == nullptr) return;
    player->car = config->car;
    player->primaryWeapon = config->primaryWeapon;
    for (int i = 0; i < 5; ++i) player->weapons[i] = config->weapons[i];
    player->validConfig = self.validateCarConfig(*player);
}

void Server::State::on_ready_to_play(net::netPackage* package)
{
    auto* ready = as<ReadyToPlay>(package, "ReadyToPlay");
    PlayerRecord* player = ready != nullptr ? sender(*ready, "ReadyToPlay") : nullptr;
    if (player == nullptr || _host == nullptr) return;
    const std::uint32_t id = ready->senderId;
    if (ready->ready == 0) {
        if (player->ready) _host->removePlayerFromGroup(_readyGroup, id);
        return;
    }
    if (player->ready) return;
    if (_readyGroup == kNoGroup) {
        net::netLogWrite("Server: player " + std::to_string(id) + " is ready but no map runs\n");
        return;
    }
    _host->addPlayerToGroup(_readyGroup, id);
    player = record(id);  // the group event may have run handlers
    if (player == nullptr) return;

    net::netCollectionPackage cars;
    for (const auto& [handle, car] : _cars) {
        AddCarController add;
        add.playerHandle = handle;
        add.car = car.car;
        add.driverName = car.playerName;
        for (int i = 0; i < 6; ++i) add.weapons[i] = car.weapons[i];
        add.team = car.team;
        cars.add(add);
    }
    if (cars.entryCount > 0) player->outgoing.add(cars);

    net::netCollectionPackage rest;
    for (const auto& [name, changeable] : _changeables) {
        ChangeableInfoPackage announce;
        announce.command = ChangeableInfoPackage::kAnnounce;
        announce.changeableName = name;
        announce.changeableHandle = changeable.handle;
        rest.add(announce);
        ChangeableInfoPackage state;
        state.command = changeable.state == 1 ? 2 : changeable.state == 0 ? 3 : 4;
        state.changeableHandle = changeable.handle;
        rest.add(state);
        ChangeableInfoPackage shown;
        shown.command = changeable.visible ? 0 : 1;
        shown.changeableHandle = changeable.handle;
        rest.add(shown);
    }
    ConnectionManager* connection = ConnectionManager::instance();
    const bool hostPlayer = connection != nullptr && connection->localPlayerHandle() == player->handle;
    GameWorld* world = GameWorld::instance();
    PickUpManager* pickups = world != nullptr ? world->playfield().pickup_manager() : nullptr;
    if (pickups != nullptr && !hostPlayer) {
        MessagePackage live;
        pickups->send_all_pickups(live);
        rest.add(live);
    }
    if (rest.entryCount > 0) player->outgoing.add(rest);
}

void Server::State::on_car_state(net::netPackage* package)
{
    auto* state = as<AbsoluteCarState>(package, "AbsoluteCarState");
    PlayerRecord* player = state != nullptr ? sender(*state, "AbsoluteCarState") : nullptr;
    if (player == nullptr || self.isReplaying() || !player->ready || !player->alive) return;
    if (!finite(*state)) {
        net::netLogWrite("Server: dropped a car state with a value that is not a finite number from player " +
                         std::to_string(state->senderId) + "\n");
        return;
    }
    if (!player->pendingCarState) {
        if (!_carStatePool.empty()) {
            player->pendingCarState = std::move(_carStatePool.back());
            _carStatePool.pop_back();
        } else {
            player->pendingCarState = std::make_unique<AbsoluteCarState>();
        }
    }
    *player->pendingCarState = *state;
    player->pendingCarState->targetId = player->handle;
}

void Server::State::on_respawn_me(net::netPackage* package)
{
    PlayerRecord* player = sender(*package, "RespawnMe");
    if (player == nullptr || self.isReplaying() || !player->ready || player->alive) return;
    if (teamGame() && player->requestedTeam == -1) return;
    call(ServerCallback::requestSpawn,
         {qrn::Integer::create(static_cast<std::int32_t>(player->handle)), qrn::String::create(player->car)});
}

void Server::State::on_join_team(net::netPackage* package)
{
    auto* join = as<JoinTeamPackage>(package, "JoinTeamPackage");
    PlayerRecord* player = join != nullptr ? sender(*join, "JoinTeamPackage") : nullptr;
    if (player == nullptr || !player->ready || !teamGame()) return;
    if (join->team < -1 || join->team >= _maxTeams) {
        net::netLogWrite("Server: dropped a request for team " + std::to_string(join->team) + "\n");
        return;
    }
    if (hasCallback(ServerCallback::requestJoinTeam)) {
        call(ServerCallback::requestJoinTeam,
             {qrn::Integer::create(static_cast<std::int32_t>(player->handle)), qrn::Integer::create(join->team)});
        return;
    }
    player->requestedTeam = join->team;
}

void Server::State::on_destroy_player(net::netPackage* package)
{
    auto* event = as<net::netDestroyPlayer>(package, "player departure");
    if (event == nullptr) return;
    const std::uint32_t id = event->playerId;
    PlayerRecord* player = record(id);
    if (player == nullptr) return;
    const std::uint32_t handle = player->handle;
    call(ServerCallback::playerDisconnect, {qrn::Integer::create(static_cast<std::int32_t>(handle))});
    player = record(id);  // the script may not remove it, but stay safe
    if (player == nullptr) return;

    RemovePlayerPackage gone;
    gone.playerHandle = handle;
    sendAll(gone);
    // The departure goes out now, a queued rename only with the next
    // broadcast: sent after it, the rename would bring the player's line
    // back at every client.
    playerQueued.eraseIf([handle](std::uint32_t type, const std::uint8_t* body, std::uint32_t length) {
        std::uint32_t renamed = 0;  // the handle leads a rename's body
        if (type != ChangePlayerName::kTypeId || length < sizeof renamed) return false;
        std::memcpy(&renamed, body, sizeof renamed);
        return renamed == handle;
    });
    self.unlinkHandle(handle);
    dropCarState(*player);
    uncount(*player);
    if (player->alive) {
        ConnectionManager* connection = ConnectionManager::instance();
        const ObjectHandle car = connection != nullptr ? connection->fromNetworkId(handle) : kNoObject;
        self.postMessage(RemoveMessage(messageTime(), car, true));
    }
    retireHandlers(net::kSendCompleteTypeId, id);
    _players.erase(id);
    _cars.erase(handle);
    _reportStateChanged = true;
}

void Server::State::on_create_group(net::netPackage* package)
{
    if (auto* event = as<net::netCreateGroup>(package, "group creation")) _readyGroup = event->groupId;
}

void Server::State::on_destroy_group(net::netPackage* package)
{
    if (as<net::netDestroyGroup>(package, "group removal") != nullptr) _readyGroup = kNoGroup;
}

void Server::State::on_add_player_to_group(net::netPackage* package)
{
    auto* event = as<net::netAddPlayerToGroup>(package, "group join");
    if (event == nullptr || event->groupId != _readyGroup) return;
    if (PlayerRecord* player = record(event->playerId)) player->ready = true;
}

void Server::State::on_remove_player_from_group(net::netPackage* package)
{
    auto* event = as<net::netRemovePlayerFromGroup>(package, "group leave");
    if (event == nullptr || event->groupId != _readyGroup) return;
    if (PlayerRecord* player = record(event->playerId)) player->ready = false;
}

void Server::State::uncount(PlayerRecord& player)
{
    if (player.countedTeam == -1) return;
    if (TeamRecord* record = team(player.countedTeam)) --record->playerCount;
    player.countedTeam = -1;
}

void Server::State::dropCarState(PlayerRecord& record)
{
    if (record.pendingCarState) _carStatePool.push_back(std::move(record.pendingCarState));
}

float Server::State::messageTime() const
{
    if (const GameWorld* world = GameWorld::instance()) return world->game_time();
    return qrn::ApplicationClock::reading().seconds;
}

// ---------------------------------------------------------------- game messages

void Server::on_death(DeathMessage& message)
{
    State& s = *state_;
    ObjectManager* objects = runningObjects();
    if (objects == nullptr) return;
    CarController* victim = carOf(*objects, message.victim);
    CarController* killer = carOf(*objects, message.killer);
    const std::uint32_t victimId = victim != nullptr ? findPlayer(victim->net_key) : kNoPlayer;
    const std::uint32_t killerId = killer != nullptr ? findPlayer(killer->net_key) : kNoPlayer;
    if (PlayerRecord* player = s.record(victimId); player != nullptr && isFormerCar(*player, message.victim, false)) {
        net::netLogWrite("Server: ignored the death of an earlier car of player " + std::to_string(victimId) + "\n");
        return;
    }

    bool fragLimitReached = false;
    if (PlayerRecord* player = s.record(killerId)) {
        ++player->kills;
        fragLimitReached = s._fragLimit > 0 && player->kills >= s._fragLimit;
        if (s.teamGame() && player->team != -1)
            if (TeamRecord* team = s.team(player->team)) ++team->kills;
    }
    if (PlayerRecord* player = s.record(victimId)) {
        ++player->deaths;
        if (s.teamGame() && player->team != -1)
            if (TeamRecord* team = s.team(player->team)) ++team->deaths;
    }
    if (victim != nullptr) {
        s._cars.erase(victim->net_key);
        if (victimId == kNoPlayer) {
            net::netLogWrite("Recived death message for unknown victim. B\xc0"
                             "D BAD BAD\n");
            return;
        }
        if (PlayerRecord* player = s.record(victimId)) {
            player->alive = false;
            s.dropCarState(*player);
        }
    }
    const auto id = [](CarController* car) { return car != nullptr ? static_cast<std::int32_t>(car->net_key) : -1; };
    const auto driver = [](CarController* car) { return car != nullptr ? car->name() : std::string(); };
    s.call(ServerCallback::kill, {qrn::Integer::create(id(victim)), qrn::String::create(driver(victim)),
                                  qrn::Integer::create(id(killer)), qrn::String::create(driver(killer)),
                                  qrn::Integer::create(message.hit_kind)});
    if (fragLimitReached) endMap(0);
}

void Server::on_remove(RemoveMessage& message)
{
    State& s = *state_;
    ObjectManager* objects = runningObjects();
    if (objects == nullptr) return;
    CarController* car = carOf(*objects, message.object);
    if (car == nullptr) return;
    PlayerRecord* player = s.record(findPlayer(car->net_key));
    if (player != nullptr && isFormerCar(*player, message.object, true)) return;
    s._cars.erase(car->net_key);
    if (player != nullptr) {
        player->alive = false;
        s.dropCarState(*player);
        s.uncount(*player);
    }
}
