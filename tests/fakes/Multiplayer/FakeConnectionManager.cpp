#include "tests/fakes/Multiplayer/FakeConnectionManager.h"

#include "engine/io/archive.h"

ConnectionManager::ConnectionManager() : state_(std::make_unique<State>()) {}
ConnectionManager::~ConnectionManager() = default;

std::string ConnectionManager::name() const { return "ConnectionManager"; }
// The offline manager offers scripts nothing beyond the base's "name".
void ConnectionManager::bind(const qrn::ScopeHandle& scope, qrn::MemberList& members)
{
    Scriptable::bind(scope, members);
}

void ConnectionManager::addScriptObjects(qrn::Script& script) { state_->log.add("addScriptObjects", &script); }
void ConnectionManager::collectListBoxes(std::vector<qrn::Renderable*>& out)
{
    state_->log.add("collectListBoxes", out.size());
    out.insert(out.end(), state_->list_boxes.begin(), state_->list_boxes.end());
}
ScriptListBox* ConnectionManager::messageList() { return nullptr; }
ScriptListBox* ConnectionManager::playerList() { return nullptr; }
ScriptListBox* ConnectionManager::teamList() { return nullptr; }
net::netClient* ConnectionManager::client()
{
    if (state_->client != nullptr) return state_->client;
    if (!multiplayerActive()) return nullptr;
    if (!state_->recording_client) state_->recording_client = std::make_unique<RecordingClient>(state_->log);
    return state_->recording_client.get();
}
net::netHost* ConnectionManager::hostInterface() { return state_->host; }

bool ConnectionManager::multiplayerActive() const { return state_->state == kConnected || state_->state == kHosting; }

std::uint32_t ConnectionManager::state() const { return state_->state; }

void ConnectionManager::host()
{
    state_->log.add("host");
    if (state_->state == kIdle || state_->state == kSearching) state_->state = kHosting;
}

void ConnectionManager::connect(const std::string& address) { state_->log.add("connect", address); }

void ConnectionManager::disconnect(bool serverEnded)
{
    state_->log.add("disconnect", serverEnded);
    state_->state = kIdle;
}

void ConnectionManager::abandonSession(const std::string& line)
{
    state_->log.add("abandonSession", line);
    state_->state = kIdle;
}

void ConnectionManager::update() { state_->log.add("update"); }

std::int32_t ConnectionManager::toNetworkId(std::uint32_t handle)
{
    if (!multiplayerActive()) return static_cast<std::int32_t>(handle);
    const auto found = state_->to_network.find(handle);
    return found != state_->to_network.end() ? found->second : -1;
}

std::int32_t ConnectionManager::fromNetworkId(std::uint32_t network_id)
{
    if (!multiplayerActive()) return static_cast<std::int32_t>(network_id);
    const auto found = state_->from_network.find(network_id);
    return found != state_->from_network.end() ? found->second : -1;
}

ConnectionManager::Color ConnectionManager::getTeamColor(std::int32_t team) const
{
    const std::int32_t index = team + 1;
    return index >= 0 && index < 7 ? state_->team_colors[static_cast<std::size_t>(index)] : state_->team_colors[0];
}

std::uint32_t ConnectionManager::localPlayerHandle() const { return state_->local_player_handle; }
bool ConnectionManager::teamPlay() const { return state_->team_play; }
void ConnectionManager::expireMessages(float seconds) { state_->log.add("expireMessages", seconds); }

qrn::Archive* ConnectionManager::requestArchive(const std::string& name)
{
    state_->log.add("requestArchive", name);
    const auto found = state_->archives.find(name);
    if (found == state_->archives.end() || found->second == nullptr) return nullptr;
    // As the real manager does, each call hands the caller an archive of its
    // own to destroy: a window over the served archive's bytes.
    const qrn::Archive& served = *found->second;
    return new qrn::Archive(served, 0, served.size(), false);
}
