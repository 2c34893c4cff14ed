// The connection manager's lobby: the server search with its two record
// lists and "ServerList", the chat lines, the player and team lines, the
// current map and the changeable map objects the server commands.
#include <algorithm>
#include <bit>
#include <cctype>
#include <string>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/MapNames.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/Landscape/MapRecords.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManagerState.h"
#include "Source/Multiplayer/Packages/MatchPackages.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/Shell/application.h"
#include "Source/Shell/data_file_index.h"
#include "Source/Shell/text_console.h"
#include "Source/net/netSystem.h"
#include "engine/render/renderable.h"
#include "engine/scene/application_clock.h"
#include "engine/scene/object3d.h"
#include "platform/win32/debug_output.h"

namespace {

constexpr float kServerExpiry = 10.0f;
// The chat keeps this many of its newest lines; older ones leave from the top.
constexpr std::int32_t kMaxMessageLines = 200;

float now() { return qrn::ApplicationClock::reading().seconds; }

std::array<float, 4> rgba(const ConnectionManager::Color& color) { return {color.r, color.g, color.b, color.a}; }

std::string upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A fault in what the server sent: noted in the debug output and the net
// log; the package is dropped and the session goes on.
void report(const std::string& text)
{
    win32::OutputDebugStringA(text + "\n");
    net::netLogWrite(text + "\n");
}

void showModels(AnimatedObject& animated, bool visible)
{
    for (qrn::Object3D* model : {animated.object, animated.node})
        if (auto* drawn = dynamic_cast<qrn::Renderable*>(model)) drawn->set_visible(visible);
}

}  // namespace

// ---------------------------------------------------------------- server search

void ConnectionManager::findServers(std::uint32_t list)
{
    State& s = *state_;
    if (list > 1) return;
    // A session goes on: a search in its place would hide it from the player
    // and from Back.
    if (s._state == kConnected || s._state == kHosting) return;
    if (s._state == kSearching && list == s._currentServerList) return;
    // The newest pick wins, as a join ends a search: a join under way ends
    // here, so that nothing the player no longer waits for can pull him in.
    if (s._state == kConnecting) disconnect(false);
    if (s._state == kSearching) s._client->cancel(s._enumHandle);
    s._currentServerList = list;
    s.clearServerRecords(s._currentServerList);
    s.startSearch();
    s._state = kSearching;
}

void ConnectionManager::changeList(std::uint32_t list)
{
    State& s = *state_;
    if (list > 1) return;
    s._currentServerList = list;
    if (s._state == kSearching) s.cancelSearch();
    for (const auto& record : s._serverRecords[list]) s.addServerLine(*record, true);
}

void ConnectionManager::State::startSearch()
{
    _client->findServers(0, &_enumHandle, dplay8::INFINITE, nullptr);
}

void ConnectionManager::State::clearServerRecords(std::uint32_t which)
{
    RecordList& list = _serverRecords[which];
    for (const auto& record : list) {
        const std::int32_t line = _serverList->findLine(record->id);
        if (line >= 0) _serverList->removeLine(line);
    }
    list.clear();
}

std::int32_t ConnectionManager::State::findServerRecord(const net::netEnumHostResponse& answer) const
{
    const RecordList& list = _serverRecords[_currentServerList];
    for (std::size_t i = 0; i < list.size(); ++i) {
        const net::netEnumHostResponse& known = list[i]->answer;
        if (known.hostAddress == answer.hostAddress && known.port == answer.port) return static_cast<std::int32_t>(i);
    }
    return -1;
}

void ConnectionManager::State::addServerLine(const ServerRecord& record, bool upperCase)
{
    const net::netEnumHostResponse& answer = record.answer;
    _serverList->addLine({upperCase ? upper(answer.sessionName) : answer.sessionName, std::to_string(answer.pingMs),
                          answer.passwordRequired != 0 ? "YES" : "NO"},
                         record.id, 0);
}

