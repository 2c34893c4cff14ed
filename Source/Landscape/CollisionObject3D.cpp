#include <algorithm>
#include <cfloat>
#include <cstring>

#include "Source/Landscape/ModelLocation.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Physics/rigid_body.h"
#include "Source/ai/AvoidDummy.h"
#include "engine/math/matrix.h"
#include "engine/mesh/geometry.h"
#include "engine/mesh/mesh_producer.h"
#include "engine/scene/model.h"
#include "platform/ui/message_box.h"

namespace {

constexpr float kBoxFriction = 0.1f;
// Positions closer than this (squared) are one corner.
constexpr float kSameCorner = 0.00001f;
constexpr float kNoBound = 3.4028234e35f;

// The distinct vertex positions of the model's meshes, at most nine (one more
// than a box has). False when a draw names vertices its geometry lacks.
bool distinct_positions(const qrn::Model& model, std::vector<qrn::Vector3>& out)
{
    out.clear();
    for (const qrn::RenderBatch& batch : model.batches()) {
        if (batch.streams.empty()) continue;
        const auto* mesh = dynamic_cast<const qrn::MeshProducer*>(batch.streams.front());
        if (mesh == nullptr || mesh->geometry == nullptr) continue;
        const qrn::Geometry& geometry = *mesh->geometry;
        const int channel = geometry.last_channel(qrn::VC_POSITION);
        if (channel < 0 || geometry.format()[static_cast<std::size_t>(channel)].type != qrn::CT_FLOAT3) return false;
        const std::uint64_t first = batch.first_vertex;
        const std::uint64_t end = batch.vertex_count > 0 ? first + batch.vertex_count : geometry.size();
        if (end > geometry.size()) return false;
        const qrn::Vector3* positions = geometry.vectors(static_cast<std::size_t>(channel));
        for (std::uint64_t i = first; i < end; ++i) {
            const qrn::Vector3& p = positions[i];
            const bool known = std::any_of(out.begin(), out.end(),
                                           [&p](const qrn::Vector3& q) { return (p - q).length_squared() < kSameCorner; });
            if (known) continue;
            out.push_back(p);
            if (out.size() > 8) return true;
        }
    }
    return true;
}

// The body's rotation rows as the object's axes: the body's first, its third
// negated and its second; the fourth column of each row is kept.
qrn::Matrix turned_rows(const Matrix4d& m)
{
    constexpr int kSource[3] = {0, 2, 1};
    constexpr float kSign[3] = {1.0f, -1.0f, 1.0f};
    qrn::Matrix rows;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) rows.m[r][c] = kSign[r] * static_cast<float>(m.m[kSource[r]][c]);
        rows.m[r][3] = static_cast<float>(m.m[r][3]);
    }
    return rows;
}

// The corners of the box lo..hi; each entry of order picks x, y and z from lo (0) or hi (1).
CollisionObject3D::Corners box_corners(const qrn::Vector3& lo, const qrn::Vector3& hi, const int (&order)[8][3])
{
    CollisionObject3D::Corners corners;
    for (std::size_t i = 0; i < corners.size(); ++i)
        corners[i] = {order[i][0] ? hi.x : lo.x, order[i][1] ? hi.y : lo.y, order[i][2] ? hi.z : lo.z};
    return corners;
}

// Collision boxes: the face at the larger z first. Bounds: the upper face first.
constexpr int kBoxOrder[8][3] = {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
constexpr int kBoundsOrder[8][3] = {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};

}  // namespace

// ---- CollisionObject3D ----

CollisionObject3D::CollisionObject3D() = default;

CollisionObject3D::~CollisionObject3D()
{
    for (auto it = avoid_volumes_.rbegin(); it != avoid_volumes_.rend(); ++it) delete *it;
    avoid_volumes_.clear();
    group_.clear();
}

bool CollisionObject3D::is_a(std::uint32_t id) const { return id == class_id::CollisionObject3D || LODObject3D::is_a(id); }

