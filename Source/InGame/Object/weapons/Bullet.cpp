#include "Source/InGame/Object/weapons/Bullet.h"

#include <utility>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Object/weapons/FlightSegment.h"
#include "Source/InGame/Object/weapons/WeaponObjectSupport.h"
#include "Source/InGame/Object/weapons/WeaponPool.h"
#include "Source/InGame/Object/weapons/WorldUp.h"
#include "Source/Shell/context.h"
#include "engine/scene/motion_trail.h"

namespace {
constexpr float kTrailWidth = 15.0f;
}  // namespace

Bullet::Bullet(const qrn::Vector3& position, const qrn::Vector3& direction, bool tracer, std::string model_name,
               float speed, float damage)
    : model_name_(std::move(model_name)),
      previous_(position),
      position_(position),
      direction_(direction),
      speed_(speed),
      damage_(damage),
      tracer_(tracer)
{
}

Bullet::~Bullet() = default;

void Bullet::init()
{
    WeaponPool* pool = world->playfield().weapon_pool();
    if (tracer_ && pool != nullptr) model_ = weapon_objects::drawable(pool->get_model("graphics\\weapons", model_name_));
    start_time_ = world->game_time();
    const Context* context = Context::instance();
    if (tracer_ && context != nullptr && context->motiontrail) {
        // The trail goes with the bullet, so it holds no more than one flight's points.
        trail_ = WeaponPool::take_trail(pool, kLifeTime);
        trail_->set_position(position_);
        trail_->width = kTrailWidth;
    }
}

void Bullet::update()
{
    if (world->game_time() - start_time_ > kLifeTime || finished_) {
        alive = false;
        return;
    }
    previous_ = position_;
    const float step = world->frame_time() * speed_;
    position_ += direction_ * step;

    const FlightHit hit = test_flight_segment(*world, previous_, direction_, step, shooter);
    switch (hit.what) {
    case FlightHit::Object:
        if (trail_) trail_->set_position(hit.point);
        direction_ = reflect(direction_, hit.normal);
        position_ = hit.point + direction_ * hit.remaining;
        if (weapon_objects::is_target_kind(hit.kind)) {
            weapon_objects::report_hit(*world, shooter, hit.owner, damage_);
            direction_ = kWorldUp;
            weapon_objects::start_effect(*world, kTargetRicochet, hit.point, kWorldUp, hit.normal);
        } else {
            weapon_objects::start_effect(*world, kObjectRicochet, hit.point, direction_, hit.normal);
        }
        finished_ = true;
        break;
    case FlightHit::Terrain:
        if (trail_) trail_->set_position(hit.point);
        direction_ = reflect(direction_, hit.normal);
        position_ = hit.point + direction_ * hit.remaining;
        direction_ = qrn::normalized_or_zero(direction_);
        weapon_objects::start_effect(*world, kTerrainRicochet, hit.point, direction_, hit.normal);
        finished_ = true;
        break;
    case FlightHit::Nothing:
        if (trail_) trail_->set_position(position_);
        break;
    }
}

void Bullet::render(qrn::RenderDevice& device)
{
    if (!tracer_) return;
    // The model is shared: it is placed anew for every draw.
    weapon_objects::draw_model_at(model_, position_, position_ + direction_ * speed_, device);
    if (trail_) trail_->render(device);
}
