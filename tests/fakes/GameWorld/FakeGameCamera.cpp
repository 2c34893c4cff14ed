#include "tests/fakes/GameWorld/FakeGameCamera.h"

GameCamera::GameCamera(GameWorld*) : state_(std::make_unique<State>()) {}
GameCamera::~GameCamera() = default;
void GameCamera::update(float dt) { state_->log.add("update", dt); }

void GameCamera::set_mode(std::int32_t mode)
{
    state_->log.add("set_mode", mode);
    state_->mode = mode;
}

std::int32_t GameCamera::mode() const { return state_->mode; }
void GameCamera::follow() { set_mode(kFollow); }

void GameCamera::set_car(CarController* driver)
{
    state_->log.add("set_car", driver);
    state_->car = driver;
}

CarController* GameCamera::car() const { return state_->car; }

void GameCamera::start_flight(qrn::Object3D* object, float end_time)
{
    state_->log.add("start_flight", object, end_time);
}

void GameCamera::set_circulation_speed(float speed)
{
    state_->log.add("set_circulation_speed", speed);
    state_->circulation.speed = speed;
}

void GameCamera::set_circulation_radius(float radius)
{
    state_->log.add("set_circulation_radius", radius);
    state_->circulation.radius = radius;
}

void GameCamera::set_circulation_angle(float angle)
{
    state_->log.add("set_circulation_angle", angle);
    state_->circulation.angle = angle;
}

void GameCamera::set_circulation_tilt(float tilt)
{
    state_->log.add("set_circulation_tilt", tilt);
    state_->circulation.tilt = tilt;
}

void GameCamera::set_circulation_height(float height)
{
    state_->log.add("set_circulation_height", height);
    state_->circulation.height = height;
}

GameCamera::Circulation GameCamera::circulation() const { return state_->circulation; }

void GameCamera::set_target_zoom(float zoom)
{
    state_->log.add("set_target_zoom", zoom);
    state_->target_zoom = zoom;
}

const qrn::Vector3& GameCamera::aim_point() const { return state_->aim_point; }
qrn::Camera* GameCamera::scene_camera() const { return state_->scene_camera; }
void GameCamera::set_look_speed(float speed) { state_->log.add("set_look_speed", speed); }
