#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Core/ClassIds.h"
#include "Source/Physics/Collision/collision_group.h"
#include "engine/math/vector3.h"
#include "engine/scene/renderable_object3d.h"

namespace qrn {
class Texture;
}  // namespace qrn
class AvoidDummy;
class CRigidBody;
class TextureManager;
struct ModelLocation;

// The depth key of a drawn world object, by which the object manager orders
// its drawing. No data of its own.
class SortValue {
public:
    virtual ~SortValue() = default;
    virtual bool is_a(std::uint32_t id) const { return id == class_id::SortValue; }
    // Strictly farther from / nearer to the camera than other; both false for equal keys.
    virtual bool greater(const SortValue& other) const = 0;
    virtual bool less(const SortValue& other) const = 0;
};

// A textured rectangle kept under an object (a car's shadow); the texture
// comes from, and goes back to, the texture manager named here.
struct GroundDecal {
    qrn::Texture* texture = nullptr;
    qrn::Vector3 min;
    qrn::Vector3 max;
    float half_x = 0.0f;
    float half_z = 0.0f;
    TextureManager* textures = nullptr;
};

// A drawn world object with levels of detail: one loaded model file per level
// (index 0 the most detailed), of which it animates and draws the one chosen
// each frame from the camera distance and the object-detail setting. Objects
// of one model share the levels of a template object (share_models), which
// must outlive them.
class LODObject3D : public qrn::RenderableObject3D, public SortValue {
public:
    LODObject3D();
    // Deletes its own levels (not shared ones), the copies it made and the decal.
    ~LODObject3D() override;
    LODObject3D(const LODObject3D&) = delete;
    LODObject3D& operator=(const LODObject3D&) = delete;

    bool is_a(std::uint32_t id) const override;
    std::uint32_t class_id() const override { return class_id::LODObject3D; }
    // The node's update, the level choice, then (unless shared) the animation
    // of the chosen level, the camera distance and the decal's corners.
    void update_transforms() override;
    // Draws the chosen level at this object's place; nothing when invisible or without a level.
    void render(qrn::RenderDevice& device) override;
    bool greater(const SortValue& other) const override;
    bool less(const SortValue& other) const override;

    // Loads the levels "<name>-a", "-b"... (consecutive letters) of the model
    // folder `name` below the data region `folder`, else the whole file
    // "<name>"; textures come from `textures` (may be null). False when no file
    // loads. Throws std::runtime_error "Coudn´t find <name>" when the folder
    // does not exist; model-file faults pass through.
    virtual bool load_model(const std::string& folder, const std::string& name, TextureManager* textures);
    // Draws the template's levels from now on; copies the template's per-level
    // instance objects as children of this object (deleted with it).
    void share_models(LODObject3D* template_object);
    // The level of the current camera's distance (see level_for).
    void choose_level();
    // The level of n levels at `distance` from a camera with that far plane
    // and field of view (radians), for an object detail (1.0 for 100); -1
    // without levels.
    static int level_for(int level_count, float distance, float far_distance, float field_of_view, float detail);
    // The squared distance from the current camera to the object's position.
    void update_camera_distance();
    // Replaces the decal; with null textures the object has none afterwards.
    void set_ground_decal(float half_x, float half_z, const std::string& texture_name, const std::string& folder,
                          TextureManager* textures);

    const std::vector<ModelLocation*>& levels() const noexcept { return levels_; }
    // Appends a level made by code (owned, deleted with this object); only
    // for an object that draws its own levels, not a sharer.
    void add_level(std::unique_ptr<ModelLocation> level);
    const std::vector<std::vector<qrn::Object3D*>>& instance_lists() const noexcept { return instance_lists_; }
    std::vector<qrn::Object3D*>& instance_list(std::size_t level) { return instance_lists_.at(level); }
    bool shared() const noexcept { return shared_; }
    LODObject3D* template_object() const noexcept { return template_object_; }
    int level() const noexcept { return level_; }
    const GroundDecal* decal() const noexcept { return decal_; }
    float camera_distance_sq() const noexcept { return camera_distance_sq_; }
    const std::string& model_name() const noexcept { return model_name_; }

    // The object manager's slot of this object; -1 when it has none.
    std::int32_t manager_slot = -1;
    // When false, fog is off while the object draws.
    bool fog = true;
    // Set by the object manager: the object's owner draws it.
    bool manager_flag = false;

protected:
    // Puts the template at this object's place: identity orientation, zero
    // position, child of this object, updated.
    void pose_template();
    void set_level(int level) noexcept { level_ = level; }

private:
    bool shared_ = false;
    LODObject3D* template_object_ = nullptr;
    std::vector<ModelLocation*> levels_;
    std::vector<std::vector<qrn::Object3D*>> instance_lists_;
    int level_ = -1;
    GroundDecal* decal_ = nullptr;
    float camera_distance_sq_ = 0.0f;
    std::string model_name_;
};

