// The connection manager's sessions: construction with the client, the host,
// the list boxes and the client's handlers; hosting, joining, leaving; the
// pass that delivers the queued packages; network ids and team colours.
#include "Source/Multiplayer/ConnectionManager.h"

#include <optional>
#include <string>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManagerState.h"
#include "Source/Multiplayer/Packages/MatchPackages.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/Multiplayer/Server.h"
#include "Source/Shell/font_cache.h"
#include "Source/Shell/script_database.h"
#include "Source/Shell/text_console.h"
#include "engine/text/text.h"
#include "Source/net/netSystem.h"
#include "engine/script/script.h"
#include "platform/win32/debug_output.h"

namespace {

constexpr const char* kLoopbackAddress = "127.0.0.1";

bool succeeded(dplay8::HRESULT result) { return static_cast<std::int32_t>(result) >= 0; }

}  // namespace

ConnectionManager::State::State(ConnectionManager& owner) : self(owner) {}
ConnectionManager::State::~State() = default;

ConnectionManager::ConnectionManager() : state_(std::make_unique<State>(*this))
{
    State& s = *state_;
    s._teamColors.fill(Color{0.0f, 0.0f, 0.0f, 1.0f});
    if (net::netSystem* system = net::netSystem::instance()) system->maxPlayers = 21;

    s._serverList = std::make_unique<ScriptListBox>("ServerList", 6, 3);
    s._messageList = std::make_unique<ScriptListBox>("MessageList", 6, 1);
    s._playerList = std::make_unique<ScriptListBox>("PlayerList", 20, 4);
    s._teamList = std::make_unique<ScriptListBox>("TeamList", 6, 4);
    qrn::Font* font = FontCache::instance() != nullptr ? FontCache::instance()->find_font("quellit") : nullptr;
    for (ScriptListBox* box : {s._serverList.get(), s._messageList.get(), s._playerList.get(), s._teamList.get()})
        box->setFont(font);
    s._playerList->setSorted(true);
    s._teamList->setSorted(true);
    s._messageList->setMultiline(true);
    s._messageList->setColumnFiller("  ");

    s._lastConnectResult = 0;
    s._client = std::make_unique<net::netClient>();
    net::netClient& client = *s._client;
    client.addHandler(HeartBeat::kTypeId, 0, &s, &State::on_heartbeat);
    client.addHandler(YouAre::kTypeId, 0, &s, &State::on_you_are);
    client.addHandler(net::kEnumHostResponseTypeId, 0, &s, &State::on_enum_host_response);
    client.addHandler(net::kAsynOpCompleteTypeId, 0, &s, &State::on_async_op_complete);
    client.addHandler(net::kConnectionCompleteTypeId, 0, &s, &State::on_connection_complete);
    client.addHandler(net::kTerminateSessionTypeId, 0, &s, &State::on_terminate_session);
    client.addHandler(PlayerInfoPackage::kTypeId, 0, &s, &State::on_player_info);
    client.addHandler(RemovePlayerPackage::kTypeId, 0, &s, &State::on_remove_player);
    client.addHandler(TextMessage::kTypeId, 0, &s, &State::on_client_text_message);
    client.addHandler(net::kSendCompleteTypeId, 0, &s, &State::on_send_complete);
    client.addHandler(ChangePlayerName::kTypeId, 0, &s, &State::on_change_player_name);
    client.addHandler(CurrentMapPackage::kTypeId, 0, &s, &State::on_current_map);
    client.addHandler(MapCompletePackage::kTypeId, 0, &s, &State::on_map_complete);
    client.addHandler(PlayerScorePackage::kTypeId, 0, &s, &State::on_player_score);
    client.addHandler(TeamScorePackage::kTypeId, 0, &s, &State::on_team_score);
    client.addHandler(ChangeableInfoPackage::kTypeId, 0, &s, &State::on_changeable_info);
    client.addHandler(ArchivePackage::kTypeId, 0, &s, &State::on_archive);
    client.addHandler(InvalidateArchivePackage::kTypeId, 0, &s, &State::on_invalidate_archive);
    client.addHandler(RadarPackage::kTypeId, 0, &s, &State::on_radar);

    const dplay8::HRESULT clientResult = client.create();
    s._host = std::make_unique<net::netHost>();
    const dplay8::HRESULT hostResult = s._host->init();
    s._networkAvailable = succeeded(clientResult) && succeeded(hostResult) ? 1 : 0;

    s._teamColors = {{{1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}}};

    // Settings stores read the host's copy while a session runs, never outside one.
    ScriptDatabase::set_remote_loader([this](const std::string& path) -> qrn::Archive* {
        return multiplayerActive() ? requestArchive(path) : nullptr;
    });
}

