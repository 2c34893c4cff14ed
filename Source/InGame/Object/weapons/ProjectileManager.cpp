#include "Source/InGame/Object/weapons/ProjectileManager.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>

#include "Source/InGame/Object/weapons/AmmoBoxState.h"
#include "Source/InGame/Object/weapons/ProjectileClasses.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "engine/core/live_list.h"
#include "engine/io/archive.h"
#include "engine/io/file_archive_locator.h"
#include "engine/io/key_table.h"
#include "engine/io/zml_file.h"
#include "engine/io/zml_node.h"
#include "platform/win32/debug_output.h"

namespace {

constexpr const char* kReleaseRefused = "Cannot release mamagers not created or already released";
// The game's weapons data folder, relative to the working folder.
constexpr const char* kWeaponsFolder = "Data\\Weapons\\";

}  // namespace

struct ProjectileManager::State {
    GameWorld* world = nullptr;
    std::set<ProjectileProducer*> issued;
    std::vector<std::unique_ptr<ProjectileClasses::ProjectileSubProducer>> sub_producers;
    std::vector<std::unique_ptr<ProjectileClasses::ProducerCreator>> types;
    std::map<std::string, int> projectile_index;
    std::vector<std::string> projectile_names;
    std::map<std::string, int> ammo_index;
    std::vector<std::string> ammo_names;
    std::vector<ManagedObject*> live;
    qrn::FileArchiveLocator definitions;

    void clear_definitions()
    {
        types.clear();
        sub_producers.clear();
        projectile_index.clear();
        projectile_names.clear();
    }
};

ProjectileManager::ProjectileManager(GameWorld* world) : state_(std::make_unique<State>())
{
    state_->world = world;
    state_->definitions.set_folder(kWeaponsFolder);
}

ProjectileManager::~ProjectileManager()
{
    // Weapons normally give their producers back first; what is left goes here.
    for (ProjectileProducer* producer : state_->issued) {
        win32::OutputDebugStringA("ProjectileManager: deleting a producer that was never released\n");
        delete producer;
    }
    state_->issued.clear();
    state_->types.clear();
    state_->sub_producers.clear();
}

// ---- definitions ----