ConnectionManager::State::ServerRecord* ConnectionManager::State::recordOfLine(std::uint32_t id)
{
    if (id == 0) return nullptr;
    for (RecordList& list : _serverRecords)
        for (auto& record : list)
            if (record->id == id) return record.get();
    return nullptr;
}

void ConnectionManager::State::on_enum_host_response(net::netPackage* package)
{
    // An answer still queued when the search ended belongs to no list.
    if (_state != kSearching) return;
    const auto& answer = static_cast<const net::netEnumHostResponse&>(*package);
    RecordList& list = _serverRecords[_currentServerList];
    const std::int32_t index = findServerRecord(answer);
    if (index < 0) {
        auto record = std::make_unique<ServerRecord>();
        record->id = _nextRecordId++;
        if (_nextRecordId == 0) _nextRecordId = 1;
        record->answer.hostAddress = answer.hostAddress;
        record->answer.port = answer.port;
        record->answer.sessionName = answer.sessionName;
        record->answer.pingMs = answer.pingMs;
        record->answer.passwordRequired = answer.passwordRequired;
        record->answer.lastSeen = now();
        addServerLine(*record, false);
        // A progress marker for the logs: a search found a server it had not listed.
        win32::OutputDebugStringA("ConnectionManager: the search lists a server at " + answer.hostAddress + ":" +
                                  answer.port + "\n");
        list.push_back(std::move(record));
        return;
    }
    ServerRecord& record = *list[static_cast<std::size_t>(index)];
    record.answer.sessionName = answer.sessionName;
    record.answer.pingMs = answer.pingMs;
    record.answer.lastSeen = now();
    const std::int32_t line = _serverList->findLine(record.id);
    if (line < 0) {
        addServerLine(record, false);
        return;
    }
    _serverList->setCellText(line, 0, record.answer.sessionName);
    _serverList->setCellText(line, 1, std::to_string(record.answer.pingMs));
}

