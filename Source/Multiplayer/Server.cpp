// The server's life, its handles and the per-pass update with the broadcast
// tick. The package handlers are in ServerHandlers.cpp, the map cycle and the
// multiplayer script in ServerMaps.cpp.

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/GameSpy.h"
#include "Source/Multiplayer/Packages/ArchivePackages.h"
#include "Source/Multiplayer/Packages/MatchPackages.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Multiplayer/ServerState.h"
#include "Source/Shell/script_database.h"
#include "Source/net/netEvents.h"
#include "Source/net/netHost.h"
#include "Source/net/netSystem.h"
#include "engine/core/exceptions.h"
#include "engine/scene/application_clock.h"
#include "platform/gamelist/gamelist.h"
#include "platform/win32/performance_counter.h"

namespace {

// Empties a collection and keeps its storage for the next use.
void empty(net::netCollectionPackage& collection)
{
    collection.body.setSize(0);
    collection.byteCount = collection.entryCount = 0;
}

}  // namespace

float Server::State::counterSeconds()
{
    std::int64_t count = 0;
    std::int64_t frequency = 1;
    win32::QueryPerformanceCounter(&count);
    win32::QueryPerformanceFrequency(&frequency);
    return static_cast<float>(static_cast<double>(count) / static_cast<double>(frequency));
}

Server::State::State(Server& server) : self(server) {}
Server::State::~State() = default;

Server::Server(net::netHost* host, std::string serverName) : state_(std::make_unique<State>(*this))
{
    State& s = *state_;
    s._startTime = State::counterSeconds();
    s._serverName = std::move(serverName);
    s._host = host;
    if (host != nullptr) {
        s.addHandler(WhoAmI::kTypeId, 0, &State::on_who_am_i);
        s.addHandler(net::kCreatePlayerTypeId, 0, &State::on_create_player);
        s.addHandler(net::kDestroyPlayerTypeId, 0, &State::on_destroy_player);
        s.addHandler(AbsoluteCarState::kTypeId, 0, &State::on_car_state);
        s.addHandler(ReadyToPlay::kTypeId, 0, &State::on_ready_to_play);
        s.addHandler(RespawnMe::kTypeId, 0, &State::on_respawn_me);
        s.addHandler(net::kSendCompleteTypeId, 0, &State::on_send_complete);
        s.addHandler(net::kCreateGroupTypeId, kReadyGroupContext, &State::on_create_group);
        s.addHandler(net::kDestroyGroupTypeId, kReadyGroupContext, &State::on_destroy_group);
        s.addHandler(net::kAddPlayerToGroupTypeId, kReadyGroupContext, &State::on_add_player_to_group);
        s.addHandler(net::kRemovePlayerFromGroupTypeId, kReadyGroupContext, &State::on_remove_player_from_group);
        s.addHandler(RequestArchivePackage::kTypeId, 0, &State::on_request_archive);
        s.addHandler(CarConfigPackage::kTypeId, 0, &State::applyCarConfig);
        s.addHandler(JoinTeamPackage::kTypeId, 0, &State::on_join_team);
        s.addHandler(ChangePlayerName::kTypeId, 0, &State::on_change_player_name);
        s.addHandler(SetPlayerName::kTypeId, 0, &State::on_set_player_name);
        s.addHandler(TextMessage::kTypeId, 0, &State::on_text_message);
    }
    if (MessageRouter* router = MessageRouter::instance()) router->add_receiver(this);
    s.loadGarage();
    s._teams.reserve(6);
    // Every profile saved on this program while it hosts must be fetched again by the clients.
    ScriptDatabase::set_save_listener([this](const std::string& path) { invalidateArchive(path); });
    // Game-list reporting; a game that cannot be listed plays all the same.
    gamelist::qr_init(nullptr, nullptr, 3046, "corvane", gamelist::game_key_setting(), &GameSpy::basic_callback,
                      &GameSpy::info_callback, &GameSpy::rules_callback, &GameSpy::players_callback, this);
}

Server::~Server()
{
    State& s = *state_;
    ScriptDatabase::set_save_listener(nullptr);
    try {
        endMap(3);
    } catch (const std::exception& error) {
        net::netLogWrite(std::string("Server: the last map end failed: ") + error.what() + "\n");
    }
    gamelist::qr_send_exiting(nullptr);
    gamelist::qr_shutdown(nullptr);
    s.dropScript();
    if (MessageRouter* router = MessageRouter::instance()) router->remove_receiver(this);
    for (auto& entry : s.handlers) entry.second->active = 0;
    s.handlers.clear();
    if (const net::netSystem* system = net::netSystem::instance())
        if (net::netLog* log = system->log()) log->write(s.trafficReport());
}