CollisionObject3D::Corners CollisionObject3D::order_box_corners(const std::vector<qrn::Vector3>& points)
{
    qrn::Vector3 lo{kNoBound, kNoBound, kNoBound};
    qrn::Vector3 hi{-kNoBound, -kNoBound, -kNoBound};
    for (const qrn::Vector3& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    return box_corners(lo, hi, kBoxOrder);
}

void CollisionObject3D::build_collision()
{
    if (built_) return;
    built_ = true;
    if (shared()) pose_template();
    LODObject3D::update_transforms();
    if (levels().empty()) return;
    ModelLocation& level0 = *levels().front();

    qrn::Vector3 lo{kNoBound, kNoBound, kNoBound};
    qrn::Vector3 hi{-kNoBound, -kNoBound, -kNoBound};
    for (const auto& loaded : level0.database.objects()) {
        if (loaded->class_id() != qrn::Model::type_id) continue;
        auto& model = static_cast<qrn::Model&>(*loaded);
        model.update_transforms();
        const qrn::Bounds* box = model.bounds();
        const qrn::Vector3 at = model.world_matrix().translation();
        for (const qrn::Vector3& p : {qrn::Vector3{box->min[0], box->min[1], box->min[2]} + at,
                                      qrn::Vector3{box->max[0], box->max[1], box->max[2]} + at}) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    }
    local_corners_ = box_corners(lo, hi, kBoundsOrder);
    local_centre_ = (lo + hi) * 0.5f;
    corners_current_ = false;
    bounding_radius_ = 0.5f * (hi - lo).length();

    std::vector<qrn::Vector3> points;
    for (qrn::Object3D* node : level0.special_nodes) {
        if (!node->is_a(qrn::Model::type_id)) continue;
        auto* model = static_cast<qrn::Model*>(node);
        std::erase(level0.renderables, model);
        const std::string& text = model->text();
        if (text == "box" || text == "wheelbox") {
            if (distinct_positions(*model, points) && points.size() == 8) {
                const Corners box = order_box_corners(points);
                Corners placed;
                for (std::size_t i = 0; i < box.size(); ++i) placed[i] = model->world_matrix().transform_point(box[i]);
                const qrn::Vector3 half = (box[4] - box[2]) * 0.5f;
                if (text == "box")
                    group_.add_box(placed, kBoxFriction, half.x, half.y, half.z);
                else
                    group_.add_wheel_box(placed, kBoxFriction, half.x, half.y, half.z);
            } else {
                ui::MessageBoxA(nullptr, "Object " + model->name() + " not valid as collision box",
                                "Collisionbox error", ui::MB_OK);
            }
        }
        if (text.starts_with("avoid"))
            if (AvoidDummy* volume = AvoidDummy::create(model, false)) avoid_volumes_.push_back(volume);
    }
}

void CollisionObject3D::update_transforms()
{
    LODObject3D::update_transforms();
    const qrn::Matrix& m = world_matrix();
    // The corners and the centre follow from the world matrix alone; a shared
    // prototype is updated once per static instance with the same matrix.
    if (!corners_current_ || std::memcmp(&m, &corners_matrix_, sizeof m) != 0) {
        for (std::size_t i = 0; i < local_corners_.size(); ++i) world_corners_[i] = m.transform_point(local_corners_[i]);
        world_centre_ = m.transform_point(local_centre_);
        corners_matrix_ = m;
        corners_current_ = true;
    }
    group_.set_orientation(m);
    move_group_to(m.translation());
}

void CollisionObject3D::move_group_to(const qrn::Vector3& position)
{
    if (move_counter_ != nullptr && group_.bounding_center() != position) ++*move_counter_;
    group_.set_position(position);
}

// ---- RigidObject3D ----

RigidObject3D::RigidObject3D(CRigidBody* body) : owns_body_(body == nullptr), body_(body ? body : new CRigidBody)
{
    body_->set_mass_properties({0.0, -920.0, 0.0}, {150.0, 50.0, 150.0}, 1000.0);
    body_->set_position({0.0, 0.0, 0.0});
}

RigidObject3D::~RigidObject3D()
{
    if (owns_body_) delete body_;
}

bool RigidObject3D::is_a(std::uint32_t id) const { return id == class_id::RigidObject3D || CollisionObject3D::is_a(id); }

void RigidObject3D::attach_body(CRigidBody* body)
{
    if (owns_body_) delete body_;
    owns_body_ = false;
    body_ = body;
}

void RigidObject3D::step(float dt)
{
    if (!owns_body_) return;
    if (collision_group()->contact_log().count > 0)
        body_->step(dt, false);
    else
        body_->step_rk4(dt, false);
    sync_from_body();
}

void RigidObject3D::sync_from_body()
{
    if (body_ == nullptr) return;
    const Matrix4d m = body_->get_matrix();
    const qrn::Vector3 position{static_cast<float>(m.m[3][0]), static_cast<float>(m.m[3][1]),
                                static_cast<float>(m.m[3][2])};
    set_position(position);
    move_group_to(position);
    const qrn::Matrix rows = turned_rows(m);
    set_local_orientation(rows);
    collision_group()->set_orientation(rows);
}

void RigidObject3D::reset_body()
{
    body_->reset_force();
    body_->clear_world_force();
    body_->clear_extra_force();
    body_->clear_body_force();
    body_->reset_torque();
    body_->clear_world_torque();
    body_->clear_extra_torque();
    body_->clear_body_torque();
    const double tau_lin = body_->tau_lin();
    const double tau_ang = body_->tau_ang();
    body_->set_damping(0.00001, 0.00001);
    body_->set_velocity({0.0, 0.0, 0.0});
    body_->set_angular_velocity({0.0, 0.0, 0.0});
    body_->step(0.0, false);
    body_->set_damping(tau_lin, tau_ang);
}

void RigidObject3D::update_transforms()
{
    sync_from_body();
    CollisionObject3D::update_transforms();
}

// ---- Boulder ----

Boulder::Boulder() { body()->set_mass_properties({0.0, -920.0, 0.0}, {50.0, 50.0, 50.0}, 1000.0); }

void Boulder::update_transforms()
{
    if (awake)
        RigidObject3D::update_transforms();
    else
        CollisionObject3D::update_transforms();
}
