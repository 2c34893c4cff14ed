#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Core/ObjectHandle.h"
#include "Source/Landscape/MapRecords.h"
#include "engine/math/matrix.h"
#include "engine/math/vector3.h"

namespace qrn {
class Camera;
class Light;
class Object3D;
class RenderDevice;
}  // namespace qrn
class Clan;
class CollisionGroup;
class Landscape;
class LODObject3D;
class Target;
class TextureManager;
class WaypointPaths;
struct ContactList;
struct ModelEntry;
struct ObjectSlot;
struct RayHit;

// Every world object of one loaded map apart from the terrain: the map's scene
// model, the placed environment objects, the objects game code creates, the
// special places of the map file, and the handle table of the map's targets.
// One exists per loaded map, owned by the play field. Main thread only.
class ObjectManager {
public:
    // Makes an object of a registered class id (see register_class); null when it cannot.
    using Factory = std::function<qrn::Object3D*()>;

    // Takes the map's terrain (not owned); empty tables, its own texture
    // manager on the context's render device (std::logic_error without one).
    explicit ObjectManager(Landscape* landscape);
    // The same with the texture manager on device (not owned, outlives the manager).
    ObjectManager(Landscape* landscape, qrn::RenderDevice& device);
    // Deletes the created objects, the prototypes, the map scene and the cannon
    // objects; registered targets and objects given to add_object stay alive.
    ~ObjectManager();
    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;

    // --- the map ---
    // Reads the map's scene (folder maps\<map_name>), light file and placed
    // objects; true. Incomplete waypoints are shown in a message box. Throws
    // std::runtime_error for a missing scene or environment object, a word
    // longer than its file allows and a file name leading out of its folder.
    bool load_map(const std::string& map_name);
    // Indexes every static instance that exists now; call after the forts are loaded.
    void build_quadtree();
    const std::vector<NamedNode>& named_nodes() const;
    // The named node of that name (a later node of one name wins), or null.
    const NamedNode* find_named_node(const std::string& name) const;
    const std::vector<FortPlace>& fort_places() const;
    const std::vector<ProjectilePlace>& projectile_places() const;
    const std::vector<PickupPlace>& pickup_places() const;
    const std::vector<AreaBox>& area_boxes() const;
    // The waypoint paths of the map's "wp_" nodes; null before load_map.
    const WaypointPaths* waypoint_paths() const;

    // --- per frame ---
    void step_objects(float dt);
    void resolve_collisions(float dt);
    void update_animations();
    // Draws what lies in the sphere (the view volume's bounds) to the context's device.
    void render(float x, float y, float z, float radius);

    // --- handles (the map's targets) ---
    // A new handle for target, or -1 when the table cannot grow.
    ObjectHandle allocate_handle(Target* target);
    // Frees handle; stale, free or malformed handles free nothing.
    void release_handle(ObjectHandle handle);
    // The target, or null for -1, an index outside the table, a stale serial or a free entry.
    Target* object_from_handle(ObjectHandle handle) const;

