#pragma once
// The server's records and fields, and its package handlers. Only the
// server's own files and its tests include this.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Source/InGame/Core/MessagePackage.h"
#include "Source/InGame/Core/ObjectHandle.h"
#include "Source/Multiplayer/Packages/MatchPackages.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/Multiplayer/Server.h"
#include "Source/net/netCollectionPackage.h"
#include "engine/script/script.h"

namespace net {
class netIoPackageHandler;
}
class ArchivePackage;
class ScriptDatabase;

struct Server::PlayerRecord {
    std::unique_ptr<AbsoluteCarState> pendingCarState;  // newest car state not yet broadcast
    std::int32_t score = 0;
    std::int32_t deaths = 0;
    std::int32_t kills = 0;
    std::int32_t team = -1;           // whose figures this player's kills and deaths count for
    std::int32_t requestedTeam = -1;  // the team the player asked for
    // The team whose playerCount counts this player's car, or -1: a count is
    // taken back once, whichever of respawn, removal or departure comes first.
    std::int32_t countedTeam = -1;
    net::netCollectionPackage outgoing;  // for this player alone
    bool named = false;
    bool ready = false;  // member of the ready group
    bool alive = false;  // has a car in the world
    bool validConfig = false;
    bool sendAllowed = true;  // no send of outgoing outstanding
    std::uint32_t sendHandle = 0;
    std::uint32_t handle = 0;
    // Object handles of this player's cars that were in the world when the
    // current car was asked for. A car's network id is the player's handle,
    // so only the object handle tells an old car's late death or removal
    // from the current car's.
    std::vector<ObjectHandle> formerCars;
    std::string car;
    std::string primaryWeapon;
    std::string weapons[5];  // front_a, front_b, side_a, side_b, back_a
    std::string name = "Cornholio";
};

struct Server::SpawnPoint {
    float x = 0.0f;
    float z = 0.0f;
};

struct Server::TeamRecord {
    std::int32_t score = 0;
    std::int32_t kills = 0;
    std::int32_t deaths = 0;
    std::int32_t playerCount = 0;
    std::string name;
    std::vector<SpawnPoint> spawnPoints;
};

struct Server::Changeable {
    std::uint32_t handle = 0;
    bool visible = true;
    std::uint32_t state = 0;  // 0 closed, 1 open, 2 looping
};

struct Server::CarRecord {
    std::string playerName;
    std::string car;
    std::string weapons[6];  // the primary weapon, then the five sockets
    std::int32_t team = -1;
};

// The ten script callbacks in their order.
enum class ServerCallback {
    init,
    exit,
    kill,
    enter,
    leave,
    requestSpawn,
    requestJoinTeam,
    requestChangeName,
    playerDisconnect,
    playerConnect,
    count
};

struct Server::State {