namespace {

// A link names a file inside the weapons folder: relative, without "..",
// drive letters or leading separators.
bool is_safe_link(const std::string& file)
{
    if (file.empty() || file.front() == '\\' || file.front() == '/') return false;
    if (file.find(':') != std::string::npos) return false;
    std::size_t start = 0;
    while (start <= file.size()) {
        const std::size_t end = file.find_first_of("\\/", start);
        const std::string part = file.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

// The root of a linked file, plain or (with ".enc") enciphered; an empty node when none is found.
qrn::ZMLNode read_linked(const qrn::FileArchiveLocator& folder, const std::string& file)
{
    qrn::ZMLNode root;
    ConnectionManager* connection = ConnectionManager::instance();
    if (connection != nullptr && connection->multiplayerActive()) {
        const std::string path = folder.folder() + file;
        // Each fetched archive is destroyed once read.
        if (std::unique_ptr<qrn::Archive> plain{connection->requestArchive(path)}) {
            root.load(*plain);
        } else if (std::unique_ptr<qrn::Archive> enciphered{connection->requestArchive(path + ".enc")}) {
            root.load_encrypted(*enciphered, qrn::game_key_table());
        }
        return root;
    }
    if (std::unique_ptr<qrn::Archive> plain = folder.open(file)) {
        root.load(*plain);
    } else if (std::unique_ptr<qrn::Archive> enciphered = folder.open(file + ".enc")) {
        root.load_encrypted(*enciphered, qrn::game_key_table());
    }
    return root;
}

}  // namespace

void ProjectileManager::load(qrn::Archive& archive, bool enciphered)
{
    State& s = *state_;
    const qrn::ZMLNode root = qrn::read_zml(archive, enciphered);

    // Every ammunition type of the file is known before any projectile is read.
    for (auto child = root.children_begin(); child != root.children_end(); ++child) {
        if ((*child)->name() == "ammo_type" && (*child)->has_attribute("name"))
            add_ammo_type((*child)->attribute("name"));
    }

    ProjectileClasses::DefinitionReader reader(*this, archive.name());
    auto add_type = [&](const std::string& name, const qrn::ZMLNode& element,
                        ProjectileClasses::DefinitionReader& element_reader) {
        auto type = std::make_unique<ProjectileClasses::ProducerCreator>(this);
        type->load(element, element_reader);
        s.projectile_index[name] = static_cast<int>(s.types.size());
        s.types.push_back(std::move(type));
        s.projectile_names.push_back(name);
    };
    try {
        for (auto child = root.children_begin(); child != root.children_end(); ++child) {
            const qrn::ZMLNode& element = **child;
            if (element.name() == "projectile" && element.has_attribute("name")) {
                add_type(element.attribute("name"), element, reader);
            } else if (element.name() == "link_projectile" && element.has_attribute("file")) {
                const std::string file = element.attribute("file");
                if (!is_safe_link(file))
                    throw std::runtime_error("ProjectileManager::load - link outside the weapons folder: " + file);
                const qrn::ZMLNode linked = read_linked(s.definitions, file);
                if (linked.name() != "projectile") continue;
                const std::string name =
                    element.has_attribute("name") ? element.attribute("name") : linked.attribute("name");
                if (!element.has_attribute("name") && !linked.has_attribute("name")) continue;
                ProjectileClasses::DefinitionReader linked_reader(*this, file, 1);
                add_type(name, linked, linked_reader);
            }
        }
    } catch (...) {
        s.clear_definitions();
        throw;
    }
}

int ProjectileManager::projectile_count() const { return static_cast<int>(state_->types.size()); }

const ProjectileClasses::ProducerCreator* ProjectileManager::projectile_type(int index) const
{
    return index >= 0 && index < projectile_count() ? state_->types[static_cast<std::size_t>(index)].get() : nullptr;
}

std::string ProjectileManager::projectile_name(int index) const
{
    const auto& names = state_->projectile_names;
    return index >= 0 && static_cast<std::size_t>(index) < names.size() ? names[static_cast<std::size_t>(index)]
                                                                          : std::string();
}

int ProjectileManager::find_projectile(const std::string& name) const
{
    const auto found = state_->projectile_index.find(name);
    return found != state_->projectile_index.end() ? found->second : -1;
}

void ProjectileManager::add_ammo_type(const std::string& name)
{
    State& s = *state_;
    if (s.ammo_index.contains(name)) return;
    s.ammo_index[name] = static_cast<int>(s.ammo_names.size());
    s.ammo_names.push_back(name);
}

int ProjectileManager::ammo_type_index(const std::string& name) const
{
    const auto found = state_->ammo_index.find(name);
    return found != state_->ammo_index.end() ? found->second : -1;
}

std::string ProjectileManager::ammo_type_name(int index) const
{
    const auto& names = state_->ammo_names;
    return index >= 0 && static_cast<std::size_t>(index) < names.size() ? names[static_cast<std::size_t>(index)]
                                                                          : std::string();
}

int ProjectileManager::ammo_type_count() const { return static_cast<int>(state_->ammo_names.size()); }

ProjectileClasses::ProjectileSubProducer* ProjectileManager::adopt(
    std::unique_ptr<ProjectileClasses::ProjectileSubProducer> producer)
{
    state_->sub_producers.push_back(std::move(producer));
    return state_->sub_producers.back().get();
}

void ProjectileManager::set_definition_folder(const std::string& folder) { state_->definitions.set_folder(folder); }
GameWorld* ProjectileManager::world() const { return state_->world; }

// ---- producers and boxes ----

ProjectileProducer* ProjectileManager::create_producer(const std::string& type, ObjectHandle owner)
{
    const int index = find_projectile(type);
    if (index < 0) return nullptr;
    auto* producer =
        new ProjectileClasses::ProducerCreator::Producer(state_->types[static_cast<std::size_t>(index)].get(), owner,
                                                         index);
    state_->issued.insert(producer);
    return producer;
}

void ProjectileManager::release_producer(ProjectileProducer* producer)
{
    if (producer == nullptr) return;
    if (state_->issued.erase(producer) == 0) throw std::runtime_error(kReleaseRefused);
    delete producer;
}

void ProjectileManager::release_producer_logged(ProjectileProducer* producer) noexcept
{
    if (producer == nullptr) return;
    if (state_->issued.erase(producer) == 0) {
        win32::OutputDebugStringA(std::string(kReleaseRefused) + "\n");
        return;
    }
    delete producer;
}

AmmoBox* ProjectileManager::create_ammo_box()
{
    auto box = std::make_unique<AmmoBox::State>();
    box->manager = this;
    box->counts.assign(state_->ammo_names.size(), 0);
    box->maxima.assign(state_->ammo_names.size(), 0);
    return new AmmoBox(std::move(box));
}

// ---- live objects ----

void ProjectileManager::add_object(ManagedObject* object)
{
    if (object != nullptr) state_->live.push_back(object);
}

const std::vector<ProjectileManager::ManagedObject*>& ProjectileManager::live_objects() const { return state_->live; }

void ProjectileManager::update()
{
    // Objects an update launches are appended and updated in this same pass.
    qrn::update_live_list(
        state_->live, [](ManagedObject& object) { object.update(); },
        [](ManagedObject& object) { return object.alive(); }, [](ManagedObject& object) { object.remove(); });
}

void ProjectileManager::render(qrn::RenderDevice& device)
{
    if (!is_visible()) return;
    for (ManagedObject* object : state_->live)
        if (object->alive()) object->render(device);
}

void ProjectileManager::kill_all()
{
    std::vector<ManagedObject*> live;
    live.swap(state_->live);
    for (ManagedObject* object : live) object->remove();
}
