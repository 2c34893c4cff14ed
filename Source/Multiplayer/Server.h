#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Source/InGame/Core/MessageReceiver.h"
#include "engine/core/singleton.h"
#include "engine/math/vector3.h"
#include "engine/script/scriptable.h"

namespace net {
class netPackage;
}
class AbsoluteCarState;
class Message;

// The hosting side of a session: players and their handles, the spawn points,
// the map cycle and the broadcast of messages and packages. Exists only while
// hosting (instance() non-null means hosting); the connection manager creates
// and deletes it. First receiver of the router.
class Server : public MessageReceiver, public qrn::Singleton<Server>, public qrn::Scriptable {
public:
    Server();
    ~Server();

    std::string name() const override;
    // Appends message to the outgoing batch that update sends to the session.
    void postMessage(const Message& message);
    // Queues a package (owned from now) for the next broadcast.
    void queuePackage(net::netPackage* package);
    // A new network handle of type (2 pickups, 3 spawn points ...).
    std::uint32_t newHandle(std::uint32_t type);
    bool isReplaying() const;
    // The player of handle, or null.
    const void* findPlayer(std::uint32_t handle) const;
    // The host's own car state, handed over without the network.
    void deliverLocally(AbsoluteCarState& state);
    // The map script's "enter_area" and "leave_area" for the driver of net_key.
    void callEnter(std::uint32_t net_key, const std::string& area);
    void callLeave(std::uint32_t net_key, const std::string& area);
    // A spawn point of team (-1: any team) at position.
    void addSpawnPoint(const qrn::Vector3& position, std::int32_t team);
    // The settings file name was saved: clients must fetch it again.
    void invalidateArchive(const std::string& name);

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
