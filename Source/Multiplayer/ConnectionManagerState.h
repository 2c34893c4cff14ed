#pragma once
// The connection manager's fields and its package handlers. Only the
// connection manager's own files, its script interface and its tests include
// this.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/Packages/ArchivePackages.h"
#include "Source/Shell/script_list_box.h"
#include "Source/net/netClient.h"
#include "Source/net/netEvents.h"
#include "Source/net/netHost.h"

class Server;

struct ConnectionManager::State {
    // One host that answered a search: an owned copy of its answer (lastSeen
    // is when it last answered, in frame-clock seconds) and the serial number
    // its "ServerList" line carries as id (never 0).
    struct ServerRecord {
        std::uint32_t id = 0;
        net::netEnumHostResponse answer;
    };
    using RecordList = std::vector<std::unique_ptr<ServerRecord>>;

    explicit State(ConnectionManager& owner);
    ~State();

    ConnectionManager& self;

    std::unique_ptr<ScriptListBox> _serverList;
    std::unique_ptr<ScriptListBox> _messageList;
    std::unique_ptr<ScriptListBox> _playerList;
    std::unique_ptr<ScriptListBox> _teamList;
    std::uint32_t _state = kIdle;
    std::unique_ptr<net::netClient> _client;
    std::unique_ptr<net::netHost> _host;
    std::uint8_t _networkAvailable = 0;
    std::uint8_t _teamPlay = 0;
    std::int32_t _maxTeams = 0;
    std::int32_t _playerTeam = -1;
    std::array<std::string, 6> _teamNames;
    std::int32_t _lastConnectResult = 0;
    std::string _playerName = "Cornholio";
    std::string _playerCar;
    std::int32_t _playerScore = 0;
    std::int32_t _playerKills = 0;
    std::int32_t _playerDeaths = 0;
    std::uint32_t _localPlayerHandle = 0;
    std::uint32_t _enumHandle = 0;
    std::uint32_t _connectHandle = 0;
    std::uint32_t _sendHandle = 0;
    std::uint32_t _currentServerList = 0;
    std::array<RecordList, 2> _serverRecords;
    std::uint32_t _nextRecordId = 1;
    std::map<std::uint32_t, std::string> _changeables;
    // Fetched archives by lower-case name; _archiveOrder holds their names
    // oldest first, the first to go when the cache is full.
    std::map<std::string, std::unique_ptr<ArchivePackage>> _archiveCache;
    std::deque<std::string> _archiveOrder;
    // Names asked for and not yet answered; names whose answer was too large.
    std::set<std::string> _askedArchives;
    std::set<std::string> _refusedArchives;
    // Far above the largest data file served (tens of kilobytes): one answer
    // and the whole cache in bytes. A larger answer is dropped.
    static constexpr std::size_t kMaxArchiveBytes = 4u * 1024u * 1024u;
    static constexpr std::size_t kMaxArchiveCacheBytes = 16u * 1024u * 1024u;
    std::array<Color, 7> _teamColors{};
    // The hosted session's server; exists exactly while hosting.
    std::unique_ptr<Server> _server;
    // How long requestArchive waits for an answer, in seconds.
    double archiveTimeout = 15.0;
    // The client's and the host's counts of dropped received messages, as
    // last reported.
    std::uint32_t _reportedClientDrops = 0;
    std::uint32_t _reportedHostDrops = 0;

    // Sessions.
    void cancelSearch();
    void startSearch();
    // Ends a failed hosting attempt: no server, the host closed and ready
    // again, idle, and `result` kept for the status query.
    void abandonHosting(std::int32_t result);

    // Lobby. Deletes the records of server list `list` and their "ServerList" lines.
    void clearServerRecords(std::uint32_t list);
    std::int32_t findServerRecord(const net::netEnumHostResponse& answer) const;
    void addServerLine(const ServerRecord& record, bool upperCase);
    ServerRecord* recordOfLine(std::uint32_t id);
    void expireServers();
    void showSelectedAddress();
    void scrollMessagesToEnd();
    // A "MessageList" line stamped with the frame clock, the list scrolled to
    // it; the list keeps its 200 newest lines.
    void addMessageLine(const std::string& text);
    void clearArchiveCache();
    // Whether a package was queued on the client that ends the session.
    bool sessionEnding();
    // A debug line for the received messages the client or the host dropped
    // since the last pass because too many bytes waited.
    void reportDroppedMessages();

    // Sends a package to the server (default flags, context 0).
    void sendToServer(net::netPackage& package);

