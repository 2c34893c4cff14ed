#include "Source/InGame/Object/weapons/Rocket.h"

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/Target.h"
#include "Source/InGame/Object/weapons/Crater.h"
#include "Source/InGame/Object/weapons/FlightSegment.h"
#include "Source/InGame/Object/weapons/WeaponObjectSupport.h"
#include "Source/InGame/Object/weapons/WeaponPool.h"
#include "Source/InGame/Object/weapons/WorldUp.h"
#include "Source/Landscape/ObjectManager.h"
#include "engine/math/gquat.h"
#include "engine/math/matrix.h"
#include "engine/scene/motion_trail.h"

namespace {

constexpr float kTrailLifetime = 1.0f;

// The rotation whose third row is the unit look direction, the other two rows
// built with the world up (a look straight up or down takes x as its side).
qrn::GQuat looking_along(const qrn::Vector3& look)
{
    qrn::Vector3 side = qrn::normalized_or_zero(qrn::cross(kWorldUp, look));
    if (side == qrn::Vector3()) side = qrn::Vector3(1.0f, 0.0f, 0.0f);
    const qrn::Vector3 up = qrn::cross(look, side);
    qrn::Matrix rotation;
    rotation.set_row(0, side);
    rotation.set_row(1, up);
    rotation.set_row(2, look);
    qrn::GQuat quaternion;
    quaternion.from_matrix(rotation);
    return quaternion;
}

}  // namespace

Rocket::Rocket(const qrn::Vector3& position, const qrn::Vector3& direction, ObjectHandle target, float speed,
               float damage)
    : target_(target), previous_(position), position_(position), direction_(direction), speed_(speed), damage_(damage)
{
}

Rocket::~Rocket() = default;

void Rocket::init()
{
    WeaponPool* pool = world->playfield().weapon_pool();
    if (pool != nullptr) model_ = weapon_objects::drawable(pool->get_model("graphics\\weapons", "rapier-missile"));
    launch_time_ = world->game_time();
    trail_ = WeaponPool::take_trail(pool, kTrailLifetime);
    trail_->set_position(position_);
    trail_->lifetime = kTrailLifetime;
}

void Rocket::home()
{
    if (world->game_time() - launch_time_ >= kHomingTime) return;
    ObjectManager* objects = world->playfield().object_manager();
    const Target* target = objects != nullptr ? objects->object_from_handle(target_) : nullptr;
    if (target == nullptr || target->position() == nullptr) return;
    // The rocket leads its target by nothing: it aims at where it is now.
    const qrn::Vector3 to_aim = *target->position() - position_;
    if (to_aim.length_squared() <= kHomingMinDistance * kHomingMinDistance) return;
    const qrn::Vector3 current = qrn::normalized_or_zero(direction_);
    if (current == qrn::Vector3()) return;
    const qrn::GQuat turned =
        qrn::GQuat::slerp(looking_along(current), looking_along(qrn::normalized_or_zero(to_aim)), kTurnShare);
    direction_ = turned.to_matrix().row(2);
}

void Rocket::update()
{
    if (world->game_time() - launch_time_ > kLifeTime) {
        alive = false;
        return;
    }
    previous_ = position_;
    home();
    direction_ = qrn::normalized_or_zero(direction_);
    const float step = world->frame_time() * speed_;
    position_ += direction_ * step;

    const FlightHit hit = test_flight_segment(*world, previous_, direction_, step, shooter);
    if (hit.what == FlightHit::Object) {
        if (weapon_objects::is_target_kind(hit.kind)) weapon_objects::report_hit(*world, shooter, hit.owner, damage_);
        weapon_objects::start_effect(*world, kObjectImpact, hit.point, direction_, hit.normal);
        alive = false;
        leave_crater(hit.point);
    } else if (hit.what == FlightHit::Terrain) {
        direction_ = kWorldUp;
        position_ = hit.point;
        leave_crater(position_);
        weapon_objects::start_effect(*world, kTerrainImpact, hit.point, kWorldUp, hit.normal);
        alive = false;
    }
}

void Rocket::leave_crater(const qrn::Vector3& where)
{
    WeaponPool* pool = world->playfield().weapon_pool();
    if (pool == nullptr) return;
    Weapon* crater = new (*pool) Crater(where);
    crater->set_shooter(shooter);
    crater->world = world;
    crater->init();
}

void Rocket::render(qrn::RenderDevice& device)
{
    weapon_objects::draw_model_at(model_, position_, position_ + direction_, device);
    if (!trail_) return;
    trail_->set_position(position_);
    trail_->render(device);
}