ConnectionManager::~ConnectionManager()
{
    ScriptDatabase::set_remote_loader({});
    State& s = *state_;
    // The server retires its handlers on the host, so it goes first.
    s._server.reset();
    s._client.reset();
    s._host.reset();
    s._serverList.reset();
    s._messageList.reset();
    s._playerList.reset();
    s._teamList.reset();
    for (State::RecordList& list : s._serverRecords) list.clear();
    s.clearArchiveCache();
}

std::string ConnectionManager::name() const { return "ConnectionManager"; }

void ConnectionManager::addScriptObjects(qrn::Script& script)
{
    State& s = *state_;
    script.add_scriptable(this);
    script.add_scriptable(s._serverList.get());
    script.add_scriptable(s._messageList.get());
    script.add_scriptable(s._playerList.get());
    script.add_scriptable(s._teamList.get());
}

void ConnectionManager::collectListBoxes(std::vector<qrn::Renderable*>& out)
{
    State& s = *state_;
    out.push_back(s._serverList.get());
    out.push_back(s._messageList.get());
    out.push_back(s._playerList.get());
    out.push_back(s._teamList.get());
}

ScriptListBox* ConnectionManager::messageList() { return state_->_messageList.get(); }
ScriptListBox* ConnectionManager::playerList() { return state_->_playerList.get(); }
ScriptListBox* ConnectionManager::teamList() { return state_->_teamList.get(); }
net::netClient* ConnectionManager::client() { return state_->_client.get(); }
net::netHost* ConnectionManager::hostInterface() { return state_->_host.get(); }

bool ConnectionManager::multiplayerActive() const
{
    return state_->_state == kConnected || state_->_state == kHosting;
}

std::uint32_t ConnectionManager::state() const { return state_->_state; }

void ConnectionManager::State::cancelSearch()
{
    _client->cancel(_enumHandle);
    _enumHandle = 0;
    _state = kIdle;
}

void ConnectionManager::State::abandonHosting(std::int32_t result)
{
    _server.reset();
    _client->close();
    _client->create();
    _host->close();
    _host->init();
    _state = kIdle;
    _lastConnectResult = result;
}

void ConnectionManager::host()
{
    State& s = *state_;
    if (s._state == kSearching) s.cancelSearch();
    if (s._state != kIdle) return;
    s._playerList->clear();

    // A session that cannot start is no session: nobody could join it.
    if (!s._host->host()) {
        const dplay8::HRESULT code = s._host->lastHostResult();
        s.abandonHosting(static_cast<std::int32_t>(code != dplay8::DPN_OK ? code : dplay8::E_FAIL));
        return;
    }
    s._host->processAll();
    const net::netSystem* system = net::netSystem::instance();
    s._server = std::make_unique<Server>(s._host.get(), system != nullptr ? system->hostName() : std::string());

    // This program's own player joins over the loopback address, on the port
    // the session really listens on (the session port unless it was taken
    // from the system).
    bool joined = false;
    if (const std::uint32_t port = s._host->hostedPort(); port != 0) {
        net::netEnumHostResponse loopback;
        loopback.hostAddress = kLoopbackAddress;
        loopback.port = std::to_string(port);
        joined = s._client->connect(loopback, 0, nullptr, nullptr);
    } else {
        joined = s._client->connect(kLoopbackAddress, 0, nullptr, nullptr);
    }
    if (!joined) {
        s.abandonHosting(static_cast<std::int32_t>(dplay8::DPNERR_NOCONNECTION));
        return;
    }
    s._state = kHosting;
    s._client->processAll();
}

void ConnectionManager::connect(const std::string& address)
{
    State& s = *state_;
    // A server picked from the search's own list is the one to join: its
    // answer is kept before the search ends and its records go.
    const std::int32_t selected = s._serverList->selectedLine();
    std::optional<net::netEnumHostResponse> picked;
    if (selected >= 0)
        if (const State::ServerRecord* record = s.recordOfLine(s._serverList->lineId(selected)))
            picked = record->answer;
    if (s._state == kSearching) {
        s.cancelSearch();
        s.clearServerRecords(s._currentServerList);
    }
    if (s._state != kIdle) return;

    s._lastConnectResult = 0;
    bool started = false;
    if (selected >= 0) {
        s._state = kConnecting;
        if (picked) started = s._client->connect(*picked, 0, &s._connectHandle, nullptr);
    } else if (_ipBox != nullptr && _ipBox->line_count() > 0) {
        started = s._client->connect(_ipBox->typed_text(0), 0, &s._connectHandle, nullptr);
        s._state = kConnecting;
    } else if (!address.empty()) {
        started = s._client->connect(address, 0, &s._connectHandle, nullptr);
        s._state = kConnecting;
    }
    s._playerList->clear();
    if (!started) {
        s._state = kIdle;
        s._connectHandle = 0;
        s._lastConnectResult = static_cast<std::int32_t>(dplay8::DPNERR_NOCONNECTION);
    }
}

