#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Source/InGame/Core/Messages.h"
#include "Source/Multiplayer/Server.h"
#include "tests/fakes/support/CallLog.h"
#include "tests/fakes/support/TestAccess.h"

// The server exists only when a test makes one. It records its calls (a
// local car state by its sender id and control byte; a list of names by the
// number of names, the names themselves in `lists`), keeps
// the posted messages and queued packages, counts handles per type, never
// replays, and finds player ids from a map. Its update is recorded;
// nextMapName answers `next_map_name`. It keeps the allowed lists it is
// given; its script members are only the base's "name", and it refuses
// every car configuration.
struct Server::State {
    CallLog log;
    // Every list of names handed over, with the operation's name, in order.
    std::vector<std::pair<std::string, std::vector<std::string>>> lists;
    std::string next_map_name;
    std::vector<std::uint8_t> posted_kinds;
    std::vector<std::unique_ptr<net::netPackage>> queued;
    std::map<std::uint32_t, std::uint32_t> handles_per_type;
    std::map<std::uint32_t, std::uint32_t> players;  // handle -> player id
    qrn::Script* script = nullptr;                   // what script() answers (not owned)
    // The host's lists as given; the weapon info is "info " + name per weapon.
    std::vector<std::string> allowed_weapons;
    std::vector<std::string> allowed_weapon_info;
    std::vector<std::string> allowed_cars;
};

inline Server::State& fake(Server& server) { return TestAccess::state(server); }