std::string Server::name() const { return "Server"; }

void Server::State::addHandler(std::uint32_t typeId, std::uint32_t targetId, void (State::*method)(net::netPackage*))
{
    handlers.push_back({{typeId, targetId}, _host->addHandler(typeId, targetId, this, method)});
}

void Server::State::retireHandlers(std::uint32_t typeId, std::uint32_t targetId)
{
    const std::pair<std::uint32_t, std::uint32_t> key{typeId, targetId};
    std::erase_if(handlers, [&](const auto& entry) {
        if (entry.first != key) return false;
        entry.second->active = 0;
        return true;
    });
}

// ---------------------------------------------------------------- handles

std::uint32_t Server::newHandle(std::uint32_t type)
{
    if (!(type < MAX_HT_MAX)) throw qrn::AssertionException("type < MAX_HT_MAX", __FILE__, __LINE__);
    State& s = *state_;
    const auto next = [](std::uint32_t& serial) {
        if (++serial > 0x3FFFu) serial = 1;
    };
    // A handle still linked is never handed out again: once both serials
    // have wrapped onto one, the next serials are taken instead.
    for (std::uint32_t attempt = 0; attempt <= 0x3FFFu; ++attempt) {
        next(s._handleSerial);
        next(s._typeSerials[type]);
        std::uint32_t handle = (s._typeSerials[type] & 0x3FFFu) | ((s._handleSerial & 0x3FFFu) << 14) | ((type & 7u) << 28);
        if (isReplaying()) handle |= 0x80000000u;
        if (!s._linkedHandles.contains(handle)) return handle;
    }
    throw qrn::AssertionException("a free handle of the type", __FILE__, __LINE__);
}

void Server::linkHandle(std::uint32_t handle, std::uint32_t playerId)
{
    State& s = *state_;
    if (s._linkedHandles.find(handle) != s._linkedHandles.end())
        throw qrn::AssertionException("_linkedHandles.find( handle ) == _linkedHandles.end()", __FILE__, __LINE__);
    s._linkedHandles.emplace(handle, playerId);
}

void Server::unlinkHandle(std::uint32_t handle) { state_->_linkedHandles.erase(handle); }

std::uint32_t Server::findPlayer(std::uint32_t handle) const
{
    const auto found = state_->_linkedHandles.find(handle);
    return found == state_->_linkedHandles.end() ? kNoPlayer : found->second;
}

bool Server::isReplaying() const { return false; }
qrn::Script* Server::script() const { return state_->_script.get(); }

// ---------------------------------------------------------------- routing

void Server::postMessage(const Message& message)
{
    if (isReplaying()) return;
    state_->_messages.addMessage(message);
}

void Server::queuePackage(net::netPackage* package)
{
    const std::unique_ptr<net::netPackage> owned(package);
    if (!owned) return;
    const std::uint32_t type = owned->typeId();
    const bool playerLevel = type == ChangePlayerName::kTypeId || type == InvalidateArchivePackage::kTypeId;
    (playerLevel ? state_->playerQueued : state_->_queued).add(*owned);
}

void Server::deliverLocally(AbsoluteCarState& state)
{
    if (state_->_host != nullptr) state_->_host->deliver(state);
}

void Server::broadcastText(const std::string& text)
{
    TextMessage message;
    const net::netSystem* system = net::netSystem::instance();
    message.text = "#" + (system != nullptr ? system->hostName() : std::string()) + ": " + text;
    message.setPriority(0x20);
    state_->sendAll(message);
}


void Server::addSpawnPoint(const qrn::Vector3& position, std::int32_t team)
{
    State& s = *state_;
    const SpawnPoint point{position.x, position.z};
    s._spawnPoints.push_back(point);
    if (team >= 0 && team < s._maxTeams)
        if (TeamRecord* record = s.team(team)) record->spawnPoints.push_back(point);
}

bool Server::anyPlayerReady() const
{
    return std::any_of(state_->_players.begin(), state_->_players.end(),
                       [](const auto& entry) { return entry.second.ready; });
}

bool Server::allPlayersReady() const
{
    return std::all_of(state_->_players.begin(), state_->_players.end(),
                       [](const auto& entry) { return entry.second.ready; });
}

Server::TeamRecord* Server::State::team(std::int32_t number)
{
    if (number < 0 || number >= _maxTeams || static_cast<std::size_t>(number) >= _teams.size()) return nullptr;
    return &_teams[static_cast<std::size_t>(number)];
}

Server::PlayerRecord* Server::State::record(std::uint32_t playerId)
{
    const auto found = _players.find(playerId);
    return found == _players.end() ? nullptr : &found->second;
}