    Server& self;
    std::vector<std::string> _allowedWeapons;
    std::vector<std::string> _allowedWeaponInfo;
    std::vector<std::string> _allowedCars;
    std::vector<std::string> _mapCycle;
    bool _radarEnabled = true;
    float _radarRange = 25000.0f;
    std::int32_t _mapCycleIndex = -1;
    std::string _currentMap;
    std::string _mapDescription;
    bool _reportStateChanged = false;
    std::string _reportMode = "openplaying";
    bool _initRunning = false;
    std::map<std::string, Changeable> _changeables;
    std::map<std::uint32_t, std::uint32_t> _linkedHandles;  // handle -> player id
    float _startTime = 0.0f;
    std::uint32_t _updateCount = 0;
    net::netCollectionPackage _broadcast;
    std::uint32_t _broadcastHandle = 0;
    bool _broadcastAllowed = true;
    float _sendInterval = 1.0f / 30.0f;
    float _lastSendTime = 0.0f;
    float _lastHeartBeatTime = 0.0f;
    float _timePlayed = 0.0f;
    float _timeLimit = 0.0f;
    std::int32_t _fragLimit = 0;
    bool _betweenMaps = false;
    float _mapEndTime = 0.0f;
    std::uint32_t _readyGroup = kNoGroup;
    std::uint32_t _sendHandle = 0;
    std::map<std::uint32_t, CarRecord> _cars;  // by player handle
    std::string _serverName;
    net::netHost* _host = nullptr;
    std::vector<SpawnPoint> _spawnPoints;
    std::map<std::uint32_t, PlayerRecord> _players;  // by player id
    std::vector<std::unique_ptr<AbsoluteCarState>> _carStatePool;
    net::netCollectionPackage _queued;
    // Queued packages about players rather than the map (names, archive
    // notices): kept between maps, unlike _queued.
    net::netCollectionPackage playerQueued;
    MessagePackage _messages;
    std::unique_ptr<qrn::Script> _script;
    std::array<qrn::ValueHandle, static_cast<std::size_t>(ServerCallback::count)> _callbacks;
    // Answered file requests by lower-case name; only files that were found.
    std::map<std::string, std::unique_ptr<ArchivePackage>> _archives;
    // The "garage" profile, read once at construction.
    std::unique_ptr<ScriptDatabase> _garage;
    std::vector<TeamRecord> _teams;
    std::int32_t _maxTeams = 2;
    std::int32_t _gameMode = 0;  // 0 free for all, 1 team game
    std::uint32_t _handleSerial = 0;
    std::uint32_t _typeSerials[MAX_HT_MAX] = {0, 0, 0, 0, 0};

    // Every handler registered on the host: (type id, target id) and the
    // handler, so that each can be retired.
    std::vector<std::pair<std::pair<std::uint32_t, std::uint32_t>, net::netIoPackageHandler*>> handlers;
    // How long resetForMap waits for each ready-group event, in seconds.
    double groupEventWait = 2.0;
    // Set when update found no map of the cycle to load.
    bool sessionFailed = false;

    explicit State(Server& server);
    ~State();

    // The package handlers.
    void on_who_am_i(net::netPackage* package);
    void on_create_player(net::netPackage* package);
    void on_destroy_player(net::netPackage* package);
    void on_car_state(net::netPackage* package);
    void on_ready_to_play(net::netPackage* package);
    void on_respawn_me(net::netPackage* package);
    void on_send_complete(net::netPackage* package);
    void on_create_group(net::netPackage* package);
    void on_destroy_group(net::netPackage* package);
    void on_add_player_to_group(net::netPackage* package);
    void on_remove_player_from_group(net::netPackage* package);
    void on_request_archive(net::netPackage* package);
    void applyCarConfig(net::netPackage* package);
    void on_join_team(net::netPackage* package);
    void on_change_player_name(net::netPackage* package);
    void on_set_player_name(net::netPackage* package);
    void on_text_message(net::netPackage* package);

    // The record of a sender, or null (logged) for a sender without one.
    PlayerRecord* sender(const net::netPackage& package, const char* what);
    PlayerRecord* record(std::uint32_t playerId);
    bool teamGame() const { return _gameMode == 1; }
    TeamRecord* team(std::int32_t number);
    // Takes the player's car out of its team's count, when it is counted.
    void uncount(PlayerRecord& player);
    void addHandler(std::uint32_t typeId, std::uint32_t targetId, void (State::*method)(net::netPackage*));
    void retireHandlers(std::uint32_t typeId, std::uint32_t targetId);
    // Sends to every player, to one player, and one player's outgoing.
    void sendAll(net::netPackage& package);
    void sendTo(std::uint32_t playerId, net::netPackage& package);
    void sendOutgoing(std::uint32_t playerId, PlayerRecord& record);
    // The CurrentMapPackage of the running map with the team settings.
    void fillCurrentMap(CurrentMapPackage& package) const;
    // Calls a script callback when present; false when absent.
    bool call(ServerCallback which, qrn::ValueList arguments);
    bool hasCallback(ServerCallback which) const;
    void dropScript();
    void broadcastTick(float now);
    // Puts a player's unsent car state back into the pool.
    void dropCarState(PlayerRecord& record);
    // The score packages of a player and of team `number`.
    static PlayerScorePackage playerScore(const PlayerRecord& record);
    TeamScorePackage teamScore(std::size_t number) const;
    // The game time of the running world, else the frame clock's seconds.
    float messageTime() const;

