#include "Source/InGame/Object/weapons/Jacket.h"

#include <array>
#include <cstdint>
#include <utility>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Object/weapons/FlightSegment.h"
#include "Source/InGame/Object/weapons/WeaponObjectSupport.h"
#include "Source/InGame/Object/weapons/WeaponPool.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Shell/context.h"
#include "engine/render/light.h"
#include "engine/scene/camera.h"
#include "engine/scene/renderable_object3d.h"
#include "engine/scene/rendering_environment.h"
#include "platform/win32/crt.h"

namespace {

// Dims the object manager's two lights to a share of the first one's colour
// while it lives and gives both their colours back when it goes, whatever
// way the draw between ends.
class DimmedLights {
public:
    DimmedLights(ObjectManager* objects, float brightness)
    {
        if (objects == nullptr) return;
        lights_ = {&objects->sun_light(), &objects->shadow_light()};
        const std::array<float, 4> first = lights_[0]->colour;
        for (std::size_t i = 0; i < lights_.size(); ++i) {
            saved_[i] = lights_[i]->colour;
            for (int c = 0; c < 3; ++c) lights_[i]->colour[c] = first[c] * brightness;
            lights_[i]->set_cache_flags(qrn::Light::kChanged);
        }
    }
    ~DimmedLights()
    {
        for (std::size_t i = 0; i < lights_.size(); ++i) {
            if (lights_[i] == nullptr) continue;
            lights_[i]->colour = saved_[i];
            lights_[i]->set_cache_flags(qrn::Light::kChanged);
        }
    }
    DimmedLights(const DimmedLights&) = delete;
    DimmedLights& operator=(const DimmedLights&) = delete;

private:
    std::array<qrn::Light*, 2> lights_{};
    std::array<std::array<float, 4>, 2> saved_{};
};

// The light map's brightness under (x, z): the mean of its three channels over 256.
float terrain_brightness(const Landscape* terrain, float x, float z)
{
    if (terrain == nullptr) return 1.0f;
    const std::uint32_t light = terrain->light_at(x, z);
    const float sum = static_cast<float>(((light >> 16) & 0xFF) + ((light >> 8) & 0xFF) + (light & 0xFF));
    return sum / 256.0f / 3.0f;
}

}  // namespace

Jacket::Jacket(std::string name, const qrn::Vector3& position, const qrn::Matrix& orientation,
               const qrn::Vector3& direction, const qrn::Vector3& spin, float speed)
    : name_(std::move(name)),
      axes_{orientation.row(0), orientation.row(1), orientation.row(2)},
      position_(position),
      velocity_(direction * speed),
      spin_(spin)
{
}

qrn::Matrix Jacket::orientation() const
{
    qrn::Matrix matrix;
    for (int row = 0; row < 3; ++row) matrix.set_row(row, axes_[row]);
    return matrix;
}

void Jacket::init()
{
    // Ended first, so that a case whose start fails is removed at the next update.
    alive = false;
    const Context* context = Context::instance();
    if (context == nullptr || !context->jacket) return;
    qrn::Camera* camera = qrn::RenderingEnvironment::instance()->camera;
    if (camera == nullptr) return;
    camera->update_world_transform();
    const qrn::Vector3 offset = position_ - camera->world_matrix().translation();
    if (offset.length_squared() > kMaxCameraDistance * kMaxCameraDistance) return;
    WeaponPool* pool = world->playfield().weapon_pool();
    if (pool != nullptr) model_ = weapon_objects::drawable(pool->get_model("graphics\\weapons\\ammo", name_));
    start_time_ = world->game_time();
    moving_ = true;
    alive = true;
}

void Jacket::update()
{
    if (world->game_time() - start_time_ > kLifeTime) {
        alive = false;
        return;
    }
    if (!moving_) return;
    qrn::Matrix turn;
    turn.set_rotation(spin_.x, spin_.y, spin_.z);
    const qrn::Matrix turned = orientation() * turn;
    for (int row = 0; row < 3; ++row) axes_[row] = turned.row(row);

    const float dt = world->frame_time();
    position_ += velocity_ * dt;
    velocity_.y += kGravity * dt;

    const Landscape* terrain = world->playfield().landscape();
    if (terrain == nullptr) return;
    const float ground = terrain->height_at(position_.x, position_.z);
    if (!(ground > position_.y)) return;
    const float speed = velocity_.length();
    if (speed < kRestSpeed) moving_ = false;
    const float a = 0.0002f * speed;
    const float b = 0.5f * a;
    for (float* component : {&spin_.x, &spin_.y, &spin_.z})
        *component += static_cast<float>(win32::rand() % 32000) * 3.125e-5f * b - a;
    position_.y = ground;
    velocity_ *= 0.5f;
    const float bounce_speed = velocity_.length();
    const qrn::Vector3 normal = terrain->normal_at(position_.x, position_.z);
    velocity_ = reflect(qrn::normalized_or_zero(velocity_), normal) * bounce_speed;
}

void Jacket::render(qrn::RenderDevice& device)
{
    if (model_ == nullptr) return;
    const DimmedLights dimmed(world->playfield().object_manager(),
                              terrain_brightness(world->playfield().landscape(), position_.x, position_.z));
    model_->set_local_orientation(orientation());
    model_->set_position(position_);
    model_->update_transforms();
    model_->render(device);
}
