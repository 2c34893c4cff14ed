#include "Source/GameWorld/GameLoop.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Source/GameWorld/GameCamera.h"
#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/PlayFieldState.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Interface/HUDMarkers.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "Source/InGame/Object/weapons/Fort.h"
#include "Source/InGame/Object/weapons/PickUpManager.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/InGame/Object/weapons/WeaponPool.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "Source/Shell/render_window.h"
#include "engine/input/virtual_device.h"
#include "engine/render/render_device.h"
#include "engine/scene/camera.h"
#include "engine/scene/renderable_object3d.h"
#include "engine/scene/rendering_environment.h"

namespace {

constexpr std::int32_t kPauseAction = 26;
constexpr float kSearchStep = 16.0f;
constexpr float kSearchLimit = 512.0f;  // radii 16 .. 496
constexpr float kDepthLimit = 500.0f;
constexpr float kMessageAge = 30.0f;

bool multiplayer_active()
{
    const ConnectionManager* connection = ConnectionManager::instance();
    return connection != nullptr && connection->multiplayerActive();
}

// True when the pause key was released in the last input update; a context
// without key actions has no pause key.
bool pause_key_released()
{
    Context* context = Context::instance();
    if (context == nullptr) return false;
    try {
        return context->controll(kPauseAction)->was_released();
    } catch (const std::runtime_error&) {
        return false;
    }
}

bool is_local_player(const CarController& driver) { return driver.is_a(class_id::InteractiveController); }

// A point on the terrain near (x, z): the car's own point, else the first of
// eight points around it on growing rings; false when none lies within 496.
bool point_on_terrain(const Landscape& landscape, float x, float z, float& out_x, float& out_z)
{
    if (landscape.contains(x, z)) {
        out_x = x;
        out_z = z;
        return true;
    }
    for (float r = kSearchStep; r < kSearchLimit; r += kSearchStep) {
        const float candidates[8][2] = {{x + r, z},     {x - r, z},     {x, z + r},     {x, z - r},
                                        {x - r, z - r}, {x + r, z + r}, {x - r, z + r}, {x + r, z - r}};
        for (const auto& point : candidates)
            if (landscape.contains(point[0], point[1])) {
                out_x = point[0];
                out_z = point[1];
                return true;
            }
    }
    return false;
}

// Channel c of two 0x00RRGGBB colours blended with weight t on the first.
std::uint32_t blend_channel(std::uint32_t front, std::uint32_t back, int shift, float t)
{
    const float a = static_cast<float>((front >> shift) & 0xFFu);
    const float b = static_cast<float>((back >> shift) & 0xFFu);
    const float value = std::min(a * t + b * (1.0f - t), 255.0f);
    return static_cast<std::uint32_t>(std::max(value, 0.0f)) << shift;
}

}  // namespace

GameLoop::GameLoop(GameWorld* owner) : owner_(owner)
{
    set_typing_lock(false);
    safe_positions_.reserve(8);
}

GameLoop::~GameLoop()
{
    if (Clock* clock = Clock::application(); clock != nullptr && clock->paused()) clock->resume();
}

void GameLoop::set_paused(bool pause)
{
    if (Clock* clock = Clock::application()) pause ? clock->pause() : clock->resume();
    GameCamera* camera = owner_->playfield().game_camera();
    if (paused_) {
        if (pause) return;
        if (saved_camera_mode_ == GameCamera::kFollow && camera != nullptr) camera->set_mode(GameCamera::kFollow);
        paused_ = false;
    } else {
        if (!pause) return;
        saved_camera_mode_ = camera != nullptr ? camera->mode() : 0;
        if (saved_camera_mode_ == GameCamera::kFollow) {
            camera->set_mode(GameCamera::kCirculate);
            camera->set_circulation_speed(0.5f);
        }
        paused_ = true;
    }
}

