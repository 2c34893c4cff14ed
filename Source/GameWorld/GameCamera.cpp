#include "Source/GameWorld/GameCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string_view>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Interface/Radar.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Physics/Collision/contact_list.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "Source/Sound/sound_manager.h"
#include "Source/net/netClient.h"
#include "engine/input/virtual_device.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"
#include "engine/scene/time_ramp.h"
#include "platform/win32/debug_output.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
const qrn::Vector3 kUp(0.0f, 1.0f, 0.0f);

// Key actions the camera reads.
constexpr std::int32_t kTurn = 0;
constexpr std::int32_t kAccelerate = 1;
constexpr std::int32_t kBrake = 2;
constexpr std::int32_t kPrimaryFire = 4;
constexpr std::int32_t kZoomIn = 16;
constexpr std::int32_t kZoomOut = 17;
constexpr std::int32_t kLookHorizontal = 29;
constexpr std::int32_t kLookVertical = 30;

constexpr float kRespawnInterval = 2.0f;

// A control of the context, or null before the key actions exist (no input then).
qrn::I_VirtualDevice* control(std::int32_t action)
{
    Context* context = Context::instance();
    if (context == nullptr) return nullptr;
    try {
        return context->controll(action);
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

float axis(std::int32_t action)
{
    const qrn::I_VirtualDevice* c = control(action);
    return c != nullptr ? c->axis_state() : 0.0f;
}

float relative(const qrn::I_VirtualDevice* c) { return c != nullptr ? c->rel_axis_state() : 0.0f; }

qrn::Vector3 orbit_offset(float yaw, float pitch, float distance)
{
    return {-std::cos(pitch) * std::sin(yaw) * distance, std::sin(pitch) * distance,
            std::cos(yaw) * std::cos(pitch) * distance};
}

float frame_clock_seconds()
{
    const Clock* clock = Clock::application();
    return clock != nullptr ? clock->seconds() : 0.0f;
}

// Where a camera looks from and along (its negated third axis).
struct View {
    qrn::Vector3 position, direction;
};

View view_of(const qrn::Object3D& camera) { return {camera.position(), camera.world_matrix().row(2) * -1.0f}; }

// A diagnostic line of the debugger output: what the camera showed.
void report_view(const char* what, const View& view, const View* before)
{
    char line[256];
    int length = std::snprintf(line, sizeof line, "GameCamera: %s, view (%.4f %.4f %.4f) at (%.1f %.1f %.1f)", what,
                               view.direction.x, view.direction.y, view.direction.z, view.position.x, view.position.y,
                               view.position.z);
    if (before != nullptr && length > 0 && length < static_cast<int>(sizeof line))
        length += std::snprintf(line + length, sizeof line - length, ", before (%.4f %.4f %.4f) at (%.1f %.1f %.1f)",
                                before->direction.x, before->direction.y, before->direction.z, before->position.x,
                                before->position.y, before->position.z);
    if (length <= 0 || length >= static_cast<int>(sizeof line) - 1) return;
    line[length++] = '\n';
    win32::OutputDebugStringA(std::string_view(line, static_cast<std::size_t>(length)));
}

}  // namespace

struct GameCamera::State {
    GameWorld* world = nullptr;
    float last_respawn_request = 0.0f;
    bool respawn_requested = false;
    // Primary Fire has been up in an update of this camera. Until it has, a
    // release ends a press made before the map (the menu click that joined or
    // hosted, still held while the map was built) and asks for nothing.
    bool fire_seen_up = false;
    float follow_rate = 15.0f;
    float target_zoom = 1.0f;
    float current_zoom = 1.0f;
    float aim_distance = 500.0f;
    std::int32_t mode = kSpectator;
    qrn::Vector3 aim_point{0.0f, 0.0f, -1.0f};
    qrn::Camera* scene_camera = nullptr;
    qrn::I_VirtualDevice* look_horizontal = nullptr;
    qrn::I_VirtualDevice* look_vertical = nullptr;
    CarController* car = nullptr;
    float yaw = 0.0f;
    float pitch = 0.0f;
    qrn::TimeRamp flight_clock;
    float flight_end = -1.0f;
    qrn::Object3D* flight_object = nullptr;
    float circulate_radius = 0.0f;
    float circulate_speed = 0.5f;
    float circulate_angle = 0.0f;
    float circulate_tilt = 0.0f;
    float circulate_height = 0.0f;
    qrn::Vector3 last_car_position;
    bool placement_pending = true;
    float look_speed = 20.0f;
    float climb = 0.0f;
    float spectator_pitch = 0.0f;  // turns
    float spectator_yaw = 0.0f;    // turns
    // For the debugger output: the mode the last update ran in (0 before
    // the first) and the whole game second of the last spectator report.
    std::int32_t reported_mode = 0;
    float reported_second = -1.0f;

    const Car* followed_car() const { return car != nullptr ? car->car() : nullptr; }
    Radar* radar() const
    {
        HUD* hud = world->playfield().hud();
        return hud != nullptr ? hud->radar() : nullptr;
    }

    qrn::Vector3 first_hit(const qrn::Vector3& from, const qrn::Vector3& to) const;
    void carry_view_over();
    void place();
    void follow_step(float dt);
    void spectator_step(float dt);
    void flight_step(GameCamera& camera);
    void circulate_step(float dt);
    void set_screen_factor(qrn::Camera& camera) const;
    void report(const View& before);
};

// Diagnostics for the logs: a line when the mode changed since the last
// update (the view now and before it), and in spectator mode one a game second.
void GameCamera::State::report(const View& before)
{
    const View now = view_of(*scene_camera);
    if (mode != reported_mode) {
        char what[48];
        std::snprintf(what, sizeof what, "mode %d to %d", static_cast<int>(reported_mode), static_cast<int>(mode));
        report_view(what, now, reported_mode != 0 ? &before : nullptr);
        reported_mode = mode;
    }
    if (mode == kSpectator) {
        const float second = std::floor(world->game_time());
        if (second != reported_second) {
            reported_second = second;
            report_view("spectator", now, nullptr);
        }
    }
}

// The point where the segment from .. to first meets the terrain or a world
// object, or to when it meets neither.
qrn::Vector3 GameCamera::State::first_hit(const qrn::Vector3& from, const qrn::Vector3& to) const
{
    const qrn::Vector3 d = to - from;
    const float length = d.length();
    const qrn::Vector3 direction = length > 0.00001f ? d * (1.0f / length) : qrn::Vector3(1.0f, 0.0f, 0.0f);
    float nearest = 1.0f;
    PlayFieldDescription& playfield = world->playfield();
    if (const Landscape* landscape = playfield.landscape()) {
        ContactRecord contact;
        const float f = landscape->ray_cast(from, direction, length, contact);
        if (f >= 0.0f && f < nearest) nearest = f;
    }
    if (ObjectManager* objects = playfield.object_manager()) {
        qrn::Object3D* object = nullptr;
        RayHit hit{};
        const float f = objects->ray_cast(&object, &hit, from, direction, length);
        if (f >= 0.0f && f < nearest) nearest = f;
    }
    return nearest < 1.0f ? from + direction * (nearest * length) : to;
}

// The first steps of a mode change: the spectator's angles and the zoom
// take over the current view (the flight's, when one is left), so the view
// does not jump.
void GameCamera::State::carry_view_over()
{
    const qrn::Object3D* source = scene_camera;
    if (mode == kFlight && flight_object != nullptr && scene_camera != nullptr) {
        // The view goes on from where the flight left it.
        if (scene_camera != flight_object) {
            scene_camera->set_local_orientation(flight_object->local_orientation());
            scene_camera->set_position(flight_object->position());
            scene_camera->update_transforms();
        }
        source = flight_object;
    }
    if (source == nullptr) return;
    const qrn::Vector3 z = source->local_orientation().row(2);
    spectator_pitch = std::asin(std::clamp(-z.y, -1.0f, 1.0f)) / kTwoPi;
    spectator_yaw = std::atan2(z.x, z.z) / kTwoPi;
    if (const auto* lens = dynamic_cast<const qrn::Camera*>(source))
        current_zoom = lens->field_of_view * 36.0f / (kPi * 17.0f);
}

void GameCamera::State::place()
{
    placement_pending = false;
    const Car* followed = followed_car();
    // The followed driver is gone: the spectator flies on from the view the
    // player had (a spectator already flying keeps its own angles).
    if (followed == nullptr && mode != kFlight && mode != kCirculate) {
        if (mode != kSpectator) carry_view_over();
        mode = kSpectator;
    }
    if (mode != kFollow || followed == nullptr) return;
    yaw = 0.0f;
    pitch =
        std::clamp(3.14f, followed->camera_min_angle, std::max(followed->camera_min_angle, followed->camera_max_angle));
    // Behind the car: the orbit offset (-sin yaw, cos yaw) points against the
    // car's heading on the ground plane, so the camera looks over the car
    // along the way it drives (a car standing on end keeps yaw 0).
    qrn::Vector3 heading = followed->transform().row(0);
    heading.y = 0.0f;
    const float length = heading.length();
    if (length >= 0.0001f) yaw = std::atan2(heading.x, -heading.z);
    const qrn::Vector3 target = followed->position() + qrn::Vector3(0.0f, followed->camera_height, 0.0f);
    const qrn::Vector3 desired = target + orbit_offset(yaw, pitch, followed->camera_distance);
    scene_camera->set_position(first_hit(target, desired));
    scene_camera->look_at(target, kUp);
    scene_camera->update_transforms();
}

void GameCamera::State::follow_step(float dt)
{
    const Car* followed = followed_car();
    if (followed == nullptr) return;
    const qrn::Vector3 target = followed->position() + qrn::Vector3(0.0f, followed->camera_height, 0.0f);
    // The turn rate is per frame, scaled by the zoom.
    yaw += relative(look_horizontal) * look_speed * current_zoom;
    pitch -= relative(look_vertical) * look_speed * current_zoom;
    pitch =
        std::clamp(pitch, followed->camera_min_angle, std::max(followed->camera_min_angle, followed->camera_max_angle));
    const qrn::Vector3 desired = first_hit(target, target + orbit_offset(yaw, pitch, followed->camera_distance));
    const float k = 1.0f - std::exp(-follow_rate * dt);
    const qrn::Vector3 position = scene_camera->position();
    scene_camera->set_position(position + (desired - position) * k);
    scene_camera->look_at(target, kUp);
    scene_camera->update_transforms();

    const qrn::Vector3 view = scene_camera->world_matrix().row(2) * -1.0f;
    aim_point = first_hit(target, target + view * 50000.0f);
    aim_distance = (aim_point - target).length();
    if (Radar* r = radar()) {
        r->set_view_direction(scene_camera->world_matrix().row(0));
        r->set_view_position(followed->position());
    }
}

void GameCamera::State::spectator_step(float dt)
{
    const float forward = axis(kAccelerate) - axis(kBrake);
    const float side = axis(kTurn);
    spectator_pitch -= relative(look_vertical) * 5.0f;
    spectator_yaw -= relative(look_horizontal) * 5.0f;
    if (const qrn::I_VirtualDevice* c = control(kZoomIn); c != nullptr && c->pressed()) climb -= 0.5f;
    if (const qrn::I_VirtualDevice* c = control(kZoomOut); c != nullptr && c->pressed()) climb += 0.5f;
    for (float* angle : {&spectator_pitch, &spectator_yaw}) {
        if (*angle > 1.0f) *angle -= 2.0f;
        if (*angle < -1.0f) *angle += 2.0f;
    }
    climb = std::clamp(climb, -1.0f, 1.0f);

    const qrn::Matrix& frame = scene_camera->world_matrix();
    const qrn::Vector3 velocity = frame.row(2) * -1.0f * (forward * 10000.0f) + frame.row(0) * (side * 10000.0f) +
                                  qrn::Vector3(0.0f, climb * 10000.0f, 0.0f);
    qrn::Vector3 position = scene_camera->position() + velocity * dt;
    climb *= std::exp(-3.0f * dt);
    if (const Landscape* landscape = world->playfield().landscape()) {
        const float ground = landscape->height_at(position.x, position.z);
        position.y = std::clamp(position.y, ground + 150.0f, ground + 15150.0f);
    }
    qrn::Matrix rotation;
    rotation.set_rotation(kTwoPi * spectator_pitch, kTwoPi * spectator_yaw, 0.0f);
    scene_camera->set_local_orientation(rotation);
    scene_camera->set_position(position);
    scene_camera->update_transforms();
    if (Radar* r = radar()) r->set_view(scene_camera->world_matrix());
}

void GameCamera::State::flight_step(GameCamera& camera)
{
    if (auto* flight_camera = dynamic_cast<qrn::Camera*>(flight_object)) {
        qrn::RenderingEnvironment::instance()->camera = flight_camera;
        set_screen_factor(*flight_camera);
    }
    const float time = flight_clock.time();
    if (flight_end != -1.0f && time >= flight_end) {
        camera.follow();
        return;
    }
    if (Radar* r = radar(); r != nullptr && flight_object != nullptr) {
        const qrn::Matrix& frame = flight_object->world_matrix();
        qrn::Vector3 direction = frame.row(2);
        direction.y = 0.0f;
        const float length = direction.length();
        if (length > 0.0f) direction = direction * (1.0f / length);
        const qrn::Vector3 right = qrn::cross(kUp, direction);
        qrn::Matrix view = frame;
        for (int c = 0; c < 3; ++c) {
            view.m[0][c] = (&right.x)[c];
            view.m[1][c] = (&kUp.x)[c];
            view.m[2][c] = (&direction.x)[c];
        }
        r->set_view(view);
    }
}

void GameCamera::State::circulate_step(float dt)
{
    const Car* followed = followed_car();
    qrn::Vector3 centre = followed != nullptr ? followed->position() : last_car_position;
    centre.y += circulate_height;
    circulate_angle += dt * circulate_speed;
    const qrn::Vector3 offset(std::cos(circulate_tilt) * circulate_radius * std::sin(circulate_angle),
                              std::sin(circulate_tilt) * circulate_radius,
                              std::cos(circulate_angle) * std::cos(circulate_tilt) * circulate_radius);
    scene_camera->set_position(first_hit(centre, centre + offset));
    scene_camera->look_at(centre, kUp);
    scene_camera->update_transforms();
    target_zoom = 1.0f;
    current_zoom = 1.0f;
}

void GameCamera::State::set_screen_factor(qrn::Camera& camera) const
{
    const Context* context = Context::instance();
    camera.aspect_width = world->cinema_active() || context == nullptr ? 1.0f : context->aspect_width;
}

GameCamera::GameCamera(GameWorld* world) : state_(std::make_unique<State>())
{
    state_->world = world;
    state_->look_horizontal = control(kLookHorizontal);
    state_->look_vertical = control(kLookVertical);
}

GameCamera::~GameCamera() = default;

void GameCamera::update(float dt)
{
    State& s = *state_;
    s.scene_camera = qrn::RenderingEnvironment::instance()->camera;
    if (s.scene_camera == nullptr) return;
    const qrn::Vector3 previous = s.scene_camera->position();
    const View before = view_of(*s.scene_camera);
    if (s.placement_pending) s.place();

    switch (s.mode) {
        case kFollow:
            s.follow_step(dt);
            break;
        case kSpectator:
            s.spectator_step(dt);
            break;
        case kFlight:
            s.flight_step(*this);
            break;
        case kCirculate:
            s.circulate_step(dt);
            break;
        default:
            break;
    }
    // A flight may have ended in follow(); the scene camera stays the one of this update.
    qrn::Camera& camera = *s.scene_camera;
    s.report(before);

    s.current_zoom += (s.target_zoom - s.current_zoom) * dt * 5.0f;
    camera.field_of_view = kPi * 0.0055555557f * s.current_zoom * 85.0f;
    camera.lens_value = 1.0f;
    camera.near_distance = 10.0f;
    camera.far_distance = 32000.0f;
    camera.vertical_scale = 4.0f / 3.0f;
    camera.update_projection_matrix();
    camera.update_view_matrix();
    camera.update_frustum();
    s.set_screen_factor(camera);

    if (Context* context = Context::instance(); context != nullptr && context->sound_manager() != nullptr) {
        SoundManager& sound = *context->sound_manager();
        if (s.mode == kFlight && s.flight_object != nullptr) {
            sound.set_listener(s.flight_object->position(), qrn::Vector3(), s.flight_object->world_matrix());
        } else {
            // No time passed (paused, or the loader's first update): no velocity.
            const float frame_time = s.world->frame_time();
            const qrn::Vector3 velocity =
                frame_time > 0.0f ? (camera.position() - previous) * (1.0f / frame_time) : qrn::Vector3();
            sound.set_listener(camera.position(), velocity, camera.world_matrix());
        }
    }

    const qrn::I_VirtualDevice* fire = control(kPrimaryFire);
    const bool fire_released = fire != nullptr && s.fire_seen_up && fire->was_released();
    if (fire != nullptr && !fire->pressed()) s.fire_seen_up = true;
    ConnectionManager* connection = ConnectionManager::instance();
    if (connection != nullptr && connection->multiplayerActive() && s.car == nullptr) {
        const float now = frame_clock_seconds();
        if (fire_released && (!s.respawn_requested || now - s.last_respawn_request >= kRespawnInterval)) {
            if (net::netClient* client = connection->client()) {
                RespawnMe request;
                client->send(request, nullptr, 0);
                s.last_respawn_request = now;
                s.respawn_requested = true;
            }
        }
    }
}

void GameCamera::set_mode(std::int32_t mode)
{
    State& s = *state_;
    s.carry_view_over();
    s.placement_pending = true;
    s.mode = mode;
    if (mode == kCirculate) {
        s.circulate_tilt = 0.0f;
        if (const Car* followed = s.followed_car()) {
            s.circulate_radius = followed->camera_distance;
            s.circulate_height = followed->camera_height;
        }
    }
}

std::int32_t GameCamera::mode() const { return state_->mode; }
void GameCamera::follow() { set_mode(kFollow); }

void GameCamera::set_car(CarController* driver)
{
    State& s = *state_;
    if (driver == nullptr)
        if (const Car* followed = s.followed_car()) s.last_car_position = followed->position();
    s.car = driver;
    s.placement_pending = true;
    if (s.mode == kCirculate)
        if (const Car* followed = s.followed_car()) {
            s.circulate_radius = followed->camera_distance;
            s.circulate_height = followed->camera_height;
            s.circulate_tilt = 0.0f;
        }
}

CarController* GameCamera::car() const { return state_->car; }

void GameCamera::start_flight(qrn::Object3D* object, float end_time)
{
    State& s = *state_;
    s.flight_object = object;
    if (object != nullptr) object->set_time_ramp(&s.flight_clock);
    s.flight_clock.rate = 1.0f;
    s.flight_clock.set_value(0.0f);
    s.flight_end = end_time;
}

void GameCamera::set_circulation_speed(float speed) { state_->circulate_speed = speed; }
void GameCamera::set_circulation_radius(float radius) { state_->circulate_radius = radius; }
void GameCamera::set_circulation_angle(float angle) { state_->circulate_angle = angle; }
void GameCamera::set_circulation_tilt(float tilt) { state_->circulate_tilt = tilt; }
void GameCamera::set_circulation_height(float height) { state_->circulate_height = height; }

GameCamera::Circulation GameCamera::circulation() const
{
    const State& s = *state_;
    return {s.circulate_radius, s.circulate_speed, s.circulate_angle, s.circulate_tilt, s.circulate_height};
}
void GameCamera::set_target_zoom(float zoom) { state_->target_zoom = zoom; }
const qrn::Vector3& GameCamera::aim_point() const { return state_->aim_point; }
qrn::Camera* GameCamera::scene_camera() const { return state_->scene_camera; }
void GameCamera::set_look_speed(float speed) { state_->look_speed = speed; }
