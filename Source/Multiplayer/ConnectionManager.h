#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Core/ObjectHandle.h"
#include "engine/core/singleton.h"
#include "engine/script/scriptable.h"

namespace qrn {
class Archive;
class Renderable;
class Script;
}  // namespace qrn
namespace net {
class netClient;
class netHost;
}  // namespace net
class GameWorld;
class ScriptListBox;
class TextConsole;

// The program's side of a network session: joining, hosting, the lobby lists,
// the archives fetched from the host, and the translation between object
// handles and network ids. One exists for the whole run (the application makes
// it last); everything reaches it through instance(). Main thread only.
class ConnectionManager : public qrn::Scriptable, public qrn::Singleton<ConnectionManager> {
public:
    // Session states.
    static constexpr std::uint32_t kIdle = 0;
    static constexpr std::uint32_t kSearching = 1;
    static constexpr std::uint32_t kConnected = 2;
    static constexpr std::uint32_t kConnecting = 3;
    static constexpr std::uint32_t kHosting = 4;

    struct Color {
        float r, g, b, a;
    };

    // Set by the heartbeat handler; the local driver sends its car state once per heartbeat.
    std::uint8_t _heartbeatSeen = 1;
    std::uint8_t _heartbeatConsumed = 0;
    // The running game world; set and cleared by the world itself. Not owned.
    GameWorld* _gameWorld = nullptr;
    // The menu's text boxes; set and cleared by the menu world. Not owned.
    TextConsole* _passwordBox = nullptr;
    TextConsole* _ipBox = nullptr;
    TextConsole* _hostNameBox = nullptr;

    // Creates the client and host objects, the four list boxes and the
    // package handlers; installs the settings store's remote loader.
    ConnectionManager();
    // Leaves any session and clears the remote loader.
    ~ConnectionManager() override;

    std::string name() const override;
    // The base's "name", then the 39 script members of sessions, the lobby,
    // the local player, the hosted game's settings and the teams.
    void bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) override;

    // Adds itself and its four list boxes to a menu script before it loads.
    void addScriptObjects(qrn::Script& script);
    // Appends the four list boxes' drawable parts (ServerList, MessageList, PlayerList, TeamList).
    void collectListBoxes(std::vector<qrn::Renderable*>& out);
    ScriptListBox* messageList();
    ScriptListBox* playerList();
    ScriptListBox* teamList();

    // The session's client object (other objects register package handlers on it) and the host object.
    net::netClient* client();
    net::netHost* hostInterface();
    // True while connected to a session or hosting one.
    bool multiplayerActive() const;
    std::uint32_t state() const;
    void host();
    void connect(const std::string& address);
    // Leaves whatever the state is; serverEnded tells that the host ended the session.
    void disconnect(bool serverEnded);
    // Leaves the session as disconnect(false) does and shows `line` in the
    // lobby's message list.
    void abandonSession(const std::string& line);
    // Once per main-loop pass, before the clocks: delivers the queued packages.
    void update();
    // Searches the network for hosts into server list 0 or 1 (other values do
    // nothing); a search of the list already being searched goes on as it is.
    // A join under way ends first; in a session nothing happens.
    void findServers(std::uint32_t list);
    // Shows server list 0 or 1 in "ServerList" below its lines and ends a search.
    void changeList(std::uint32_t list);

    // Outside a session both return their argument. In a session a car's
    // handle becomes its driver's network id and back; anything else is -1.
    std::int32_t toNetworkId(std::uint32_t handle);
    std::int32_t fromNetworkId(std::uint32_t network_id);

    // The colour of team (-1 or out of range: the colour of players without a team).
    Color getTeamColor(std::int32_t team) const;
    std::uint32_t localPlayerHandle() const;
    bool teamPlay() const;
    // Drops the chat lines older than seconds.
    void expireMessages(float seconds);
    // The archive of that name from the host (cached), or null; blocks until it arrives or times out.
    qrn::Archive* requestArchive(const std::string& name);

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