void GameLoop::step()
{
    PlayFieldDescription& playfield = owner_->playfield();
    PlayFieldDescription::State& field = *playfield.state_;
    GameCamera* camera = field.game_camera.get();

    if (!multiplayer_active() && pause_key_released()) set_paused(!paused_);

    if (paused_) {
        if (saved_camera_mode_ == GameCamera::kFollow && camera != nullptr) {
            const Clock* interface_clock = Clock::interface_clock();
            camera->update(interface_clock != nullptr ? interface_clock->delta() : 0.0f);
        }
        update_terrain_detail();
        if (field.object_manager) field.object_manager->update_animations();
        return;
    }

    const float t = owner_->game_time();
    drop_stale_safe_positions();
    int steps = 0;
    while (t > simulated_time_ && steps < kMaxSteps) {
        record_safe_positions();
        if (field.object_manager) field.object_manager->step_objects(kStep);
        for (CarController* driver : field.cars)
            if (Car* car = driver->car()) car->step(kStep, t - simulated_time_);
        if (field.object_manager) field.object_manager->resolve_collisions(kStep);
        repair_positions();
        simulated_time_ += kStep;
        ++steps;
    }
    // Game time the steps did not cover is dropped: never more than one step behind.
    if (t - kStep > simulated_time_) simulated_time_ = t - kStep;

    if (camera != nullptr) camera->update(static_cast<float>(steps) * kStep);
    if (qrn::Camera* scene_camera = qrn::RenderingEnvironment::instance()->camera) scene_camera->update_transforms();

    if (field.object_manager) field.object_manager->update_animations();
    for (CarController* driver : field.cars)
        if (Car* car = driver->car()) car->post_update();

    update_drivers();

    for (Fort* fort : field.forts) fort->update();
    if (field.weapon_pool) field.weapon_pool->update();
    update_terrain_detail();

    if (field.effect_manager) field.effect_manager->update();
    if (field.projectile_manager) field.projectile_manager->update();
    if (field.pickup_manager) field.pickup_manager->update();

    if (Context* context = Context::instance()) {
        context->callback_object().process();
        context->sound_object().update();
    }
}

void GameLoop::record_safe_positions()
{
    PlayFieldDescription::State& field = *owner_->playfield().state_;
    if (!field.landscape) return;
    for (CarController* driver : field.cars) {
        const Car* car = driver->car();
        if (car == nullptr || !is_local_player(*driver)) continue;
        const qrn::Vector3& p = car->position();
        float x = 0.0f;
        float z = 0.0f;
        if (!point_on_terrain(*field.landscape, p.x, p.z, x, z)) continue;
        if (SafePosition* known = safe_position(driver)) {
            known->position = qrn::Vector3(x, p.y, z);
        } else {
            safe_positions_.push_back({driver, driver->handle(), qrn::Vector3(x, p.y, z)});
        }
    }
}

void GameLoop::repair_positions()
{
    PlayFieldDescription::State& field = *owner_->playfield().state_;
    if (!field.landscape) return;
    const Landscape& landscape = *field.landscape;
    for (CarController* driver : field.cars) {
        Car* car = driver->car();
        if (car == nullptr) continue;
        // Both tests use the position after the step, before either move.
        const qrn::Vector3 p = car->position();
        if (is_local_player(*driver) && !landscape.contains(p.x, p.z))
            if (const SafePosition* safe = safe_position(driver)) car->move_to(safe->position, true, false);
        const float ground = landscape.height_at(p.x, p.z);
        if (ground > p.y + kDepthLimit) car->move_to(qrn::Vector3(p.x, ground + kDepthLimit, p.z), false, true);
    }
}

void GameLoop::update_drivers()
{
    PlayFieldDescription& playfield = owner_->playfield();
    GameCamera* camera = playfield.game_camera();
    const std::vector<CarController*>& cars = playfield.cars();
    // By index: a removed driver's successor moves into its place and is
    // handled in the same pass.
    std::size_t i = 0;
    while (i < cars.size()) {
        CarController* driver = cars[i];
        if (driver->health > 0.0f) {
            driver->update();
        } else if (!driver->dead) {
        } else if (driver->removal_timer > 0.0f) {
            driver->update_radar();
            driver->removal_timer = std::max(driver->removal_timer - owner_->frame_time(), 0.0f);
        } else {
            if (driver->call_die) driver->die();
            if (camera != nullptr && camera->car() == driver) camera->set_car(nullptr);
            forget_safe_position(driver);
            playfield.delete_car(driver);
            continue;
        }
        ++i;
    }
}

