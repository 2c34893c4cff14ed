#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Core/MessageReceiver.h"
#include "engine/core/singleton.h"
#include "engine/math/vector3.h"
#include "engine/script/scriptable.h"

namespace qrn {
class Script;
}  // namespace qrn
namespace net {
class netHost;
class netPackage;
}  // namespace net
class AbsoluteCarState;
class DeathMessage;
class Message;
class RemoveMessage;

// The hosting side of a session: players and their handles, the spawn points,
// the map cycle with its multiplayer script and the broadcast of messages and
// packages. Exists only while hosting (instance() non-null means hosting); the
// connection manager creates and deletes it. First receiver of the router.
// Main thread only.
class Server : public MessageReceiver, public qrn::Singleton<Server>, public qrn::Scriptable {
public:
    // Handle types; a handle is 14 bits type serial, 14 bits global serial,
    // 3 bits type and the replay bit (always 0 here).
    static constexpr std::uint32_t HT_PLAYER = 1;
    static constexpr std::uint32_t HT_PICKUP = 2;
    static constexpr std::uint32_t HT_PICKUP_SPAWNPOINT = 3;
    static constexpr std::uint32_t HT_CHANGEABLE = 4;
    static constexpr std::uint32_t MAX_HT_MAX = 5;
    static constexpr std::uint32_t kNoPlayer = 0xFFFFFFFFu;
    static constexpr std::uint32_t kNoGroup = 0xFFFFFFFFu;
    // The ready group's context: its events carry it as target id.
    static constexpr std::uint32_t kReadyGroupContext = 12;
    // Why a map could not start (Windows-1252 text).
    static constexpr const char* kScriptMissing = "Couldn\xb4t load the multiplayer script! (mp_script.qsf)";

    struct PlayerRecord;
    struct TeamRecord;
    struct Changeable;
    struct CarRecord;
    struct SpawnPoint;

    // Registers the host handlers on `host` (not owned; null sends and
    // registers nothing) and joins the message router when one exists.
    explicit Server(net::netHost* host = nullptr, std::string serverName = {});
    // Ends the map (reason 3), drops the script, leaves the router and
    // retires every handler it registered, pending ones included.
    ~Server() override;

    std::string name() const override;
    // The base's "name", then the 38 script members in their fixed order.
    void bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) override;

    // Once per main-loop pass after the host's packages were dispatched: the
    // broadcast tick, the per-player sends, the map limits and the pause
    // between maps. When no map of the cycle can be loaded it logs why and,
    // as its very last step, asks the connection manager to end the session.
    void update();

    // Appends message to the outgoing batch that update sends to the session.
    void postMessage(const Message& message);
    // Queues a package (owned from now) for the next broadcast; its bytes are
    // copied at once and the object deleted.
    void queuePackage(net::netPackage* package);
    // Hands a package built on the host straight to the host's handlers.
    void deliverLocally(AbsoluteCarState& state);
    // "#", the session's host name, ": " and text to every player.
    void broadcastText(const std::string& text);

    // A new network handle of type 0 to 4. Throws qrn::AssertionException
    // "type < MAX_HT_MAX" for a larger type.
    std::uint32_t newHandle(std::uint32_t type);
    // Throws qrn::AssertionException when the handle is linked already.
    void linkHandle(std::uint32_t handle, std::uint32_t playerId);
    void unlinkHandle(std::uint32_t handle);
    // The player id linked to handle, or kNoPlayer.
    std::uint32_t findPlayer(std::uint32_t handle) const;
    bool isReplaying() const;
    // The running map's multiplayer script, or null.
    qrn::Script* script() const;

    // The map script's "enter" and "leave" for the driver of net_key.
    void callEnter(std::uint32_t net_key, const std::string& area);
    void callLeave(std::uint32_t net_key, const std::string& area);
    // A spawn point of team (-1: any team) at position.
    void addSpawnPoint(const qrn::Vector3& position, std::int32_t team);
    // The settings file name was saved: clients must fetch it again.
    void invalidateArchive(const std::string& name);
    bool anyPlayerReady() const;

    // The host's rules for car configurations. setAllowedWeapons also keeps,
    // per name, the garage's "weapons" entry of the weapon's number.
    void setAllowedWeapons(const std::vector<std::string>& names);
    void setAllowedCars(const std::vector<std::string>& names);
    const std::vector<std::string>& allowedWeapons() const;
    const std::vector<std::string>& allowedWeaponInfo() const;
    const std::vector<std::string>& allowedCars() const;
    // The garage's number of a weapon, "0" for a weapon it does not list.
    std::string weaponNumber(const std::string& weaponName) const;
    // True for an empty name, else when list holds name exactly.
    static bool isAllowed(const std::vector<std::string>& list, const std::string& name);
    // The player's car and weapons against the allowed lists and the
    // garage's socket rules; a weapon entry too short to carry the car's
    // name fails.
    bool validateCarConfig(const PlayerRecord& record) const;
    // True also when there are no players.
    bool allPlayersReady() const;

    // The map cycle. loadMap throws std::runtime_error with kScriptMissing
    // when the map has no script, and passes the script's own errors on.
    void loadMap(const std::string& mapName);
    void resetForMap();
    // Ends the running map: 0 frag limit, 1 time limit, 2 asked for, 3 shut down.
    void endMap(std::int32_t reason);
    void loadNextMap();
    // Restarts the cycle at its first map and loads the first map of it that
    // has a script; throws the script error above when none has.
    void setMapCycle(const std::vector<std::string>& maps);
    std::string nextMapName() const;
    void selectNextMap();
    void selectPreviousMap();
    void setTimeLimit(float seconds);
    void setFragLimit(std::int32_t kills);
    // Whether the clients show the radar, and its range in world units.
    void setRadar(bool enabled, float range);

    // A death counts for the players' figures and may end the map; a removed
    // car leaves the game. Both only while a map's objects exist.
    void on_death(DeathMessage& message) override;
    void on_remove(RemoveMessage& message) override;

    struct State;

private:
    friend struct TestAccess;
    friend class GameSpy;  // the game-list replies read the state
    // Loads the map at the cycle position or, when it has no script, the
    // maps after it; false (logged) when none loads.
    bool loadCycleFrom(std::int32_t position);
    std::unique_ptr<State> state_;
};
