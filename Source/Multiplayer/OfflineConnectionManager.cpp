// The connection manager of a program without network sessions: it is always
// idle, answers the identity between object handles and network ids, serves no
// archives, and refuses to host or join with one debug line. The menus still
// find it as their "ConnectionManager" script object.
#include <array>

#include "Source/Multiplayer/ConnectionManager.h"
#include "engine/script/script.h"
#include "platform/win32/debug_output.h"

struct ConnectionManager::State {
    // Players without a team first, then the six teams.
    std::array<Color, 7> team_colors{
        {{1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}}};
};

ConnectionManager::ConnectionManager() : state_(std::make_unique<State>()) {}
ConnectionManager::~ConnectionManager() = default;

std::string ConnectionManager::name() const { return "ConnectionManager"; }

void ConnectionManager::addScriptObjects(qrn::Script& script) { script.add_scriptable(this); }
void ConnectionManager::collectListBoxes(std::vector<qrn::Renderable*>&) {}
ScriptListBox* ConnectionManager::messageList() { return nullptr; }
ScriptListBox* ConnectionManager::playerList() { return nullptr; }
ScriptListBox* ConnectionManager::teamList() { return nullptr; }
net::netClient* ConnectionManager::client() { return nullptr; }
net::netHost* ConnectionManager::hostInterface() { return nullptr; }
bool ConnectionManager::multiplayerActive() const { return false; }
std::uint32_t ConnectionManager::state() const { return kIdle; }

void ConnectionManager::host() { win32::OutputDebugStringA("ConnectionManager: network sessions are not available\n"); }

void ConnectionManager::connect(const std::string& address)
{
    win32::OutputDebugStringA("ConnectionManager: cannot join " + address + ": network sessions are not available\n");
}

void ConnectionManager::disconnect(bool) {}
void ConnectionManager::update() {}
std::int32_t ConnectionManager::toNetworkId(std::uint32_t handle) { return static_cast<std::int32_t>(handle); }
std::int32_t ConnectionManager::fromNetworkId(std::uint32_t network_id) { return static_cast<std::int32_t>(network_id); }

ConnectionManager::Color ConnectionManager::getTeamColor(std::int32_t team) const
{
    const std::int32_t index = team + 1;
    return index >= 0 && index < 7 ? state_->team_colors[static_cast<std::size_t>(index)] : state_->team_colors[0];
}

std::uint32_t ConnectionManager::localPlayerHandle() const { return 0; }
bool ConnectionManager::teamPlay() const { return false; }
void ConnectionManager::expireMessages(float) {}
qrn::Archive* ConnectionManager::requestArchive(const std::string&) { return nullptr; }