void GameLoop::update_terrain_detail()
{
    PlayFieldDescription::State& field = *owner_->playfield().state_;
    const qrn::Camera* scene_camera = qrn::RenderingEnvironment::instance()->camera;
    if (scene_camera == nullptr) return;
    const qrn::Vector3& position = scene_camera->position();
    if (field.landscape) field.landscape->update_gravel(position.x, position.y, position.z);
    if (field.sky) {
        field.sky->set_position(position);
        field.sky->update_transforms();
    }
}

GameLoop::SafePosition* GameLoop::safe_position(const CarController* driver)
{
    for (SafePosition& entry : safe_positions_)
        if (entry.driver == driver && entry.handle == driver->handle()) return &entry;
    return nullptr;
}

void GameLoop::forget_safe_position(const CarController* driver)
{
    std::erase_if(safe_positions_, [driver](const SafePosition& entry) { return entry.driver == driver; });
}

// Drivers deleted elsewhere (by a script) leave their entries behind.
void GameLoop::drop_stale_safe_positions()
{
    const std::vector<CarController*>& cars = owner_->playfield().cars();
    std::erase_if(safe_positions_, [&cars](const SafePosition& entry) {
        const auto found = std::find(cars.begin(), cars.end(), entry.driver);
        return found == cars.end() || (*found)->handle() != entry.handle;
    });
}

void GameLoop::render()
{
    PlayFieldDescription::State& field = *owner_->playfield().state_;
    qrn::RenderingEnvironment& environment = *qrn::RenderingEnvironment::instance();
    Context* context = Context::instance();
    qrn::RenderDevice* device = context != nullptr ? context->render_device : nullptr;
    if (device == nullptr) return;
    qrn::Camera* camera = environment.camera;

    // The sky is drawn unfogged and can never hide anything.
    if (environment.fog_enabled) {
        environment.fog_enabled = false;
        if (field.sky) field.sky->render(*device);
        environment.fog_enabled = true;
        if (camera != nullptr) {
            // Looking along world +z gives the front values, along -z the back ones.
            const float c = camera->world_matrix().m[2][2];
            const float t = (1.0f + c) / 2.0f;
            environment.fog_density = field.fog_front_density * t + field.fog_back_density * (1.0f - t);
            environment.fog_colour = blend_channel(field.fog_front_color, field.fog_back_color, 16, t) |
                                     blend_channel(field.fog_front_color, field.fog_back_color, 8, t) |
                                     blend_channel(field.fog_front_color, field.fog_back_color, 0, t);
        }
    } else if (field.sky) {
        field.sky->render(*device);
    }
    device->end_scene();
    device->clear(2);
    device->begin_scene();

    if (field.landscape) field.landscape->render(*device);
    for (CarController* driver : field.cars)
        if (Car* car = driver->car()) car->render();
    if (field.object_manager && camera != nullptr) {
        qrn::Vector3 centre;
        float radius = 0.0f;
        camera->frustum().bounding_sphere(centre, radius);
        field.object_manager->render(centre.x, centre.y, centre.z, radius);
    }
    if (field.weapon_pool) field.weapon_pool->render(*device);
    // The first driver's order word names no object as the game stands (it is
    // always -1), so no marker is drawn here; the HUD draws the target marker.
    if (!field.cars.empty() && field.target_marker && field.object_manager) {
        const ObjectHandle marked = field.cars.front()->order_word();
        if (marked != kNoObject)
            if (const Target* target = field.object_manager->object_from_handle(marked))
                if (const qrn::Vector3* position = target->position()) field.target_marker->render(*position);
    }
    if (field.crosshair && field.game_camera) field.crosshair->render(field.game_camera->aim_point());
    if (field.show_area && field.waypoint_marker) field.waypoint_marker->render(field.area_position);
    if (field.effect_manager) field.effect_manager->render(*device);
    if (field.projectile_manager) field.projectile_manager->render(*device);
    if (ConnectionManager* connection = ConnectionManager::instance()) connection->expireMessages(kMessageAge);
}