    // --- objects ---
    // Makes an object of class_id from the model folder\name (share allows a
    // cached prototype) and owns it until unregister_object; it joins the
    // drawing order. Throws std::runtime_error "ObjectManager::create_object -
    // cannot create <folder><name>" when no factory serves class_id or the
    // object cannot be made; model faults pass through.
    qrn::Object3D* create_object(const std::string& folder, const std::string& name, std::uint32_t class_id, bool share,
                                 bool owner_drawn);
    // As create_object without joining the drawing order; the new object's
    // slot, or null (nothing registered) when it cannot be made.
    ObjectSlot* create_scene_object(const std::string& folder, const std::string& name, std::uint32_t class_id,
                                    bool share);
    // The model entry of name whose prototype draws (class_id LODObject3D) or
    // collides (CollisionObject3D); with share a cached one is handed out again.
    ModelEntry* load_model_entry(const std::string& folder, const std::string& name, bool share,
                                 std::uint32_t class_id);
    // Adds the map's dynamic lights and the sun and shadow lights to every
    // level of object, each light once.
    void apply_level_lights(LODObject3D* object);
    // Loads the shared drawing prototype of folder\name so later creations find it.
    void create_lod_object(const std::string& folder, const std::string& name);
    // Undoes create_object and deletes the object; an object this manager did
    // not create is left alone.
    void unregister_object(qrn::Object3D* object);
    // Adds (not owned) to the updated and drawn objects; remove_object takes it out again.
    void add_object(qrn::Object3D* object);
    void remove_object(qrn::Object3D* object);
    // As add_object/remove_object, and the cannon list owns the object while listed.
    void add_cannon_object(qrn::Object3D* object);
    void remove_cannon_object(qrn::Object3D* object);
    // Reorders the updated objects so each follows those it depends on.
    void refresh_controller_lists();
    // A new static instance of the shared collision prototype of folder\name,
    // or null; the caller fills it and calls extend_bounds.
    CollisionInstance* add_collision_object(const std::string& folder, const std::string& name);
    void extend_bounds(CollisionInstance* instance);
    // Hit classification (1 fort part, 2 car chassis, 4 car wheel) and owner
    // handle of a created object; objects without a slot are ignored, and
    // answer -1 and 0.
    void set_object_kind(qrn::Object3D* object, std::int32_t kind);
    std::int32_t object_kind(const qrn::Object3D* object) const;
    void set_object_owner(qrn::Object3D* object, ObjectHandle owner);
    ObjectHandle object_owner(const qrn::Object3D* object) const;
    // Chooses the class that create_object builds for class_id; a later
    // registration of the same id replaces the earlier one.
    void register_class(std::uint32_t class_id, Factory factory);
    TextureManager* texture_manager();
    // The map's two directional lights, owned by the manager for its whole
    // life. Whoever changes one for a draw puts it back afterwards.
    qrn::Light& sun_light();
    qrn::Light& shadow_light();

    // --- queries ---
    // The nearest hit along origin + t * direction, 0 <= t <= length, as a
    // fraction of length, or -1. The hit object and hit record are written
    // when asked for and there is a hit.
    float ray_cast(qrn::Object3D** out_object, RayHit* out_hit, const qrn::Vector3& origin,
                   const qrn::Vector3& direction, float length);
    // As ray_cast, but only what blocks sight (no rigid objects, no wheels).
    float sight_ray_cast(qrn::Object3D** out_object, RayHit* out_hit, const qrn::Vector3& origin,
                         const qrn::Vector3& direction, float length);
    // True when nothing (terrain or object) lies between the two targets.
    bool line_of_sight(ObjectHandle a, ObjectHandle b);
    // One end of a sight line: a target's sight point (its position plus its turned
    // sight offset) and its radius, found once by an observer that looks at many.
    struct SightEnd {
        ObjectHandle handle = 0;
        qrn::Vector3 point;
        float radius = 0.0f;
    };
    // The sight end of that target; false for a stale handle or a target without a position.
    bool sight_end(ObjectHandle handle, SightEnd& out);
    // line_of_sight(from.handle, b), from an end sight_end found and nothing has moved since.
    bool line_of_sight(const SightEnd& from, ObjectHandle b);
    // Handles of live targets (aiming points skipped) in the cone along the
    // matrix's axis, in table order, at most maximum; returns the count.
    int find_target_in_cone(const qrn::Vector3& position, const qrn::Matrix& orientation, float cos_threshold,
                            float range, int maximum, ObjectHandle* out);
    // The same, only targets whose clan is an enemy of clan.
    int find_enemy_in_cone(const Clan* clan, const qrn::Vector3& position, const qrn::Matrix& orientation,
                           float cos_threshold, float range, int maximum, ObjectHandle* out);
    int find_targets_in_radius(float x, float y, float z, float radius, int maximum, ObjectHandle* out);
    // Created objects near the point, at most maximum; returns the count.
    int proximity_query(float x, float y, float z, float radius, int maximum, qrn::Object3D** out);
    // Names of the area boxes that strictly contain the point, in map order.
    std::vector<std::string> areaboxes_at(float x, float y, float z) const;
    // The flag of the first area box of that name, false when none.
    bool areabox_flag(const std::string& name) const;
    // The position of the first area box of that name, zero when none.
    qrn::Vector3 areabox_position(const std::string& name) const;
    // The map camera of that name, or null.
    qrn::Camera* find_named_object(const std::string& name) const;
    // The animated object whose node has that name, or null.
    AnimatedObject* find_animated_object(const std::string& name);
    // Adds the contacts of group with the other objects (self skipped) to
    // list; true when list holds any contact afterwards.
    bool collide_group(CollisionGroup& group, ContactList& list, const CollisionGroup* self);
    bool collide_group_with_moving(CollisionGroup& group, ContactList& list, const CollisionGroup* self);

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
