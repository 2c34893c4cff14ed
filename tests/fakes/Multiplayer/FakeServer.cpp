#include "tests/fakes/Multiplayer/FakeServer.h"

#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/net/netPackage.h"

#include <algorithm>

Server::Server(net::netHost*, std::string) : state_(std::make_unique<State>()) {}
Server::~Server() = default;
std::string Server::name() const { return "Server"; }
void Server::update() { state_->log.add("update"); }

void Server::postMessage(const Message& message)
{
    state_->log.add("postMessage", static_cast<int>(message.kind()));
    state_->posted_kinds.push_back(message.kind());
}

void Server::queuePackage(net::netPackage* package)
{
    state_->log.add("queuePackage", package != nullptr ? package->typeId() : 0u);
    state_->queued.emplace_back(package);
}

std::uint32_t Server::newHandle(std::uint32_t type)
{
    state_->log.add("newHandle", type);
    return ++state_->handles_per_type[type];
}

bool Server::isReplaying() const { return false; }
qrn::Script* Server::script() const { return state_->script; }

std::uint32_t Server::findPlayer(std::uint32_t handle) const
{
    const auto found = state_->players.find(handle);
    return found == state_->players.end() ? kNoPlayer : found->second;
}

void Server::deliverLocally(AbsoluteCarState& state)
{
    state_->log.add("deliverLocally", state.senderId, static_cast<int>(state.controls));
}
void Server::callEnter(std::uint32_t net_key, const std::string& area) { state_->log.add("callEnter", net_key, area); }
void Server::callLeave(std::uint32_t net_key, const std::string& area) { state_->log.add("callLeave", net_key, area); }

void Server::addSpawnPoint(const qrn::Vector3& position, std::int32_t team)
{
    state_->log.add("addSpawnPoint", position, team);
}

void Server::invalidateArchive(const std::string& name) { state_->log.add("invalidateArchive", name); }

void Server::on_death(DeathMessage& message) { state_->log.add("on_death", message.victim, message.killer); }
void Server::on_remove(RemoveMessage& message) { state_->log.add("on_remove", message.object); }

namespace {

void recordList(Server::State& state, const char* operation, const std::vector<std::string>& names)
{
    state.log.add(operation, names.size());
    state.lists.emplace_back(operation, names);
}

}  // namespace

void Server::setMapCycle(const std::vector<std::string>& maps) { recordList(*state_, "setMapCycle", maps); }
void Server::setAllowedWeapons(const std::vector<std::string>& weapons)
{
    recordList(*state_, "setAllowedWeapons", weapons);
    state_->allowed_weapons = weapons;
    state_->allowed_weapon_info.clear();
    for (const std::string& name : weapons) state_->allowed_weapon_info.push_back("info " + name);
}
void Server::setAllowedCars(const std::vector<std::string>& cars)
{
    recordList(*state_, "setAllowedCars", cars);
    state_->allowed_cars = cars;
}
std::string Server::nextMapName() const { return state_->next_map_name; }
void Server::selectNextMap() { state_->log.add("selectNextMap"); }
void Server::selectPreviousMap() { state_->log.add("selectPreviousMap"); }
void Server::endMap(std::int32_t reason) { state_->log.add("endMap", reason); }
void Server::setTimeLimit(float seconds) { state_->log.add("setTimeLimit", seconds); }
void Server::setFragLimit(std::int32_t kills) { state_->log.add("setFragLimit", kills); }
void Server::setRadar(bool enabled, float range) { state_->log.add("setRadar", enabled, range); }

void Server::bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) { qrn::Scriptable::bind(scope, members); }

const std::vector<std::string>& Server::allowedWeapons() const { return state_->allowed_weapons; }
const std::vector<std::string>& Server::allowedWeaponInfo() const { return state_->allowed_weapon_info; }
const std::vector<std::string>& Server::allowedCars() const { return state_->allowed_cars; }
std::string Server::weaponNumber(const std::string&) const { return "0"; }

bool Server::isAllowed(const std::vector<std::string>& list, const std::string& name)
{
    return name.empty() || std::find(list.begin(), list.end(), name) != list.end();
}

bool Server::validateCarConfig(const PlayerRecord&) const
{
    state_->log.add("validateCarConfig");
    return false;
}
