#include "tests/ai_steering/steering_harness.h"

#include <cmath>

#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/Landscape/ObjectManager.h"
#include "engine/scene/object3d.h"
#include "tests/fakes/Car/FakeCar.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/support/memory_data_store.h"

namespace steering_test {

namespace {

// The kinematic double's car: acceleration at full throttle, deceleration at
// full brake and with the handbrake, rolling drag per second, top speed and
// wheelbase (the turning circle follows from the steering angle).
constexpr float kAcceleration = 3000.0f;
constexpr float kBraking = 8000.0f;
constexpr float kHandbraking = 3000.0f;
constexpr float kDrag = 0.2f;
constexpr float kTopSpeed = 6000.0f;
constexpr float kWheelbase = 300.0f;

}  // namespace

StaticTarget::StaticTarget(GameWorld* world, qrn::Vector3 at, float radius)
    : Target(100.0f, world), at_(at), matrix_(pose(at, 0.0f)), radius_(radius)
{
}

qrn::Matrix pose(const qrn::Vector3& at, float heading)
{
    qrn::Matrix m;
    const float c = std::cos(heading);
    const float s = std::sin(heading);
    m.set_row(0, {c, 0.0f, s});
    m.set_row(1, {s, 0.0f, -c});
    m.set_row(2, {0.0f, 1.0f, 0.0f});
    m.set_translation(at);
    return m;
}

void place(CarController& driver, const qrn::Vector3& at, float heading, const qrn::Vector3& velocity)
{
    const qrn::Matrix m = pose(at, heading);
    CarController::State& s = fake_driver::state(driver);
    s.position = at;
    s.transform = m;
    s.velocity = velocity;
    s.speed = velocity.length();
    Car::State& c = fake_car::state(*driver.car());
    c.position = at;
    c.transform = m;
    c.speed = s.speed;
    driver.car()->world_velocity = velocity;
}

void place(CarController& driver, const qrn::Vector3& at, float heading, float speed)
{
    place(driver, at, heading, pose(at, heading).row(0) * speed);
}

Scene::Scene(int width, int height)
    : width_(width), height_(height), world_(std::make_unique<GameWorld>())
{
    test_world::install_object_manager(world_->playfield(), std::make_unique<ObjectManager>(nullptr));
    PlayFieldDescription::State& field = test_world::state(world_->playfield());
    field.obstacle_map = &map_;
    field.waypoint_graph = &graph_;
    block_cells({});
}

Scene::~Scene()
{
    // The steering sets go before the drivers they steer, which the world deletes.
    drivers_.clear();
    world_.reset();
}

void Scene::block_cells(const std::vector<std::pair<int, int>>& cells)
{
    auto archive = corvane_test::fixed_archive(
        "scene_obst.tga", nav_test::obstacle_file(width_, height_, nav_test::picture(width_, height_, cells)));
    map_.load(archive, width_, height_, {width_ * nav_test::kCell, height_ * nav_test::kCell});
}

void Scene::load_graph(const std::vector<nav_test::GraphNode>& nodes)
{
    auto archive = corvane_test::fixed_archive("scene.wp", nav_test::graph_file(nodes));
    graph_.load(&archive, {width_ * nav_test::kCell, height_ * nav_test::kCell}, map_);
}

void Scene::add_waypoint(char letter, int index, float x, float z)
{
    char name[8];
    std::snprintf(name, sizeof name, "wp_%c%02d", letter, index);
    qrn::Object3D node;
    node.set_name(name);
    node.set_position({x, -z, 0.0f});  // level nodes are z-up: the ground's z is minus the node's y
    paths_.add_waypoint(&node, nullptr, nullptr);
}

Driver& Scene::add_driver(const qrn::Vector3& at, float heading, float radius)
{
    auto driver = std::make_unique<FakeAIDriver>(world_.get(), 100.0f, "ai");
    FakeAIDriver* raw = driver.get();
    fake_driver::state(*raw).radius = radius;
    place(*raw, at, heading);
    world_->playfield().add_car(std::move(driver));

    auto d = std::make_unique<Driver>();
    d->driver = raw;
    d->owner = std::make_unique<TestOwner>(*raw, AIProfile(settings_, "profile"));
    d->owner->radius = radius;
    d->owner->paths = &paths_;
    d->steering = std::make_unique<SteeringSet>(*d->owner);
    d->heading = heading;
    drivers_.push_back(std::move(d));
    return *drivers_.back();
}

FakeAIDriver& Scene::add_target_car(const qrn::Vector3& at, float heading, float radius)
{
    auto driver = std::make_unique<FakeAIDriver>(world_.get(), 100.0f, "target");
    FakeAIDriver* raw = driver.get();
    fake_driver::state(*raw).radius = radius;
    place(*raw, at, heading);
    raw->reset_track();
    world_->playfield().add_car(std::move(driver));
    return *raw;
}

void Scene::set_time(float seconds) { test_world::state(*world_).game_time = seconds; }
float Scene::time() const { return world_->game_time(); }

void Scene::update_sight()
{
    for (auto& d : drivers_) {
        d->owner->known.clear();
        const qrn::Vector3& me = *d->driver->position();
        for (CarController* other : world_->playfield().cars()) {
            if (other == d->driver) continue;
            const qrn::Vector3& there = *other->position();
            if (map_.line_clear(me.x, me.z, there.x, there.z)) d->owner->known.push_back(other->handle());
        }
    }
}

void Scene::step(float dt)
{
    for (auto& d : drivers_) {
        // SteeringSet::update, with the force recorded before the combiner uses it.
        d->steering->force().reset();
        d->steering->active().run();
        const qrn::Vector3 force = d->steering->force().sum();
        d->steering->execute().run();
        const Car& car = *d->driver->car();
        d->trace.push_back({force, d->steering->execute().steering, car.throttle, car.brake, car.handbrake,
                            *d->driver->position()});
        move(*d, dt);
    }
    set_time(time() + dt);
}

void Scene::move(Driver& d, float dt)
{
    const Car& car = *d.driver->car();
    float accel = car.throttle * kAcceleration - kDrag * d.speed;
    float stop = car.brake * kBraking + (car.handbrake ? kHandbraking : 0.0f);
    d.speed += accel * dt;
    // Brakes slow the car down to a stand, never past it.
    const float slowed = std::max(0.0f, std::fabs(d.speed) - stop * dt);
    d.speed = std::copysign(std::min(slowed, kTopSpeed), d.speed);
    // Positive steering turns from +x toward +z.
    d.heading += d.speed * std::tan(d.steering->execute().steering) / kWheelbase * dt;
    const qrn::Vector3 forward{std::cos(d.heading), 0.0f, std::sin(d.heading)};
    const qrn::Vector3 at = *d.driver->position() + forward * (d.speed * dt);
    place(*d.driver, at, d.heading, forward * d.speed);
}

}  // namespace steering_test