// A world object that collides: the boxes ("box" and "wheelbox" nodes of its
// model) in a collision group, the avoid volumes of its "avoid" nodes, and its
// bounding box and sphere, in its own frame and in the world.
class CollisionObject3D : public LODObject3D {
public:
    using Corners = std::array<qrn::Vector3, 8>;

    CollisionObject3D();
    // Deletes the avoid volumes, last first, and the collision shapes.
    ~CollisionObject3D() override;

    bool is_a(std::uint32_t id) const override;
    std::uint32_t class_id() const override { return class_id::CollisionObject3D; }
    // The drawn object's update, then the world corners, centre and the group's pose.
    void update_transforms() override;
    // Builds the boxes, avoid volumes and bounds from level 0 once, with the
    // object at the origin. A box node whose mesh has no eight distinct
    // corners is reported in a message box and left out.
    void build_collision();
    // The axis-aligned box of points, its corners with the larger z first.
    static Corners order_box_corners(const std::vector<qrn::Vector3>& points);

    CollisionGroup* collision_group() noexcept { return &group_; }
    const CollisionGroup* collision_group() const noexcept { return &group_; }
    const Corners& local_corners() const noexcept { return local_corners_; }
    const Corners& world_corners() const noexcept { return world_corners_; }
    const qrn::Vector3& local_centre() const noexcept { return local_centre_; }
    const qrn::Vector3& world_centre() const noexcept { return world_centre_; }
    float bounding_radius() const noexcept { return bounding_radius_; }
    bool built() const noexcept { return built_; }
    const std::vector<AvoidDummy*>& avoid_volumes() const noexcept { return avoid_volumes_; }

    // Set by pickups and dropped objects; read by the contact resolution.
    bool contact = false;

    // The counter stepped whenever the group's bounding sphere moves (the
    // object manager's ray index watches it); null stops the counting. The
    // group is moved only through this object, so no move goes uncounted.
    void count_moves_in(std::uint64_t* counter) noexcept { move_counter_ = counter; }

protected:
    // Moves the group to position, counting the move when the position changes.
    void move_group_to(const qrn::Vector3& position);

private:
    std::uint64_t* move_counter_ = nullptr;
    Corners local_corners_{};
    Corners world_corners_{};
    qrn::Vector3 local_centre_;
    qrn::Vector3 world_centre_;
    // The world matrix world_corners_ and world_centre_ were last worked out
    // from; corners_current_ false when they must be worked out again.
    qrn::Matrix corners_matrix_;
    bool corners_current_ = false;
    float bounding_radius_ = 0.0f;
    bool built_ = false;
    CollisionGroup group_;
    std::vector<AvoidDummy*> avoid_volumes_;
};

// A collision object moved by a rigid body, its own or one given. Its axes
// are the body's first axis, the body's third negated and the body's second.
class RigidObject3D : public CollisionObject3D {
public:
    // With null, the object makes and owns its body; else it follows body
    // (not owned, outlives the object). Either way the body gets the mass
    // properties of a world object and stands at the origin.
    explicit RigidObject3D(CRigidBody* body = nullptr);
    ~RigidObject3D() override;

    bool is_a(std::uint32_t id) const override;
    std::uint32_t class_id() const override { return class_id::RigidObject3D; }
    // Follows the body, then the collision object's update.
    void update_transforms() override;
    // Deletes an owned body; then follows body, not owned.
    void attach_body(CRigidBody* body);
    // Advances an owned body by dt and follows it; a body owned elsewhere is left alone.
    void step(float dt);
    // Whether the physics step moves the object with its body; a resting
    // boulder keeps its place and meets other bodies as the static world does.
    virtual bool follows_body() const { return true; }
    // Takes the body's pose (position and turned axes) for the object and its group.
    void sync_from_body();
    // Stops the body dead: no forces, torques or velocities; its damping kept.
    void reset_body();

    CRigidBody* body() const noexcept { return body_; }
    bool owns_body() const noexcept { return owns_body_; }

    // Read by the pickups.
    float factor = 1.0f;

private:
    bool owns_body_ = false;
    CRigidBody* body_ = nullptr;
};

// A rigid object the object manager registers in no collision set.
class GhostObject3D : public RigidObject3D {
public:
    bool is_a(std::uint32_t id) const override { return id == class_id::GhostObject3D || RigidObject3D::is_a(id); }
    std::uint32_t class_id() const override { return class_id::GhostObject3D; }
};

// A rigid object that ray casts pass through.
class NoRaycastObject3D : public RigidObject3D {
public:
    bool is_a(std::uint32_t id) const override
    {
        return id == class_id::NoRaycastObject3D || RigidObject3D::is_a(id);
    }
    std::uint32_t class_id() const override { return class_id::NoRaycastObject3D; }
};

// A gravel boulder: a rigid object of its own mass that follows its body only while awake.
class Boulder : public RigidObject3D {
public:
    Boulder();
    bool is_a(std::uint32_t id) const override { return id == class_id::Boulder || RigidObject3D::is_a(id); }
    std::uint32_t class_id() const override { return class_id::Boulder; }
    void update_transforms() override;
    bool follows_body() const override { return awake; }

    bool awake = true;
};