void ConnectionManager::disconnect(bool serverEnded)
{
    State& s = *state_;
    switch (s._state) {
    case kConnecting:
        s._client->cancel(s._connectHandle);
        s._connectHandle = 0;
        s._client->create();
        s._state = kIdle;
        break;
    case kConnected:
        if (!serverEnded) s._client->close();
        s._client->create();
        s._state = kIdle;
        break;
    case kHosting:
        s._server.reset();
        s._client->close();
        s._client->create();
        s._host->close();
        s._host->init();
        s._state = kIdle;
        break;
    default:
        s._client->close();
        s._client->create();
        s._host->close();
        s._host->init();
        break;
    }
}

void ConnectionManager::update()
{
    State& s = *state_;
    if (s._host) s._host->processAll();
    s._client->processAll();
    s.reportDroppedMessages();
    s.expireServers();
    s.showSelectedAddress();
    // The server's update may end the session and delete the server: it comes last.
    if (s._server) s._server->update();
    if (_heartbeatConsumed) {
        _heartbeatSeen = 0;
        _heartbeatConsumed = 0;
    }
}

void ConnectionManager::State::reportDroppedMessages()
{
    const auto note = [](net::netIoInterface* io, std::uint32_t& reported, const char* whose) {
        if (io == nullptr || io->droppedPackages() == reported) return;
        const std::string line = "ConnectionManager::update - dropped " +
                                 std::to_string(io->droppedPackages() - reported) + " messages of " + whose +
                                 ": more than " + std::to_string(net::kMaxQueuedReceivedBytes) +
                                 " bytes of them waited.\n";
        win32::OutputDebugStringA(line);
        net::netLogWrite(line);
        reported = io->droppedPackages();
    };
    note(_client.get(), _reportedClientDrops, "the host");
    note(_host.get(), _reportedHostDrops, "the players");
}

void ConnectionManager::State::on_heartbeat(net::netPackage*)
{
    self._heartbeatSeen = 1;
    self._heartbeatConsumed = 0;
}

void ConnectionManager::State::on_async_op_complete(net::netPackage* package)
{
    const auto& done = static_cast<const net::netAsynOpComplete&>(*package);
    if (done.asyncHandle == _enumHandle && _state == kSearching) {
        _enumHandle = 0;
        _state = kIdle;
    } else if (done.asyncHandle == _connectHandle && _state == kConnecting) {
        _connectHandle = 0;
    }
}

void ConnectionManager::State::on_connection_complete(net::netPackage* package)
{
    const auto& done = static_cast<const net::netConnectionComplete&>(*package);
    // Only an attempt still under way has an outcome: one the player cancelled
    // (Back, or a search in its place) is neither a failure nor a session.
    if (done.result == static_cast<std::uint32_t>(dplay8::DPNERR_USERCANCEL) ||
        (_state != kConnecting && _state != kHosting))
        return;
    _connectHandle = 0;
    if (done.result != 0) {
        // The own player could not join the hosted session: nobody plays in it.
        if (_state == kHosting) self.disconnect(false);
        _state = kIdle;
        _lastConnectResult = static_cast<std::int32_t>(done.result);
        return;
    }
    _lastConnectResult = 0;
    WhoAmI who;
    _client->send(who, &_sendHandle, 0);
    SetPlayerName named;
    named.playerName = _playerName;
    _client->send(named, &_sendHandle, 0);
    if (_state == kConnecting) _state = kConnected;
}

void ConnectionManager::State::on_terminate_session(net::netPackage*) { self.disconnect(true); }

void ConnectionManager::State::on_send_complete(net::netPackage*) {}
void ConnectionManager::State::on_map_complete(net::netPackage*) {}

std::int32_t ConnectionManager::toNetworkId(std::uint32_t handle)
{
    if (!multiplayerActive()) return static_cast<std::int32_t>(handle);
    if (_gameWorld == nullptr) return -1;
    ObjectManager* objects = _gameWorld->playfield().object_manager();
    Target* target = objects != nullptr ? objects->object_from_handle(static_cast<ObjectHandle>(handle)) : nullptr;
    if (target == nullptr || !target->is_a(class_id::CarController)) return -1;
    return static_cast<std::int32_t>(static_cast<CarController*>(target)->net_key);
}

std::int32_t ConnectionManager::fromNetworkId(std::uint32_t network_id)
{
    if (!multiplayerActive()) return static_cast<std::int32_t>(network_id);
    if (_gameWorld == nullptr) return -1;
    CarController* car = _gameWorld->playfield().find_car_by_id(network_id);
    return car != nullptr ? car->handle() : -1;
}

ConnectionManager::Color ConnectionManager::getTeamColor(std::int32_t team) const
{
    const std::int64_t index = std::int64_t(team) + 1;
    return index >= 0 && index < 7 ? state_->_teamColors[static_cast<std::size_t>(index)] : state_->_teamColors[0];
}

std::uint32_t ConnectionManager::localPlayerHandle() const { return state_->_localPlayerHandle; }
bool ConnectionManager::teamPlay() const { return state_->_teamPlay != 0; }