    // The script members, in the order of binding; each checks its argument
    // count, then their kinds, then their ranges, and throws qrn::ScriptError
    // before changing anything.
    qrn::ValueHandle scriptHost(qrn::ValueList& arguments);
    qrn::ValueHandle scriptSetHostName(qrn::ValueList& arguments);
    qrn::ValueHandle scriptConnect(qrn::ValueList& arguments);
    qrn::ValueHandle scriptConnectionStatus(qrn::ValueList& arguments);
    qrn::ValueHandle scriptMultiplayerActive(qrn::ValueList& arguments);
    qrn::ValueHandle scriptIsServer(qrn::ValueList& arguments);
    qrn::ValueHandle scriptDisconnect(qrn::ValueList& arguments);
    qrn::ValueHandle scriptFindServers(qrn::ValueList& arguments);
    qrn::ValueHandle scriptStopSearch(qrn::ValueList& arguments);
    qrn::ValueHandle scriptEnableMultiplayer(qrn::ValueList& arguments);
    qrn::ValueHandle scriptChangeList(qrn::ValueList& arguments);
    qrn::ValueHandle scriptClearList(qrn::ValueList& arguments);
    qrn::ValueHandle scriptSendTextMessage(qrn::ValueList& arguments);
    qrn::ValueHandle scriptSetPlayerName(qrn::ValueList& arguments);
    qrn::ValueHandle scriptPlayerName(qrn::ValueList& arguments);
    qrn::ValueHandle scriptPlayerScore(qrn::ValueList& arguments);
    qrn::ValueHandle scriptPlayerKills(qrn::ValueList& arguments);
    qrn::ValueHandle scriptPlayerDeaths(qrn::ValueList& arguments);
    qrn::ValueHandle scriptSetPlayerCar(qrn::ValueList& arguments);
    qrn::ValueHandle scriptSetPlayerTeam(qrn::ValueList& arguments);
    qrn::ValueHandle scriptPlayerTeam(qrn::ValueList& arguments);
    qrn::ValueHandle scriptSetMapToLoad(qrn::ValueList& arguments);
    qrn::ValueHandle scriptSetAllowedWeapons(qrn::ValueList& arguments);
    qrn::ValueHandle scriptSetAllowedCars(qrn::ValueList& arguments);
    qrn::ValueHandle scriptSetMapCycle(qrn::ValueList& arguments);
    qrn::ValueHandle scriptSetRadarSettings(qrn::ValueList& arguments);
    qrn::ValueHandle scriptSetTimeLimit(qrn::ValueList& arguments);
    qrn::ValueHandle scriptSetFragLimit(qrn::ValueList& arguments);
    qrn::ValueHandle scriptSetMaxPlayers(qrn::ValueList& arguments);
    qrn::ValueHandle scriptRequestSpawn(qrn::ValueList& arguments);
    qrn::ValueHandle scriptCurrMap(qrn::ValueList& arguments);
    qrn::ValueHandle scriptNextMap(qrn::ValueList& arguments);
    qrn::ValueHandle scriptPrevMap(qrn::ValueList& arguments);
    qrn::ValueHandle scriptLoadMap(qrn::ValueList& arguments);
    qrn::ValueHandle scriptTeamPlay(qrn::ValueList& arguments);
    qrn::ValueHandle scriptMaxTeams(qrn::ValueList& arguments);
    qrn::ValueHandle scriptTeamName(qrn::ValueList& arguments);
    qrn::ValueHandle scriptSetTeamColor(qrn::ValueList& arguments);
    qrn::ValueHandle scriptTeamColor(qrn::ValueList& arguments);

    // Handlers of the client's packages.
    void on_heartbeat(net::netPackage* package);
    void on_you_are(net::netPackage* package);
    void on_enum_host_response(net::netPackage* package);
    void on_async_op_complete(net::netPackage* package);
    void on_connection_complete(net::netPackage* package);
    void on_terminate_session(net::netPackage* package);
    void on_player_info(net::netPackage* package);
    void on_remove_player(net::netPackage* package);
    void on_client_text_message(net::netPackage* package);
    void on_send_complete(net::netPackage* package);
    void on_change_player_name(net::netPackage* package);
    void on_current_map(net::netPackage* package);
    void on_map_complete(net::netPackage* package);
    void on_player_score(net::netPackage* package);
    void on_team_score(net::netPackage* package);
    void on_changeable_info(net::netPackage* package);
    void on_archive(net::netPackage* package);
    void on_invalidate_archive(net::netPackage* package);
    // Radar settings belong to a game's radar: outside a game they are refused.
    void on_radar(net::netPackage* package);
    // A player name as received, cut to kMaxPlayerNameLength with a log line
    // naming the handler when longer.
    static std::string receivedName(const std::string& name, const char* handler);
};