void Server::State::sendAll(net::netPackage& package)
{
    if (_host != nullptr) _host->send(package, &_sendHandle, 0);
}

void Server::State::sendTo(std::uint32_t playerId, net::netPackage& package)
{
    if (_host != nullptr) _host->sendTo(playerId, package, &_sendHandle, 0);
}

void Server::State::sendOutgoing(std::uint32_t playerId, PlayerRecord& record)
{
    if (record.outgoing.entryCount == 0 || !record.sendAllowed || _host == nullptr) return;
    record.sendAllowed = false;
    _host->sendTo(playerId, record.outgoing, &record.sendHandle, playerId);
    empty(record.outgoing);
}

// ---------------------------------------------------------------- update

void Server::update()
{
    State& s = *state_;
    const qrn::ClockReading& clock = qrn::ApplicationClock::reading();
    const float now = clock.seconds;

    gamelist::qr_process_queries(nullptr);
    if (s._reportStateChanged) {
        s._reportStateChanged = false;
        gamelist::qr_send_statechanged(nullptr);
    }
    if (anyPlayerReady()) s._timePlayed += clock.delta;

    if (s._readyGroup != kNoGroup && s._broadcastAllowed && now - s._lastSendTime >= s._sendInterval) {
        s.broadcastTick(now);
    } else {
        for (auto& [id, record] : s._players) s.sendOutgoing(id, record);
    }

    if (!s._betweenMaps) {
        if (s._timeLimit > 0.0f && s._timePlayed >= s._timeLimit) endMap(1);
        return;
    }
    if (s.sessionFailed || s._mapCycle.empty()) return;
    if (allPlayersReady() || now - s._mapEndTime > 20.0f) {
        const std::int32_t position = s._mapCycleIndex + 1;
        if (!loadCycleFrom(position < 0 || position >= static_cast<std::int32_t>(s._mapCycle.size()) ? 0 : position)) {
            s.sessionFailed = true;
            // Last step: the connection manager may delete this server.
            if (ConnectionManager* connection = ConnectionManager::instance()) connection->disconnect(false);
        }
    }
}

PlayerScorePackage Server::State::playerScore(const PlayerRecord& record)
{
    PlayerScorePackage score;
    score.playerHandle = static_cast<std::int32_t>(record.handle);
    score.score = record.score;
    score.deaths = record.deaths;
    score.kills = record.kills;
    score.team = record.team;
    return score;
}

TeamScorePackage Server::State::teamScore(std::size_t number) const
{
    const TeamRecord& record = _teams[number];
    TeamScorePackage score;
    score.score = record.score;
    score.deaths = record.deaths;
    score.kills = record.kills;
    score.team = static_cast<std::int32_t>(number);
    return score;
}

void Server::State::broadcastTick(float now)
{
    ++_updateCount;
    empty(_broadcast);
    _broadcast.setPriority(0x20);

    const bool scoreRound = now - _lastHeartBeatTime > 1.0f;
    if (scoreRound) {
        _lastHeartBeatTime = now;
        if (teamGame()) {
            for (std::size_t i = 0; i < _teams.size(); ++i) _broadcast.add(teamScore(i));
        }
    }
    for (auto& [id, record] : _players) {
        if (scoreRound) _broadcast.add(playerScore(record));
        if (record.pendingCarState) {
            _broadcast.add(*record.pendingCarState);
            _carStatePool.push_back(std::move(record.pendingCarState));
        }
        sendOutgoing(id, record);
    }
    // Game messages name this map's objects: between maps they are dropped.
    // Player-level packages stay queued for the next map's first broadcast.
    if (_messages.messages.size() > 0) {
        if (!_betweenMaps) _broadcast.add(_messages);
        _messages.messages.setSize(0);
    }
    if (_queued.entryCount > 0) {
        if (!_betweenMaps) _broadcast.merge(_queued);
        empty(_queued);
    }
    if (playerQueued.entryCount > 0 && !_betweenMaps) {
        _broadcast.merge(playerQueued);
        empty(playerQueued);
    }
    if (!_radarEnabled || _radarRange != 25000.0f) {
        RadarPackage radar;
        radar.enabled = _radarEnabled ? 1 : 0;
        radar.range = _radarRange;
        _broadcast.add(radar);
    }
    if (_broadcast.entryCount > 0 && !_betweenMaps && _host != nullptr) {
        HeartBeat beat;
        _broadcast.add(beat);
        _broadcastAllowed = false;
        _host->sendTo(_readyGroup, _broadcast, &_broadcastHandle, 0);
    }
    _lastSendTime = now;
}
