#include "Source/Landscape/ObjectManager.h"

#include <algorithm>
#include <cfloat>
#include <new>
#include <stdexcept>
#include <string>

#include "Source/InGame/Object/effects/TextureManager.h"
#include "Source/Landscape/ControllerLists.h"
#include "Source/Landscape/ModelLocation.h"
#include "Source/Landscape/ObjectManagerState.h"
#include "Source/Shell/context.h"
#include "Source/ai/AvoidDummy.h"
#include "platform/win32/debug_output.h"

namespace {

// The light flags of the sun and shadow lights, and the "settings changed" cache bit.
constexpr std::uint32_t kLightWord = 12;
constexpr std::uint32_t kSettingsChanged = 4;

qrn::RenderDevice& context_device()
{
    const Context* context = Context::instance();
    if (context == nullptr || context->render_device == nullptr)
        throw std::logic_error("ObjectManager needs the context's render device");
    return *context->render_device;
}

void make_directional(qrn::Light& light)
{
    light.type = qrn::Light::kDirectional;
    light.stored_word = kLightWord;
    light.set_cache_flags(kSettingsChanged);
}

template <class T>
void register_world_class(ObjectManager& manager, std::uint32_t id)
{
    manager.register_class(id, [] { return new T; });
}

// The collision sets an object of this class joins: solid and collision for
// plain collision objects, solid and rigid for rigid ones and boulders, rigid
// alone for pickups and no-ray-cast objects, none for ghosts and drawn-only objects.
struct SetChoice {
    bool builds = false;
    bool solid = false;
    bool collision = false;
    bool rigid = false;
    bool wheels = false;
};

SetChoice sets_of(const qrn::Object3D& object)
{
    if (object.is_a(class_id::GhostObject3D) || !object.is_a(class_id::CollisionObject3D)) return {};
    if (object.is_a(class_id::PickUp) || object.is_a(class_id::NoRaycastObject3D)) return {true, false, false, true, false};
    if (object.is_a(class_id::RigidObject3D)) return {true, true, false, true, true};
    return {true, true, true, false, true};
}

}  // namespace

ObjectManager::ObjectManager(Landscape* landscape) : ObjectManager(landscape, context_device()) {}

ObjectManager::ObjectManager(Landscape* landscape, qrn::RenderDevice& device) : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.landscape = landscape;
    s.texture_manager = std::make_unique<TextureManager>(device);
    s.bounds_min = {FLT_MAX, FLT_MAX, FLT_MAX};
    s.bounds_max = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    make_directional(s.sun_light);
    make_directional(s.shadow_light);
    register_world_class<LODObject3D>(*this, class_id::LODObject3D);
    register_world_class<CollisionObject3D>(*this, class_id::CollisionObject3D);
    register_world_class<RigidObject3D>(*this, class_id::RigidObject3D);
    register_world_class<Boulder>(*this, class_id::Boulder);
    register_world_class<NoRaycastObject3D>(*this, class_id::NoRaycastObject3D);
    register_world_class<GhostObject3D>(*this, class_id::GhostObject3D);
}

ObjectManager::~ObjectManager()
{
    State& s = *state_;
    // Every target of the map releases its handle before the map's objects
    // go; one still registered would be left pointing at this manager.
    std::int32_t registered = 0;
    for (std::int32_t i = 0; i < s.handles.entry_count(); ++i) registered += s.handles.entry_object(i) ? 1 : 0;
    if (registered > 0)
        win32::OutputDebugStringA("ObjectManager: " + std::to_string(registered) +
                                  " targets still registered at deletion\n");
    s.instances.clear();
    // Created objects draw the prototypes' levels: they go first.
    for (ObjectSlot& slot : s.slots)
        if (slot.in_use) delete slot.object;
    s.slots.clear();
    s.lod_cache.clear();
    s.collision_cache.clear();
    s.entries.clear();
    s.map_scene.reset();
    for (qrn::Object3D* object : s.cannon_list) delete object;
    s.cannon_list.clear();
    s.texture_manager.reset();
    for (auto it = s.avoid_objects.rbegin(); it != s.avoid_objects.rend(); ++it) delete *it;
    s.avoid_objects.clear();
}

// ---- registration ----

void ObjectManager::register_class(std::uint32_t class_id, Factory factory)
{
    state_->factories[class_id] = std::move(factory);
}

TextureManager* ObjectManager::texture_manager() { return state_->texture_manager.get(); }
qrn::Light& ObjectManager::sun_light() { return state_->sun_light; }
qrn::Light& ObjectManager::shadow_light() { return state_->shadow_light; }

