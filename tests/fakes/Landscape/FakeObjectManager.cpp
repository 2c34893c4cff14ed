#include "tests/fakes/Landscape/FakeObjectManager.h"

#include <algorithm>
#include <stdexcept>

#include "Source/InGame/Core/Target.h"
#include "Source/Physics/Collision/collision_group.h"
#include "engine/scene/object3d.h"

namespace {

// Copies up to maximum handles into out; answers the number copied.
int copy_cut(const std::vector<ObjectHandle>& from, int maximum, ObjectHandle* out)
{
    const int count = std::clamp(static_cast<int>(from.size()), 0, std::max(maximum, 0));
    if (out != nullptr) std::copy_n(from.begin(), count, out);
    return out != nullptr ? count : 0;
}

fake_object_manager::MapFiller& map_filler()
{
    static fake_object_manager::MapFiller filler;
    return filler;
}

}  // namespace

void fake_object_manager::set_map_filler(MapFiller filler) { map_filler() = std::move(filler); }

ObjectManager::ObjectManager(Landscape* landscape) : state_(std::make_unique<State>())
{
    state_->landscape = landscape;
}

ObjectManager::ObjectManager(Landscape* landscape, qrn::RenderDevice&) : ObjectManager(landscape) {}

ObjectManager::~ObjectManager()
{
    for (qrn::Object3D* object : state_->created) delete object;
}

bool ObjectManager::load_map(const std::string& map_name)
{
    state_->log.add("load_map", map_name);
    if (map_filler()) map_filler()(*state_, map_name);
    return true;
}

void ObjectManager::build_quadtree() { state_->log.add("build_quadtree"); }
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
const WaypointPaths* ObjectManager::waypoint_paths() const { return state_->waypoint_paths; }

void ObjectManager::step_objects(float dt)
{
    if (!state_->quiet) state_->log.add("step_objects", dt);
}
void ObjectManager::resolve_collisions(float dt)
{
    if (!state_->quiet) state_->log.add("resolve_collisions", dt);
}
void ObjectManager::update_animations()
{
    if (!state_->quiet) state_->log.add("update_animations");
}
void ObjectManager::render(float x, float y, float z, float radius) { state_->log.add("render", x, y, z, radius); }

ObjectHandle ObjectManager::allocate_handle(Target* target) { return state_->handles.allocate_handle(target); }
void ObjectManager::release_handle(ObjectHandle handle) { state_->handles.release_handle(handle); }
Target* ObjectManager::object_from_handle(ObjectHandle handle) const
{
    return state_->handles.object_from_handle(handle);
}

qrn::Object3D* ObjectManager::create_object(const std::string& folder, const std::string& name, std::uint32_t class_id,
                                            bool share, bool owner_drawn)
{
    state_->log.add("create_object", folder, name, class_id, share, owner_drawn);
    const auto factory = state_->factories.find(class_id);
    qrn::Object3D* object = factory != state_->factories.end() && factory->second ? factory->second() : nullptr;
    if (object == nullptr) throw std::runtime_error("ObjectManager::create_object - cannot create " + folder + name);
    state_->created.push_back(object);
    state_->kinds[object] = 0;
    state_->owners[object] = 0;
    return object;
}

void ObjectManager::create_lod_object(const std::string& folder, const std::string& name)
{
    state_->log.add("create_lod_object", folder, name);
}

void ObjectManager::unregister_object(qrn::Object3D* object)
{
    state_->log.add("unregister_object", object);
    auto& created = state_->created;
    const auto found = std::find(created.begin(), created.end(), object);
    if (found == created.end()) return;
    created.erase(found);
    state_->kinds.erase(object);
    state_->owners.erase(object);
    delete object;
}

void ObjectManager::add_object(qrn::Object3D* object) { state_->log.add("add_object", object); }
void ObjectManager::remove_object(qrn::Object3D* object) { state_->log.add("remove_object", object); }
void ObjectManager::add_cannon_object(qrn::Object3D* object) { state_->log.add("add_cannon_object", object); }
void ObjectManager::remove_cannon_object(qrn::Object3D* object) { state_->log.add("remove_cannon_object", object); }
void ObjectManager::refresh_controller_lists() { state_->log.add("refresh_controller_lists"); }

CollisionInstance* ObjectManager::add_collision_object(const std::string& folder, const std::string& name)
{
    state_->log.add("add_collision_object", folder, name);
    return nullptr;
}

void ObjectManager::extend_bounds(CollisionInstance* instance) { state_->log.add("extend_bounds", instance); }

void ObjectManager::set_object_kind(qrn::Object3D* object, std::int32_t kind)
{
    if (state_->kinds.contains(object)) state_->kinds[object] = kind;
}

std::int32_t ObjectManager::object_kind(const qrn::Object3D* object) const
{
    const auto found = state_->kinds.find(object);
    return found != state_->kinds.end() ? found->second : -1;
}

void ObjectManager::set_object_owner(qrn::Object3D* object, ObjectHandle owner)
{
    if (state_->owners.contains(object)) state_->owners[object] = owner;
}

ObjectHandle ObjectManager::object_owner(const qrn::Object3D* object) const
{
    const auto found = state_->owners.find(object);
    return found != state_->owners.end() ? found->second : 0;
}

void ObjectManager::register_class(std::uint32_t class_id, Factory factory)
{
    state_->log.add("register_class", class_id);
    state_->factories[class_id] = std::move(factory);
}