    // The path of the file a lower-case request names, or "" when it must
    // not be served: outside the data folder, or the session's own settings.
    static std::string servablePath(const std::string& name);
    // Seconds of the performance counter: the program's elapsed time.
    static float counterSeconds();
    // Where the host's living cars stand and where the cars queued for the
    // next broadcast will appear, on the ground plane.
    std::vector<SpawnPoint> carPlaces();
    // The garage's rules, and the traffic report written at destruction.
    void loadGarage();
    std::string trafficReport() const;

    // The script members (their bind order is Server::bind's).
    qrn::ValueHandle sendTextMessage(qrn::ValueList& arguments);
    qrn::ValueHandle isValidPlayerHandle(qrn::ValueList& arguments);
    qrn::ValueHandle setPlayerName(qrn::ValueList& arguments);
    qrn::ValueHandle getPlayerName(qrn::ValueList& arguments);
    qrn::ValueHandle playerAlive(qrn::ValueList& arguments);
    qrn::ValueHandle playerReady(qrn::ValueList& arguments);
    qrn::ValueHandle hasValidConfig(qrn::ValueList& arguments);
    qrn::ValueHandle givePlayerScore(qrn::ValueList& arguments);
    qrn::ValueHandle playerScoreOf(qrn::ValueList& arguments);
    qrn::ValueHandle playerKills(qrn::ValueList& arguments);
    qrn::ValueHandle playerDeaths(qrn::ValueList& arguments);
    qrn::ValueHandle playerTeam(qrn::ValueList& arguments);
    qrn::ValueHandle setPlayerTeam(qrn::ValueList& arguments);
    qrn::ValueHandle changePlayerConfig(qrn::ValueList& arguments);
    qrn::ValueHandle spawnPlayer(qrn::ValueList& arguments);
    qrn::ValueHandle stub(qrn::ValueList& arguments);
    qrn::ValueHandle gameMode(const qrn::ValueHandle& value, const qrn::ValueHandle& self, bool set);
    qrn::ValueHandle maxTeams(const qrn::ValueHandle& value, const qrn::ValueHandle& self, bool set);
    qrn::ValueHandle setTeamName(qrn::ValueList& arguments);
    qrn::ValueHandle teamName(qrn::ValueList& arguments);
    qrn::ValueHandle giveTeamScore(qrn::ValueList& arguments);
    qrn::ValueHandle teamKills(qrn::ValueList& arguments);
    qrn::ValueHandle teamDeaths(qrn::ValueList& arguments);
    qrn::ValueHandle teamPlayerCount(qrn::ValueList& arguments);
    qrn::ValueHandle teamScoreOf(qrn::ValueList& arguments);
    qrn::ValueHandle registerChangeable(qrn::ValueList& arguments);
    qrn::ValueHandle openChangeable(qrn::ValueList& arguments);
    qrn::ValueHandle closeChangeable(qrn::ValueList& arguments);
    qrn::ValueHandle loopChangeable(qrn::ValueList& arguments);
    qrn::ValueHandle hideChangeable(qrn::ValueList& arguments);
    qrn::ValueHandle showChangeable(qrn::ValueList& arguments);
    qrn::ValueHandle changeableState(qrn::ValueList& arguments);
    qrn::ValueHandle changeableVisible(qrn::ValueList& arguments);
    qrn::ValueHandle damageTypeName(qrn::ValueList& arguments);
    qrn::ValueHandle damageTypeId(qrn::ValueList& arguments);
};