ModelEntry* ObjectManager::load_model_entry(const std::string& folder, const std::string& name, bool share,
                                            std::uint32_t class_id)
{
    State& s = *state_;
    const bool drawn = class_id == class_id::LODObject3D;
    auto& cache = drawn ? s.lod_cache : s.collision_cache;
    if (share)
        if (const auto hit = cache.find(name); hit != cache.end()) return hit->second;

    auto entry = std::make_unique<ModelEntry>();
    entry->name = name;
    if (drawn)
        entry->prototype = std::make_unique<LODObject3D>();
    else
        entry->prototype = std::make_unique<CollisionObject3D>();
    entry->prototype->load_model(folder, name, s.texture_manager.get());
    apply_level_lights(entry->prototype.get());
    ModelEntry* kept = s.entries.emplace_back(std::move(entry)).get();
    if (share) cache[name] = kept;
    return kept;
}

ObjectSlot* ObjectManager::create_scene_object(const std::string& folder, const std::string& name,
                                               std::uint32_t class_id, bool share)
{
    State& s = *state_;
    const auto count = static_cast<std::int32_t>(s.slots.size());
    if (s.free_head >= count) {
        try {
            if (s.slots.size() == s.slots.capacity()) s.slots.reserve(s.slots.size() + State::kGrowth);
            s.slots.push_back(ObjectSlot{nullptr, 0, 0, false, false, count + 1});
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    const std::int32_t index = s.free_head;

    ModelEntry* entry = load_model_entry(folder, name, share, class_id::LODObject3D);
    const auto factory = s.factories.find(class_id);
    if (factory == s.factories.end() || !factory->second) return nullptr;
    std::unique_ptr<qrn::Object3D> made(factory->second());
    auto* object = dynamic_cast<LODObject3D*>(made.get());
    if (object == nullptr) return nullptr;

    ObjectSlot& slot = s.slots[static_cast<std::size_t>(index)];
    object->manager_flag = false;
    object->share_models(entry->prototype.get());
    const SetChoice sets = sets_of(*object);
    if (sets.builds) {
        auto* solid = static_cast<CollisionObject3D*>(object);
        solid->build_collision();
        const CollisionGroup& group = *solid->collision_group();
        if (group.has_shapes()) {
            if (sets.solid) s.solid_set.insert(object);
            if (sets.collision) s.collision_set.insert(object);
            if (sets.solid || sets.collision) {
                solid->count_moves_in(&s.placements);
                ++s.placements;
            }
            if (sets.rigid) s.rigid_set.insert(object);
            if (sets.wheels && !group.wheel_shapes().empty()) s.wheel_set.insert(object);
        }
    }
    made.release();
    slot = ObjectSlot{object, 0, 0, true, false, slot.next_free};
    object->manager_slot = index;
    s.free_head = slot.next_free;
    s.object_list.push_back(object);
    return &slot;
}

qrn::Object3D* ObjectManager::create_object(const std::string& folder, const std::string& name,
                                            std::uint32_t class_id, bool share, bool owner_drawn)
{
    ObjectSlot* slot = create_scene_object(folder, name, class_id, share);
    if (slot == nullptr) throw std::runtime_error("ObjectManager::create_object - cannot create " + folder + name);
    slot->owner_drawn = owner_drawn;
    auto* object = static_cast<LODObject3D*>(slot->object);
    object->manager_flag = owner_drawn;
    state_->render_sort.insert(object);
    return object;
}

void ObjectManager::create_lod_object(const std::string& folder, const std::string& name)
{
    load_model_entry(folder, name, true, class_id::LODObject3D);
}

void ObjectManager::unregister_object(qrn::Object3D* object)
{
    State& s = *state_;
    auto* drawn = dynamic_cast<LODObject3D*>(object);
    if (drawn == nullptr || drawn->manager_slot < 0 || drawn->manager_slot >= static_cast<std::int32_t>(s.slots.size()))
        return;
    ObjectSlot& slot = s.slots[static_cast<std::size_t>(drawn->manager_slot)];
    if (!slot.in_use || slot.object != object) return;

    s.render_sort.remove(drawn);
    slot = ObjectSlot{nullptr, 0, 0, false, false, s.free_head};
    s.free_head = drawn->manager_slot;
    if (object->is_a(class_id::CollisionObject3D)) {
        static_cast<CollisionObject3D*>(object)->count_moves_in(nullptr);
        ++s.placements;
        s.wheel_set.erase(object);
        s.solid_set.erase(object);
        s.collision_set.erase(object);
        if (object->is_a(class_id::RigidObject3D)) s.rigid_set.erase(object);
    }
    std::erase(s.object_list, object);
    refresh_controller_lists();
    delete object;
}

void ObjectManager::add_object(qrn::Object3D* object)
{
    state_->object_list.push_back(object);
    if (auto* drawn = dynamic_cast<LODObject3D*>(object)) {
        apply_level_lights(drawn);
        state_->render_sort.insert(drawn);
    }
}

void ObjectManager::remove_object(qrn::Object3D* object)
{
    std::erase(state_->object_list, object);
    refresh_controller_lists();
    if (auto* drawn = dynamic_cast<LODObject3D*>(object)) state_->render_sort.remove(drawn);
}

void ObjectManager::add_cannon_object(qrn::Object3D* object)
{
    add_object(object);
    state_->cannon_list.push_back(object);
}

void ObjectManager::remove_cannon_object(qrn::Object3D* object)
{
    std::erase(state_->cannon_list, object);
    remove_object(object);
}

void ObjectManager::refresh_controller_lists()
{
    build_controller_lists(state_->object_list.begin(), state_->object_list.end());
}

// ---- static instances ----

CollisionInstance* ObjectManager::add_collision_object(const std::string& folder, const std::string& name)
{
    State& s = *state_;
    ModelEntry* entry = load_model_entry(folder, name, true, class_id::CollisionObject3D);
    static_cast<CollisionObject3D*>(entry->prototype.get())->build_collision();
    try {
        CollisionInstance& instance = s.instances.emplace_back();
        instance.model = entry;
        return &instance;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void ObjectManager::extend_bounds(CollisionInstance* instance)
{
    State& s = *state_;
    const qrn::Vector3& p = instance->position;
    const float r = instance->bounding_radius;
    s.bounds_min = {std::min(s.bounds_min.x, p.x - r), std::min(s.bounds_min.y, p.y - r),
                    std::min(s.bounds_min.z, p.z - r)};
    s.bounds_max = {std::max(s.bounds_max.x, p.x + r), std::max(s.bounds_max.y, p.y + r),
                    std::max(s.bounds_max.z, p.z + r)};
}

// ---- kinds and owners ----

namespace {

ObjectSlot* slot_of(std::vector<ObjectSlot>& slots, const qrn::Object3D* object)
{
    const auto* drawn = dynamic_cast<const LODObject3D*>(object);
    if (drawn == nullptr || drawn->manager_slot < 0 || drawn->manager_slot >= static_cast<std::int32_t>(slots.size()))
        return nullptr;
    ObjectSlot& slot = slots[static_cast<std::size_t>(drawn->manager_slot)];
    return slot.in_use && slot.object == object ? &slot : nullptr;
}

}  // namespace

void ObjectManager::set_object_kind(qrn::Object3D* object, std::int32_t kind)
{
    if (ObjectSlot* slot = slot_of(state_->slots, object)) slot->kind = kind;
}

std::int32_t ObjectManager::object_kind(const qrn::Object3D* object) const
{
    const ObjectSlot* slot = slot_of(state_->slots, object);
    return slot != nullptr ? slot->kind : -1;
}

void ObjectManager::set_object_owner(qrn::Object3D* object, ObjectHandle owner)
{
    if (ObjectSlot* slot = slot_of(state_->slots, object)) slot->owner = owner;
}

ObjectHandle ObjectManager::object_owner(const qrn::Object3D* object) const
{
    const ObjectSlot* slot = slot_of(state_->slots, object);
    return slot != nullptr ? slot->owner : 0;
}

// ---- handles ----

ObjectHandle ObjectManager::allocate_handle(Target* target) { return state_->handles.allocate_handle(target); }
void ObjectManager::release_handle(ObjectHandle handle) { state_->handles.release_handle(handle); }
Target* ObjectManager::object_from_handle(ObjectHandle handle) const
{
    return state_->handles.object_from_handle(handle);
}

// ---- lights ----

void ObjectManager::apply_level_lights(LODObject3D* object)
{
    State& s = *state_;
    if (!s.map_scene || object == nullptr || object->levels().empty()) return;
    const ModelLocation* scene_level =
        s.map_scene->levels().empty() ? nullptr : s.map_scene->levels().front();
    const qrn::LightSet* map_lights = scene_level != nullptr ? scene_level->dynamic_lights : nullptr;
    for (ModelLocation* level : object->levels()) {
        qrn::LightSet& lights = level->dynamic_light_set();
        const auto add = [&lights](qrn::Light* light) {
            if (std::find(lights.lights.begin(), lights.lights.end(), light) == lights.lights.end())
                lights.lights.push_back(light);
        };
        if (map_lights != nullptr)
            for (qrn::Light* light : map_lights->lights) add(light);
        add(&s.sun_light);
        add(&s.shadow_light);
        level->dynamic_light_count = static_cast<int>(lights.lights.size());
    }
}

// ---- the map's places ----

const std::vector<NamedNode>& ObjectManager::named_nodes() const { return state_->named_nodes; }

const NamedNode* ObjectManager::find_named_node(const std::string& name) const
{
    const NamedNode* found = nullptr;
    for (const NamedNode& node : state_->named_nodes)
        if (node.name == name) found = &node;
    return found;
}

const std::vector<FortPlace>& ObjectManager::fort_places() const { return state_->fort_places; }
const std::vector<ProjectilePlace>& ObjectManager::projectile_places() const { return state_->projectile_places; }
const std::vector<PickupPlace>& ObjectManager::pickup_places() const { return state_->pickup_places; }
const std::vector<AreaBox>& ObjectManager::area_boxes() const { return state_->area_boxes; }
