#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Source/Multiplayer/ConnectionManager.h"
#include "tests/fakes/Multiplayer/RecordingClient.h"
#include "tests/fakes/support/CallLog.h"
#include "tests/fakes/support/TestAccess.h"

// The offline connection manager: no session unless a test switches one on.
// Network ids are the identity outside a session and come from the two maps
// inside one (a value not in the map becomes -1). The heartbeat flags, local
// player handle, teams flag and team colours start as the real manager's.
// client() answers `client` when a test sets one, else the recording client
// (made on first use, logging into `log`) while a session is on, else null.
struct ConnectionManager::State {
    CallLog log;
    std::uint32_t state = kIdle;
    std::map<std::uint32_t, std::int32_t> to_network;    // object handle -> network id
    std::map<std::uint32_t, std::int32_t> from_network;  // network id -> object handle
    net::netClient* client = nullptr;                   // installed by a test (not owned)
    std::unique_ptr<RecordingClient> recording_client;  // the session's double
    net::netHost* host = nullptr;
    std::map<std::string, qrn::Archive*> archives;  // requestArchive hands out a new window over one (not owned)
    std::vector<qrn::Renderable*> list_boxes;       // what collectListBoxes appends (not owned)
    std::uint32_t local_player_handle = 0;
    bool team_play = false;
    std::array<Color, 7> team_colors{
        {{1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}}};
};

inline ConnectionManager::State& fake(ConnectionManager& connection) { return TestAccess::state(connection); }

// Installs the recording client even outside a session and answers it.
inline RecordingClient& install_recording_client(ConnectionManager& connection)
{
    ConnectionManager::State& state = fake(connection);
    if (!state.recording_client) state.recording_client = std::make_unique<RecordingClient>(state.log);
    state.client = state.recording_client.get();
    return *state.recording_client;
}
