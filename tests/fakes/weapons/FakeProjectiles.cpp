#include <algorithm>
#include <stdexcept>

#include "Source/InGame/Object/weapons/ProjectileClasses.h"
#include "tests/fakes/weapons/FakeArms.h"

// ---- The sub-producer registry and reading conventions ----
// The fake manager reads no definitions: kinds filed at start-up are ignored
// and every attribute keeps its default.

namespace ProjectileClasses {

void register_sub_producer(const std::string&, SubProducerFactory) {}
void unregister_sub_producer(const std::string&) {}
float read_float(const qrn::ZMLNode&, const std::string&, float fallback) { return fallback; }
std::int32_t read_int(const qrn::ZMLNode&, const std::string&, std::int32_t fallback) { return fallback; }
std::uint32_t read_unsigned(const qrn::ZMLNode&, const std::string&, std::uint32_t fallback) { return fallback; }
std::uint32_t read_hex(const qrn::ZMLNode&, const std::string&, std::uint32_t fallback) { return fallback; }
float DefinitionReader::number(const qrn::ZMLNode&, const std::string&, float fallback, float, float) const
{
    return fallback;
}
std::int32_t DefinitionReader::whole(const qrn::ZMLNode&, const std::string&, std::int32_t fallback, std::int32_t,
                                     std::int32_t) const
{
    return fallback;
}
std::uint32_t DefinitionReader::count(const qrn::ZMLNode&, const std::string&, std::uint32_t fallback, std::uint32_t,
                                      std::uint32_t) const
{
    return fallback;
}
void DefinitionReader::refuse(const qrn::ZMLNode&, const std::string&, const std::string&) const {}

}  // namespace ProjectileClasses

// ---- ProjectileManager and AmmoBox ----

ProjectileManager::ProjectileManager(GameWorld* world) : state_(std::make_unique<State>())
{
    state_->world = world;
    ++fake_arms::live_projectile_managers;
}
ProjectileManager::~ProjectileManager() { --fake_arms::live_projectile_managers; }

GameWorld* ProjectileManager::world() const { return state_->world; }

void ProjectileManager::load(qrn::Archive&, bool enciphered) { state_->log.add("load", enciphered); }
void ProjectileManager::update()
{
    ++state_->updates;
    if (!state_->quiet_updates) state_->log.add("update");
}
void ProjectileManager::render(qrn::RenderDevice&) { state_->log.add("render"); }

void ProjectileManager::set_definition_folder(const std::string& folder)
{
    state_->log.add("set_definition_folder", folder);
}

void ProjectileManager::kill_all()
{
    state_->log.add("kill_all");
    ++state_->kill_all_calls;
}

ProjectileProducer* ProjectileManager::create_producer(const std::string& type, ObjectHandle owner)
{
    state_->log.add("create_producer", type, owner);
    if (std::find(state_->types.begin(), state_->types.end(), type) == state_->types.end()) return nullptr;
    state_->issued.push_back(std::make_unique<RecordingProducer>(type, owner));
    return state_->issued.back().get();
}

void ProjectileManager::release_producer(ProjectileProducer* producer)
{
    state_->log.add("release_producer", producer);
    if (producer == nullptr) return;
    auto& issued = state_->issued;
    const auto found =
        std::find_if(issued.begin(), issued.end(), [producer](const auto& p) { return p.get() == producer; });
    if (found == issued.end()) throw std::runtime_error("Cannot release mamagers not created on this manager");
    issued.erase(found);
}

// The ammunition types are the test's `ammo_types`, by index.
int ProjectileManager::ammo_type_index(const std::string& name) const
{
    const auto& types = state_->ammo_types;
    const auto found = std::find(types.begin(), types.end(), name);
    return found == types.end() ? -1 : static_cast<int>(found - types.begin());
}

std::string ProjectileManager::ammo_type_name(int index) const
{
    const auto& types = state_->ammo_types;
    return index >= 0 && static_cast<std::size_t>(index) < types.size() ? types[static_cast<std::size_t>(index)]
                                                                          : std::string();
}

int ProjectileManager::ammo_type_count() const { return static_cast<int>(state_->ammo_types.size()); }

AmmoBox* ProjectileManager::create_ammo_box()
{
    state_->log.add("create_ammo_box");
    auto box_state = std::make_unique<AmmoBox::State>();
    box_state->names = state_->ammo_types;
    box_state->counts.assign(state_->ammo_types.size(), 0);
    box_state->max = state_->ammo_max;
    box_state->max.resize(state_->ammo_types.size(), 0);
    return new AmmoBox(std::move(box_state));
}

std::string ProjectileManager::projectile_name(int index) const
{
    return index >= 0 && index < static_cast<int>(state_->types.size()) ? state_->types[static_cast<std::size_t>(index)]
                                                                        : std::string();
}

int ProjectileManager::find_projectile(const std::string& name) const
{
    const auto found = std::find(state_->types.begin(), state_->types.end(), name);
    return found == state_->types.end() ? -1 : static_cast<int>(found - state_->types.begin());
}

AmmoBox::AmmoBox(std::unique_ptr<State> state) : state_(std::move(state)) {}
AmmoBox::~AmmoBox() = default;
void AmmoBox::destroy(AmmoBox* box) { delete box; }
int AmmoBox::type_count() const { return static_cast<int>(state_->names.size()); }

int AmmoBox::type_index(const std::string& name) const
{
    const auto found = std::find(state_->names.begin(), state_->names.end(), name);
    return found == state_->names.end() ? -1 : static_cast<int>(found - state_->names.begin());
}

std::string AmmoBox::type_name(int index) const
{
    return index >= 0 && index < type_count() ? state_->names[static_cast<std::size_t>(index)] : std::string();
}

std::uint32_t AmmoBox::count(int index) const
{
    return index >= 0 && index < type_count() ? state_->counts[static_cast<std::size_t>(index)] : 0;
}

std::uint32_t AmmoBox::max(int index) const
{
    return index >= 0 && index < type_count() ? state_->max[static_cast<std::size_t>(index)] : 0;
}

void AmmoBox::set_ammo(int index, std::uint32_t units)
{
    if (index < 0 || index >= type_count()) return;
    state_->counts[static_cast<std::size_t>(index)] = std::min(units, max(index));
}

void AmmoBox::add_ammo(int index, std::int32_t amount)
{
    if (index < 0 || index >= type_count()) return;
    const std::int64_t sum = static_cast<std::int64_t>(count(index)) + amount;
    state_->counts[static_cast<std::size_t>(index)] =
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(sum, 0, max(index)));
}

void AmmoBox::set_max(int index, std::uint32_t units)
{
    if (index < 0 || index >= type_count()) return;
    state_->max[static_cast<std::size_t>(index)] = units;
    state_->counts[static_cast<std::size_t>(index)] = std::min(units, count(index));
}

void ProjectileManager::release_producer_logged(ProjectileProducer* producer) noexcept
{
    try {
        release_producer(producer);
    } catch (const std::exception&) {
        state_->log.add("release_refused", producer);
    }
}
