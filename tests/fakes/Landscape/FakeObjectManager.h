#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Source/InGame/Core/ObjectHandleTable.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Physics/Collision/contact_list.h"
#include "engine/render/light.h"
#include "tests/fakes/support/CallLog.h"
#include "tests/fakes/support/TestAccess.h"

// The fake object manager's state: the real handle table, and the answers a
// test scripts for the queries. Every other call is recorded in log.
struct ObjectManager::State {
    Landscape* landscape = nullptr;
    CallLog log;
    ObjectHandleTable handles;

    // ray_cast counts its calls; with quiet_ray_casts (benchmarks) it logs nothing.
    long ray_casts = 0;
    bool quiet_ray_casts = false;
    // ray_cast and sight_ray_cast answer these (fraction -1: no hit).
    float ray_fraction = -1.0f;
    qrn::Object3D* ray_object = nullptr;
    RayHit ray_hit{};
    float sight_fraction = -1.0f;
    bool line_of_sight = true;
    // line_of_sight is also false when either handle is one of these (behind a hill).
    std::vector<ObjectHandle> out_of_sight;
    // What waypoint_paths answers (not owned).
    const WaypointPaths* waypoint_paths = nullptr;
    // The cone searches count their calls; with quiet_searches (benchmarks) they log nothing.
    long cone_searches = 0;
    bool quiet_searches = false;
    // The cone and radius searches give these handles in this order, cut at the maximum.
    std::vector<ObjectHandle> cone_targets;
    std::vector<ObjectHandle> cone_enemies;
    std::vector<ObjectHandle> radius_targets;
    // With this set, the radius search leaves out a target standing at the
    // centre (the asker itself), as the real search does.
    bool radius_skips_centre = false;
    // With quiet (benchmarks), the per-step and query calls log nothing:
    // step_objects, resolve_collisions, update_animations, areaboxes_at,
    // line_of_sight and find_targets_in_radius.
    bool quiet = false;
    std::vector<qrn::Object3D*> proximity_objects;

    std::vector<std::string> areaboxes_here;  // what areaboxes_at answers
    std::map<std::string, bool> areabox_flags;
    std::map<std::string, qrn::Vector3> areabox_positions;
    std::map<const qrn::Object3D*, std::int32_t> kinds;
    std::map<const qrn::Object3D*, ObjectHandle> owners;
    std::map<std::uint32_t, Factory> factories;
    std::vector<qrn::Object3D*> created;  // made by create_object, deleted by unregister_object
    TextureManager* texture_manager = nullptr;
    qrn::Light sun_light;
    qrn::Light shadow_light;

    std::vector<NamedNode> named_nodes;
    std::vector<FortPlace> fort_places;
    std::vector<ProjectilePlace> projectile_places;
    std::vector<PickupPlace> pickup_places;
    std::vector<AreaBox> area_boxes;
    // find_animated_object answers the first entry of the asked node name.
    std::vector<std::pair<std::string, AnimatedObject>> animated_objects;
    // find_named_object answers the camera of the asked name (not owned), else null.
    std::map<std::string, qrn::Camera*> named_cameras;
    std::vector<CollisionInstance> instances;
    // collide_group tests the group against the wheel shapes of these groups
    // (the group passed as self skipped); collide_group_with_moving finds nothing.
    std::vector<CollisionGroup*> colliders;
    bool log_collisions = true;  // off for benchmarks, where the log would allocate
};

inline ObjectManager::State& fake(ObjectManager& manager) { return TestAccess::state(manager); }

namespace fake_object_manager {

// What load_map puts into the manager's records (nothing unless a test sets it).
using MapFiller = std::function<void(ObjectManager::State& state, const std::string& map_name)>;
void set_map_filler(MapFiller filler);

}  // namespace fake_object_manager