TextureManager* ObjectManager::texture_manager() { return state_->texture_manager; }
qrn::Light& ObjectManager::sun_light() { return state_->sun_light; }
qrn::Light& ObjectManager::shadow_light() { return state_->shadow_light; }

float ObjectManager::ray_cast(qrn::Object3D** out_object, RayHit* out_hit, const qrn::Vector3& origin,
                              const qrn::Vector3& direction, float length)
{
    ++state_->ray_casts;
    if (!state_->quiet_ray_casts) state_->log.add("ray_cast", origin, direction, length);
    if (state_->ray_fraction < 0.0f) return -1.0f;
    if (out_object != nullptr) *out_object = state_->ray_object;
    if (out_hit != nullptr) *out_hit = state_->ray_hit;
    return state_->ray_fraction;
}

float ObjectManager::sight_ray_cast(qrn::Object3D** out_object, RayHit* out_hit, const qrn::Vector3& origin,
                                    const qrn::Vector3& direction, float length)
{
    state_->log.add("sight_ray_cast", origin, direction, length);
    if (state_->sight_fraction < 0.0f) return -1.0f;
    if (out_object != nullptr) *out_object = nullptr;
    if (out_hit != nullptr) *out_hit = state_->ray_hit;
    return state_->sight_fraction;
}

bool ObjectManager::line_of_sight(ObjectHandle a, ObjectHandle b)
{
    if (!state_->quiet) state_->log.add("line_of_sight", a, b);
    const std::vector<ObjectHandle>& hidden = state_->out_of_sight;
    if (std::find(hidden.begin(), hidden.end(), a) != hidden.end()) return false;
    if (std::find(hidden.begin(), hidden.end(), b) != hidden.end()) return false;
    return state_->line_of_sight;
}

bool ObjectManager::sight_end(ObjectHandle handle, SightEnd& out)
{
    out.handle = handle;  // the scripted answers go by handles
    return true;
}

bool ObjectManager::line_of_sight(const SightEnd& from, ObjectHandle b) { return line_of_sight(from.handle, b); }

int ObjectManager::find_target_in_cone(const qrn::Vector3& position, const qrn::Matrix&, float cos_threshold,
                                       float range, int maximum, ObjectHandle* out)
{
    ++state_->cone_searches;
    if (!state_->quiet_searches) state_->log.add("find_target_in_cone", position, cos_threshold, range, maximum);
    return copy_cut(state_->cone_targets, maximum, out);
}

int ObjectManager::find_enemy_in_cone(const Clan* clan, const qrn::Vector3& position, const qrn::Matrix&,
                                      float cos_threshold, float range, int maximum, ObjectHandle* out)
{
    ++state_->cone_searches;
    if (!state_->quiet_searches) state_->log.add("find_enemy_in_cone", clan, position, cos_threshold, range, maximum);
    return copy_cut(state_->cone_enemies, maximum, out);
}

int ObjectManager::find_targets_in_radius(float x, float y, float z, float radius, int maximum, ObjectHandle* out)
{
    if (!state_->quiet) state_->log.add("find_targets_in_radius", x, y, z, radius, maximum);
    if (!state_->radius_skips_centre) return copy_cut(state_->radius_targets, maximum, out);
    if (out == nullptr) return 0;
    int count = 0;
    for (ObjectHandle h : state_->radius_targets) {
        if (count >= maximum) break;
        const Target* target = state_->handles.object_from_handle(h);
        if (target == nullptr || *target->position() != qrn::Vector3{x, y, z}) out[count++] = h;
    }
    return count;
}

int ObjectManager::proximity_query(float x, float y, float z, float radius, int maximum, qrn::Object3D** out)
{
    state_->log.add("proximity_query", x, y, z, radius, maximum);
    const int count = std::clamp(static_cast<int>(state_->proximity_objects.size()), 0, std::max(maximum, 0));
    if (out == nullptr) return 0;
    std::copy_n(state_->proximity_objects.begin(), count, out);
    return count;
}

std::vector<std::string> ObjectManager::areaboxes_at(float x, float y, float z) const
{
    if (!state_->quiet) state_->log.add("areaboxes_at", x, y, z);
    return state_->areaboxes_here;
}

bool ObjectManager::areabox_flag(const std::string& name) const
{
    const auto found = state_->areabox_flags.find(name);
    return found != state_->areabox_flags.end() && found->second;
}

qrn::Vector3 ObjectManager::areabox_position(const std::string& name) const
{
    const auto found = state_->areabox_positions.find(name);
    return found != state_->areabox_positions.end() ? found->second : qrn::Vector3{};
}

qrn::Camera* ObjectManager::find_named_object(const std::string& name) const
{
    state_->log.add("find_named_object", name);
    const auto found = state_->named_cameras.find(name);
    return found != state_->named_cameras.end() ? found->second : nullptr;
}

AnimatedObject* ObjectManager::find_animated_object(const std::string& name)
{
    state_->log.add("find_animated_object", name);
    for (auto& [node_name, animated] : state_->animated_objects)
        if (node_name == name) return &animated;
    return nullptr;
}

bool ObjectManager::collide_group(CollisionGroup& group, ContactList& list, const CollisionGroup* self)
{
    if (state_->log_collisions) state_->log.add("collide_group");
    for (CollisionGroup* other : state_->colliders)
        if (other != self && other != &group) group.collide_wheels(*other, list);
    return list.count > 0;
}

bool ObjectManager::collide_group_with_moving(CollisionGroup&, ContactList& list, const CollisionGroup*)
{
    if (state_->log_collisions) state_->log.add("collide_group_with_moving");
    return list.count > 0;
}
