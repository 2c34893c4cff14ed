// The map cycle and the multiplayer script: loading a map with its script,
// the ready group of each map, the end of a map and the moves of the cycle.

#include <chrono>
#include <stdexcept>
#include <thread>

#include "Source/Multiplayer/Packages/MatchPackages.h"
#include "Source/Multiplayer/ServerState.h"
#include "Source/Shell/context.h"
#include "Source/Shell/data_file_index.h"
#include "Source/net/netEvents.h"
#include "Source/net/netHost.h"
#include "Source/net/netSystem.h"
#include "engine/io/archive.h"
#include "engine/io/file_data_store.h"
#include "engine/scene/application_clock.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"

namespace {

constexpr const char* kCallbackNames[] = {
    "init", "exit", "kill", "enter", "leave", "requestSpawn", "requestJoinTeam", "requestChangeName",
    "playerDisconnect", "playerConnect"};
static_assert(std::size(kCallbackNames) == static_cast<std::size_t>(ServerCallback::count));

// Dispatches the queued events of `typeId` until `done` holds or `seconds`
// have passed; answers done().
template <class Done>
bool waitForEvent(net::netHost& host, std::uint32_t typeId, double seconds, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        host.processType(typeId);
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

bool Server::State::hasCallback(ServerCallback which) const
{
    return static_cast<bool>(_callbacks[static_cast<std::size_t>(which)]);
}

bool Server::State::call(ServerCallback which, qrn::ValueList arguments)
{
    // A copy: the callback may load another map and so replace the table.
    const qrn::ValueHandle callback = _callbacks[static_cast<std::size_t>(which)];
    if (!callback) return false;
    callback->call(arguments, callback);
    return true;
}

void Server::State::dropScript()
{
    for (auto& callback : _callbacks) callback = {};
    if (!_script) return;
    if (Context* context = Context::instance())
        if (context->callback_object().context() == _script.get()) context->callback_object().set_context(nullptr);
    _script.reset();
}

void Server::callEnter(std::uint32_t net_key, const std::string& area)
{
    state_->call(ServerCallback::enter,
                 {qrn::Integer::create(static_cast<std::int32_t>(net_key)), qrn::String::create(area)});
}

void Server::callLeave(std::uint32_t net_key, const std::string& area)
{
    state_->call(ServerCallback::leave,
                 {qrn::Integer::create(static_cast<std::int32_t>(net_key)), qrn::String::create(area)});
}

void Server::setTimeLimit(float seconds) { state_->_timeLimit = seconds; }
void Server::setFragLimit(std::int32_t kills) { state_->_fragLimit = kills; }

void Server::setRadar(bool enabled, float range)
{
    state_->_radarEnabled = enabled;
    state_->_radarRange = range;
}

void Server::resetForMap()
{
    State& s = *state_;
    s._gameMode = 0;
    s._maxTeams = 2;
    s._changeables.clear();
    s._cars.clear();
    s._mapDescription.clear();
    for (auto& [id, player] : s._players) {
        player.ready = false;
        player.alive = false;
        player.formerCars.clear();
        player.sendAllowed = true;
        player.score = player.deaths = player.kills = 0;
        player.team = -1;
        player.countedTeam = -1;
    }
    s._teams.clear();

    if (s._host != nullptr) {
        net::netHost& host = *s._host;
        bool groupGone = true;
        if (s._readyGroup != kNoGroup) {
            host.destroyGroup(s._readyGroup);
            groupGone = waitForEvent(host, net::kDestroyGroupTypeId, s.groupEventWait,
                                     [&] { return s._readyGroup == kNoGroup; });
            if (!groupGone) {
                net::netLogWrite("Server: the ready group was not destroyed; nothing is broadcast on this map\n");
                s._readyGroup = kNoGroup;
            }
        }
        if (groupGone) {
            const bool created =
                host.createGroup("Ready Players Group", kReadyGroupContext) == dplay8::DPN_OK &&
                waitForEvent(host, net::kCreateGroupTypeId, s.groupEventWait, [&] { return s._readyGroup != kNoGroup; });
            if (!created)
                net::netLogWrite("Server: the ready group could not be created; nothing is broadcast on this map\n");
        }
    }
    s._betweenMaps = false;
    s._timePlayed = 0.0f;
    s._spawnPoints.clear();
}

void Server::loadMap(const std::string& mapName)
{
    State& s = *state_;
    resetForMap();
    s._currentMap = mapName;
    CurrentMapPackage announce;

    s.call(ServerCallback::exit, {});
    s.dropScript();

    std::string folder;
    std::string path;
    if (DataFileIndex::find_file("maps", mapName, folder) && !folder.empty()) path = folder + "mp_script.qsf";
    if (path.empty()) throw std::runtime_error(kScriptMissing);
    auto store = std::make_unique<qrn::FileDataStore>(path, win32::OPEN_EXISTING, win32::GENERIC_READ,
                                                      win32::FILE_SHARE_READ);
    if (!store->is_open() || store->size() > 0xFFFFFFFFu) throw std::runtime_error(kScriptMissing);
    const auto size = static_cast<std::uint32_t>(store->size());
    qrn::Archive archive(path, std::move(store), 0, size, false);

    auto script = std::make_unique<qrn::Script>();
    script->add_scriptable(this);
    Context* context = Context::instance();
    if (context != nullptr) {
        for (const char* name : {"Callback", "ScriptDatabase", "RemoteCall"})
            if (qrn::Scriptable* object = context->script_object(name)) script->add_scriptable(object);
    }
    script->load(archive);
    s._script = std::move(script);
    if (context != nullptr) context->callback_object().set_context(s._script.get());
    const qrn::ScopeHandle scope = s._script->context();
    for (std::size_t i = 0; i < s._callbacks.size(); ++i) s._callbacks[i] = scope->lookup(kCallbackNames[i], false);

    s._initRunning = true;
    try {
        s.call(ServerCallback::init, {});
    } catch (...) {
        s._initRunning = false;
        throw;
    }
    s._initRunning = false;
    s._reportMode = "openplaying";
    s._reportStateChanged = true;

    s.fillCurrentMap(announce);
    if (!s._players.empty()) s.sendAll(announce);
}

void Server::endMap(std::int32_t reason)
{
    State& s = *state_;
    if (s._betweenMaps) return;
    s._reportMode = "loadingnextmap";
    s._reportStateChanged = true;
    s._betweenMaps = true;
    s._mapEndTime = qrn::ApplicationClock::reading().seconds;

    net::netCollectionPackage scores;
    for (auto& [id, player] : s._players) {
        scores.add(State::playerScore(player));
        player.ready = false;
    }
    for (std::size_t i = 0; i < s._teams.size() && i < static_cast<std::size_t>(s._maxTeams); ++i)
        scores.add(s.teamScore(i));
    MapCompletePackage complete;
    complete.nextMap = nextMapName();
    complete.reason = reason;
    scores.add(complete);
    s.sendAll(scores);
}

bool Server::loadCycleFrom(std::int32_t position)
{
    State& s = *state_;
    const auto size = static_cast<std::int32_t>(s._mapCycle.size());
    for (std::int32_t step = 0; step < size; ++step) {
        s._mapCycleIndex = (position + step) % size;
        try {
            loadMap(s._mapCycle[static_cast<std::size_t>(s._mapCycleIndex)]);
            return true;
        } catch (const std::runtime_error& error) {
            if (std::string(error.what()) != kScriptMissing) throw;
            net::netLogWrite("Server: map \"" + s._currentMap + "\": " + error.what() + "\n");
        }
    }
    net::netLogWrite(std::string("Server: no map of the cycle can be played: ") + kScriptMissing + "\n");
    return false;
}

void Server::loadNextMap()
{
    State& s = *state_;
    ++s._mapCycleIndex;
    if (s._mapCycleIndex < 0 || s._mapCycleIndex >= static_cast<std::int32_t>(s._mapCycle.size()))
        s._mapCycleIndex = 0;
    if (s._mapCycle.empty()) return;
    loadMap(s._mapCycle[static_cast<std::size_t>(s._mapCycleIndex)]);
}

void Server::setMapCycle(const std::vector<std::string>& maps)
{
    State& s = *state_;
    s._mapCycle = maps;
    s._mapCycleIndex = 0;
    if (maps.empty()) return;
    if (!loadCycleFrom(0)) throw std::runtime_error(kScriptMissing);
}

std::string Server::nextMapName() const
{
    const State& s = *state_;
    if (s._mapCycle.empty()) return {};
    const std::int32_t next = s._mapCycleIndex + 1;
    if (next < 0 || next >= static_cast<std::int32_t>(s._mapCycle.size())) return s._mapCycle.front();
    return s._mapCycle[static_cast<std::size_t>(next)];
}

void Server::selectNextMap()
{
    State& s = *state_;
    ++s._mapCycleIndex;
    if (s._mapCycle.empty() || s._mapCycleIndex < 0 || s._mapCycleIndex >= static_cast<std::int32_t>(s._mapCycle.size()))
        s._mapCycleIndex = 0;
}

void Server::selectPreviousMap()
{
    State& s = *state_;
    --s._mapCycleIndex;
    const auto size = static_cast<std::int32_t>(s._mapCycle.size());
    if (size == 0)
        s._mapCycleIndex = -1;
    else if (s._mapCycleIndex < 0 || s._mapCycleIndex >= size)
        s._mapCycleIndex = size - 1;
}
