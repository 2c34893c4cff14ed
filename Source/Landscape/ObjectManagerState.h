#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Source/InGame/Core/ObjectHandleTable.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/ObjectQuadTree.h"
#include "Source/Landscape/ObjectRayIndex.h"
#include "Source/Landscape/RenderSort.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Physics/Collision/contact_list.h"
#include "Source/Physics/contact_solver.h"
#include "engine/render/light.h"

class AvoidDummy;
class SoundInstance;
class TextureManager;
class WaypointPaths;

// One model loaded for the manager: its prototype holds the levels that
// every object and static instance of the model shares.
struct ModelEntry {
    std::string name;
    std::unique_ptr<LODObject3D> prototype;
    // The instance whose placement was last put on the prototype, for drawing
    // and for collision tests; null at first.
    CollisionInstance* render_placement = nullptr;
    CollisionInstance* collision_placement = nullptr;
    // Within a collision step: the instance whose placement the prototype
    // owes (tests of every instance would have left it there, with its shapes
    // placed), put on before the next real placement and at the step's end.
    CollisionInstance* collision_owed = nullptr;
    bool owed_listed = false;  // in the step's list of entries owing a placement
};

// The record of one object made by create_scene_object.
struct ObjectSlot {
    qrn::Object3D* object = nullptr;  // owned while in_use
    std::int32_t kind = 0;
    ObjectHandle owner = 0;
    bool in_use = false;
    bool owner_drawn = false;
    std::int32_t next_free = 0;
};

// The real object manager's data (tests reach it through TestAccess; only
// the manager's own source destroys it, where TextureManager is complete).
struct ObjectManager::State {
    // Slots and static instances grow by this many records at a time.
    static constexpr std::int32_t kGrowth = 150;

    Landscape* landscape = nullptr;
    std::unique_ptr<TextureManager> texture_manager;
    std::unique_ptr<LODObject3D> map_scene;

    std::vector<qrn::Object3D*> object_list;
    BSort render_sort;
    std::vector<qrn::Object3D*> cannon_list;  // owned while listed

    std::vector<ObjectSlot> slots;  // size() is the slot count
    std::int32_t free_head = 0;
    ObjectHandleTable handles;

    std::vector<std::unique_ptr<ModelEntry>> entries;  // creation order
    std::map<std::string, ModelEntry*> lod_cache;
    std::map<std::string, ModelEntry*> collision_cache;

    // Stable addresses: callers keep pointers to the instances.
    std::deque<CollisionInstance> instances;
    qrn::Vector3 bounds_min;
    qrn::Vector3 bounds_max;

    std::set<qrn::Object3D*> wheel_set;
    std::set<qrn::Object3D*> solid_set;
    std::set<qrn::Object3D*> collision_set;
    // Stepped by every move of a created object's group and every change of
    // the sets; the ray indexes of the two sets rebuild when it has changed.
    std::uint64_t placements = 0;
    ObjectRayIndex solid_index;
    ObjectRayIndex collision_index;
    std::set<qrn::Object3D*> rigid_set;

    std::vector<NamedNode> named_nodes;
    std::vector<FortPlace> fort_places;
    std::vector<ProjectilePlace> projectile_places;
    std::vector<PickupPlace> pickup_places;
    std::vector<AreaBox> area_boxes;
    // A deque: each animated node keeps a pointer to its record's ramp.
    std::deque<AnimatedObject> animated_objects;
    std::vector<qrn::Camera*> cameras;
    std::vector<AvoidDummy*> avoid_objects;  // owned

    qrn::Light sun_light;
    qrn::Light shadow_light;
    std::uint32_t sun_color = 0x00FF00;
    float sun_multiplier = 1.0f;
    float sun_falloff_start = 100.0f;
    float sun_falloff_end = 1000.0f;
    float shadow_falloff = 1000.0f;
    std::uint32_t ambient_color = 0;

    std::map<std::uint32_t, Factory> factories;

    // --- spatial index and queries (ObjectQuadTree.cpp, ObjectManagerQueries.cpp) ---
    // The index of `instances`, made by build_quadtree; null before.
    std::unique_ptr<ObjectQuadTree> quadtree;
    // The leaves of the running query (sized once to the largest maximum).
    std::vector<const QuadTreeNode*> leaf_scratch;

    // --- physics step and render pass (ObjectManagerPhysics.cpp, ObjectManagerRender.cpp) ---
    // What resolve_collisions hands its contacts to; empty means solve_contacts
    // (tests put a recorder here).
    std::function<void(SolverContact*, int, ContactMode, double, double, double, double)> contact_solver;
    // Working storage of resolve_collisions, sized on the first step and kept,
    // so that later steps allocate nothing: the contacts found, the bodies of
    // each (the rigid object's, and its partner's or null), and the solver's records.
    std::vector<ContactRecord> step_contacts;
    std::vector<std::pair<CRigidBody*, CRigidBody*>> step_pairs;
    std::vector<SolverContact> solver_contacts;
    // The quadtree leaves of the step's and the render pass's static-instance searches.
    std::vector<const QuadTreeNode*> step_leaves;
    // The collision step's broad phase, kept between steps: the rigid objects in
    // set order, the bounding spheres of those that take part in pair tests
    // (swept along x), and the pairs (index in set order, partner's index)
    // whose spheres may meet, sorted. Only those pairs reach the exact test.
    struct BroadPhaseSpan {
        qrn::Vector3 centre;
        float radius;  // the bounding radius with a margin for rounding
        std::uint32_t index;
    };
    std::vector<RigidObject3D*> broad_objects;
    std::vector<BroadPhaseSpan> broad_spans;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> broad_pairs;
    // Sorting room: the pairs as found, and the first place of each index's pairs.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> broad_found;
    std::vector<std::uint32_t> broad_starts;
    // The model entries that owed a placement during the collision step.
    std::vector<ModelEntry*> owed_placements;
    // Tests set this to run every pair of rigid objects through the exact test
    // (the reference the broad phase must agree with).
    bool all_pairs_collisions = false;
    // The render pass's static instances in drawing order, with their view-axis keys.
    std::vector<std::pair<float, std::int32_t>> drawn_instances;

    // --- map loading (ObjectManagerLoad.cpp) ---
    // Deleters come from the loading code, so that the manager's own code
    // needs neither the navigation nor the sound library to destroy them.
    std::unique_ptr<WaypointPaths, void (*)(WaypointPaths*)> waypoint_paths{nullptr, nullptr};
    // The map's sound emitters: they play until the manager goes.
    std::vector<std::unique_ptr<SoundInstance, void (*)(SoundInstance*)>> sound_emitters;
};

// The solver records of a step's contacts: record i with the bodies of pair i,
// its values widened to double, restitution 0.3. A contact whose depth is
// negative does not touch and is left out (depth 0 touches). Writes to out,
// which holds records.size() entries; answers how many it wrote.
int make_solver_contacts(std::span<const ContactRecord> records,
                         std::span<const std::pair<CRigidBody*, CRigidBody*>> pairs, SolverContact* out);