void ConnectionManager::State::expireServers()
{
    if (!_serverList) return;
    const float seconds = now();
    RecordList& list = _serverRecords[0];
    for (auto it = list.begin(); it != list.end();) {
        if (seconds - (*it)->answer.lastSeen >= kServerExpiry) {
            const std::int32_t line = _serverList->findLine((*it)->id);
            if (line >= 0) _serverList->removeLine(line);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

void ConnectionManager::State::showSelectedAddress()
{
    TextConsole* box = self._ipBox;
    if (box == nullptr) return;
    const std::int32_t selected = _serverList->selectedLine();
    if (selected < 0) return;
    box->clear();
    if (const ServerRecord* record = recordOfLine(_serverList->lineId(selected)))
        box->set_line(0, "%s", record->answer.hostAddress.c_str());
}

// ---------------------------------------------------------------- players and chat

void ConnectionManager::State::on_you_are(net::netPackage* package)
{
    _localPlayerHandle = static_cast<const YouAre&>(*package).playerHandle;
}

// A megabyte of name would stall the list boxes that fit it into their
// columns every frame.
std::string ConnectionManager::State::receivedName(const std::string& name, const char* handler)
{
    if (name.size() <= kMaxPlayerNameLength) return name;
    report(std::string("ConnectionManager::") + handler + " - cut a player name of " + std::to_string(name.size()) +
           " bytes to " + std::to_string(kMaxPlayerNameLength) + ".");
    return name.substr(0, kMaxPlayerNameLength);
}

void ConnectionManager::State::on_player_info(net::netPackage* package)
{
    const auto& info = static_cast<const PlayerInfoPackage&>(*package);
    const std::string name = receivedName(info.playerName, "on_player_info");
    const std::int32_t line = _playerList->findLine(info.playerHandle);
    if (line >= 0)
        _playerList->setCellText(line, 0, name);
    else
        _playerList->addLine({name, "0", "0", "0"}, info.playerHandle, 0);
}

void ConnectionManager::State::on_remove_player(net::netPackage* package)
{
    const std::int32_t line = _playerList->findLine(static_cast<const RemovePlayerPackage&>(*package).playerHandle);
    if (line >= 0) _playerList->removeLine(line);
}

void ConnectionManager::State::on_change_player_name(net::netPackage* package)
{
    const auto& renamed = static_cast<const ChangePlayerName&>(*package);
    const std::string name = receivedName(renamed.playerName, "on_change_player_name");
    if (renamed.playerHandle == _localPlayerHandle) _playerName = name;
    const std::int32_t line = _playerList->findLine(renamed.playerHandle);
    if (line >= 0)
        _playerList->setCellText(line, 0, name);
    else
        _playerList->addLine({name, "0", "0", "0"}, renamed.playerHandle, 0);
}

void ConnectionManager::State::scrollMessagesToEnd() { _messageList->scrollToEnd(); }

void ConnectionManager::State::addMessageLine(const std::string& text)
{
    // The arrival time travels in the line id.
    _messageList->addLine({text}, std::bit_cast<std::uint32_t>(now()), 0);
    while (_messageList->lineCount() > kMaxMessageLines) _messageList->removeLine(0);
    _messageList->updateLayout();
    scrollMessagesToEnd();
}

void ConnectionManager::State::on_client_text_message(net::netPackage* package)
{
    const std::string& text = static_cast<const TextMessage&>(*package).text;
    addMessageLine(text);
    // Every chat line in the program's log too, on one line of its own
    // whatever control characters the sender put in it.
    std::string line = "ConnectionManager::on_client_text_message - " + text;
    std::replace_if(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
    line += '\n';
    win32::OutputDebugStringA(line);
    net::netLogWrite(line);
}

void ConnectionManager::abandonSession(const std::string& line)
{
    disconnect(false);
    state_->addMessageLine(line);
}

void ConnectionManager::expireMessages(float seconds)
{
    State& s = *state_;
    ScriptListBox& box = *s._messageList;
    const float current = now();
    bool removed = false;
    for (std::int32_t i = 0; i < box.lineCount();) {
        if (current - std::bit_cast<float>(box.lineId(i)) > seconds) {
            box.removeLine(i);
            removed = true;
        } else {
            ++i;
        }
    }
    if (removed) s.scrollMessagesToEnd();
}

// ---------------------------------------------------------------- the match

void ConnectionManager::State::on_current_map(net::netPackage* package)
{
    // Left over from a session the player has left: it starts no game.
    if (!self.multiplayerActive()) return;
    const auto& map = static_cast<const CurrentMapPackage&>(*package);
    _teamPlay = map.teamPlay;
    // A count outside 0 .. kMaxTeams keeps the default of no teams.
    _maxTeams = 0;
    if (map.teamCount < 0 || map.teamCount > CurrentMapPackage::kMaxTeams)
        report("ConnectionManager::on_current_map - refused the team count " + std::to_string(map.teamCount) +
               ": it is not 0 to " + std::to_string(CurrentMapPackage::kMaxTeams) + ".");
    else
        _maxTeams = map.teamCount;
    for (std::int32_t team = 0; team < _maxTeams; ++team)
        _teamNames[static_cast<std::size_t>(team)] = map.teamName(team);
    _playerScore = 0;
    _playerKills = 0;
    _playerDeaths = 0;
    _changeables.clear();
    clearArchiveCache();

    // The name becomes a folder name: only a plain name of an installed map
    // is started; any other leaves the session and keeps the menus.
    std::string folder;
    if (!is_plain_data_name(map.mapName)) {
        report("ConnectionManager::on_current_map - refused a map name that cannot be a folder.");
        self.abandonSession("LEFT THE SESSION: THE HOST NAMED A MAP THAT CANNOT BE LOADED");
        return;
    }
    if (!DataFileIndex::find_file("maps", map.mapName, folder) || folder.empty()) {
        report("ConnectionManager::on_current_map - refused the map " + map.mapName + ": it is not installed.");
        self.abandonSession("LEFT THE SESSION: THE MAP " + upper(map.mapName) + " IS NOT INSTALLED");
        return;
    }
    if (Application* application = Application::instance()) application->request_game(map.mapName);
}

void ConnectionManager::State::on_player_score(net::netPackage* package)
{
    const auto& score = static_cast<const PlayerScorePackage&>(*package);
    const auto handle = static_cast<std::uint32_t>(score.playerHandle);
    if (handle == _localPlayerHandle) {
        _playerScore = score.score;
        _playerKills = score.kills;
        _playerDeaths = score.deaths;
    }
    ScriptListBox& box = *_playerList;
    std::int32_t line = box.findLine(handle);
    if (line >= 0) {
        box.setCellText(line, 1, std::to_string(score.score));
        box.setCellText(line, 2, std::to_string(score.kills));
        box.setCellText(line, 3, std::to_string(score.deaths));
    } else {
        box.addLine({"Cornholio", std::to_string(score.score), std::to_string(score.kills),
                     std::to_string(score.deaths)},
                    handle, 0);
    }
    box.setLineValue(box.findLine(handle), score.score);
    if (_teamPlay != 0) {
        if (handle == _localPlayerHandle) _playerTeam = score.team;
        const std::int64_t index = std::int64_t(score.team) + 1;
        if (index >= 0 && index <= 6)
            box.setLineColor(box.findLine(handle), rgba(_teamColors[static_cast<std::size_t>(index)]));
    } else {
        box.setLineColor(box.findLine(handle), box.lineColor());
    }
}

void ConnectionManager::State::on_team_score(net::netPackage* package)
{
    const auto& score = static_cast<const TeamScorePackage&>(*package);
    if (score.team < 0 || score.team > 5) {
        report("ConnectionManager::on_team_score - refused the score of team " + std::to_string(score.team) + ".");
        return;
    }
    const auto team = static_cast<std::uint32_t>(score.team);
    ScriptListBox& box = *_teamList;
    if (box.findLine(team) < 0) box.addLine({_teamNames[team], "0", "0", "0"}, team, 0);
    const std::int32_t line = box.findLine(team);
    box.setCellText(line, 1, std::to_string(score.score));
    box.setCellText(line, 2, std::to_string(score.kills));
    box.setCellText(line, 3, std::to_string(score.deaths));
    box.setLineValue(line, score.score);
    box.setLineColor(box.findLine(team), rgba(_teamColors[team + 1]));
}

void ConnectionManager::State::on_radar(net::netPackage* package)
{
    // In a game the radar takes the package (and refuses ranges it cannot use).
    if (self._gameWorld != nullptr) return;
    const auto& radar = static_cast<const RadarPackage&>(*package);
    report("ConnectionManager::on_radar - refused the radar range " + std::to_string(radar.range) +
           " outside a game.");
}

void ConnectionManager::State::on_changeable_info(net::netPackage* package)
{
    const auto& info = static_cast<const ChangeableInfoPackage&>(*package);
    GameWorld* world = self._gameWorld;
    if (world == nullptr) {
        report("ConnectionManager::on_changeable_info - cant receive this whitout a valid _gameWorld pointer.");
        return;
    }
    if (info.command == ChangeableInfoPackage::kAnnounce) {
        _changeables[info.changeableHandle] = info.changeableName;
        return;
    }
    const auto known = _changeables.find(info.changeableHandle);
    if (known == _changeables.end() || info.command > 4) return;
    ObjectManager* objects = world->playfield().object_manager();
    AnimatedObject* animated = objects != nullptr ? objects->find_animated_object(known->second) : nullptr;
    if (animated == nullptr) {
        report("ConnectionManager::on_changeable_info - invalid Animatable Object.");
        return;
    }
    switch (info.command) {
    case 0:
        showModels(*animated, true);
        break;
    case 1:
        showModels(*animated, false);
        break;
    case 2:
        animated->active = true;
        animated->ramp.set_value(0.0f);
        animated->ramp.set_rate(1.0f);
        break;
    case 3:
        animated->active = true;
        animated->ramp.set_value(animated->length);
        animated->ramp.set_rate(-1.0f);
        break;
    case 4:
        animated->active = false;
        animated->ramp.set_value(0.0f);
        animated->ramp.set_rate(1.0f);
        break;
    default:
        break;
    }
}
