#include "Source/InGame/Object/Car/InteractiveController.h"

#include <algorithm>
#include <array>

#include "Source/GameWorld/GameCamera.h"
#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Interface/Radar.h"
#include "Source/InGame/Object/Car/AimTarget.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/Multiplayer/Server.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "Source/net/netEvents.h"
#include "Source/net/netIoInterface.h"
#include "engine/input/virtual_device.h"

namespace {

// The key actions this driver reads.
enum Action : std::int32_t {
    kSteer = 0,
    kAccelerate = 1,
    kBrake = 2,
    kHandbrake = 3,
    kPrimaryFire = 4,
    kSecondaryFire = 5,
    kFirstSlot = 6,  // to 10
    kNextSlot = 11,
    kPreviousSlot = 12,
    kNitro = 13,
    kTurretSpin = 14,
    kToggleTurretSpin = 15,
    kZoomIn = 16,
    kZoomOut = 17,
};

constexpr float kPedalThreshold = 0.05f;
constexpr float kReverseSpeed = 100.0f;  // along the car's axis: faster means braking, not reversing
constexpr float kZoomRate = 4.0f;
constexpr float kMinZoom = 0.05f;
constexpr float kMaxZoom = 1.0f;
constexpr float kSendInterval = 1.0f / 30.0f;

using Control = qrn::InputHub::VirtualDevice;

// The controls of the key actions, or null ones while the context has none.
struct Controls {
    std::array<Control*, 18> at{};
    explicit Controls(Context* context)
    {
        if (!context) return;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(at.size()); ++i) at[static_cast<std::size_t>(i)] = context->controll(i);
    }
    Control* operator[](std::int32_t i) const { return at[static_cast<std::size_t>(i)]; }
    bool held(std::int32_t i) const { return at[static_cast<std::size_t>(i)] && at[static_cast<std::size_t>(i)]->pressed(); }
    bool pressed_now(std::int32_t i) const
    {
        return at[static_cast<std::size_t>(i)] && at[static_cast<std::size_t>(i)]->was_pressed();
    }
    bool released_now(std::int32_t i) const
    {
        return at[static_cast<std::size_t>(i)] && at[static_cast<std::size_t>(i)]->was_released();
    }
    float axis(std::int32_t i) const { return at[static_cast<std::size_t>(i)] ? at[static_cast<std::size_t>(i)]->axis_state() : 0.0f; }
    float relative(std::int32_t i) const
    {
        return at[static_cast<std::size_t>(i)] ? at[static_cast<std::size_t>(i)]->rel_axis_state() : 0.0f;
    }
};

// The context's controls, or none before the key actions are loaded.
Context* input_context()
{
    Context* context = Context::instance();
    if (!context) return nullptr;
    try {
        context->controll(0);
    } catch (const std::runtime_error&) {
        return nullptr;
    }
    return context;
}

// The pedals: both pressed give their difference; the accelerator alone
// brakes a car still rolling backwards, the brake alone pulls the handbrake on
// a car still rolling forwards and otherwise reverses.
void drive(Car& car, const Controls& controls, float forward_velocity)
{
    const float a = controls.axis(kAccelerate);
    const float b = controls.axis(kBrake);
    car.brake = 0.0f;
    if (a > kPedalThreshold && b > kPedalThreshold) {
        car.throttle = std::clamp(a - b, -1.0f, 1.0f);
    } else if (a > kPedalThreshold) {
        if (forward_velocity < -kReverseSpeed) car.brake = std::clamp(a, 0.0f, 1.0f);
        car.throttle = std::clamp(a, -1.0f, 1.0f);
    } else if (b > kPedalThreshold) {
        if (forward_velocity > kReverseSpeed) car.handbrake = true;
        car.throttle = std::clamp(-b, -1.0f, 1.0f);
    }
    if (a < kPedalThreshold && b < kPedalThreshold) {
        car.brake = 0.0f;
        car.throttle = 0.0f;
    }
}

}  // namespace

InteractiveController::InteractiveController(const qrn::FileArchiveLocator& locator, Landscape* landscape,
                                             const std::string& car_name, const std::string& driver_name,
                                             GameWorld* game_world, float health_value, net::netIoInterface* net,
                                             std::uint32_t key)
    : TeamMember(locator, landscape, car_name, driver_name, kLocal, game_world, health_value, net, key)
{
    if (net) {
        complete_handler_ = net->addHandler(net::kSendCompleteTypeId, key, this,
                                            &InteractiveController::on_send_complete);
        state_handler_ = net->addHandler(AbsoluteCarState::kTypeId, key, this, &InteractiveController::on_car_state);
    }
    HUD* hud = game_world ? game_world->playfield().hud() : nullptr;
    if (Radar* radar = hud ? hud->radar() : nullptr) radar->remove_entry(this);
    Clan* freaks = game_world ? game_world->playfield().clan_by_name("Freaks Clan") : nullptr;
    aim_target = std::make_unique<AimTarget>(game_world, freaks);
}

InteractiveController::~InteractiveController()
{
    if (complete_handler_) complete_handler_->active = 0;
    if (state_handler_) state_handler_->active = 0;
    aim_target.reset();
}

bool InteractiveController::is_a(std::uint32_t id) const
{
    return id == class_id::InteractiveController || TeamMember::is_a(id);
}

void InteractiveController::on_hit_victim(Target* victim)
{
    if (victim && victim->is_a(class_id::CarController)) static_cast<CarController*>(victim)->show_hit();
}

void InteractiveController::update_radar()
{
    car()->set_engine_sound(1);
    CarController::update_radar();
}

void InteractiveController::on_send_complete(net::netPackage* package)
{
    const auto* complete = static_cast<const net::netSendComplete*>(package);
    if (complete->asyncHandle != 0) {
        send_handle = complete->asyncHandle;
        ready_to_send = true;
    }
}

void InteractiveController::on_car_state(net::netPackage*) {}

void InteractiveController::update()
{
    Car& car = *this->car();
    Context* context = input_context();
    const Controls controls(context);
    const bool input_on = context && context->input_enabled;

    car.set_engine_sound(1);
    // Holding the spin key inverts the view for this pass only.
    if (controls.held(kTurretSpin)) turret_view = !turret_view;

    GameCamera* camera = world ? world->playfield().game_camera() : nullptr;
    if (health > 0.0f) {
        car.set_sound_enabled(true);
        CarController::update();
        if (controls.released_now(kToggleTurretSpin)) turret_view = !turret_view;

        if (input_on) {
            // One nitro charge per press.
            if (!nitro_latch && controls.held(kNitro)) {
                car.use_nitro();
                nitro_latch = true;
            }
            if (!controls.held(kNitro)) nitro_latch = false;

            if (!context->fire_disabled) {
                if (controls.held(kPrimaryFire)) car.fire_primary();
                if (controls.held(kSecondaryFire)) car.fire_secondary(-1);
            }

            HUD* hud = world ? world->playfield().hud() : nullptr;
            for (std::int32_t slot = 0; slot < 5; ++slot)
                if (controls.pressed_now(kFirstSlot + slot)) {
                    car.select_weapon_slot(slot);
                    if (hud) hud->time_for_update();
                }
            if (controls.pressed_now(kNextSlot)) {
                car.next_weapon_slot();
                if (hud) hud->time_for_update();
            }
            if (controls.pressed_now(kPreviousSlot)) {
                car.previous_weapon_slot();
                if (hud) hud->time_for_update();
            }

            car.handbrake = controls.held(kHandbrake);
            const float limit = car.max_steering_angle();
            if (Control* steer = controls[kSteer]) steer->set_range(-limit, limit);
            if (!turret_view || car.current_gear() < 0) car.steer(controls.axis(kSteer));

            const qrn::Vector3 axis = car.transform().row(0);
            const qrn::Vector3& v = car.world_velocity;
            drive(car, controls, v.x * axis.x + v.y * axis.y + v.z * axis.z);

            // The steering spring pauses while the front wheels are in the air.
            if (qrn::ForceEffect* spring = context->effect(0)) {
                if (car.front_wheels_airborne()) {
                    spring->stop();
                    feedback_stopped = true;
                } else if (feedback_stopped) {
                    spring->start(1, false);
                    feedback_stopped = false;
                }
            }

            const float dt = world ? world->frame_time() : 0.0f;
            if (controls.relative(kZoomIn) > 0.0f) zoom -= dt * kZoomRate;
            if (controls.relative(kZoomOut) > 0.0f) zoom += dt * kZoomRate;
            zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
        }

        if (camera) {
            camera->set_target_zoom(zoom);
            aim_target->where = camera->aim_point();
        }
        set_target(aim_target->handle());
        // The car turns toward where the camera looks, its aim point ahead of
        // the chase camera. The dynamics' steering angle to a point turns the
        // car's tail toward it, so the car is given the aim point mirrored
        // through its own position: its nose turns toward the aim.
        if (turret_view && car.current_gear() >= 0 && camera) {
            const qrn::Vector3& at = car.position();
            const qrn::Vector3& aim = camera->aim_point();
            car.steer_towards({2.0f * at.x - aim.x, 2.0f * at.y - aim.y, 2.0f * at.z - aim.z}, controls.axis(kSteer));
        }
    }

    if (!input_on) {
        car.throttle = 0.0f;
        car.brake = 1.0f;
        car.handbrake = true;
    }
    send_state();
    if (controls.held(kTurretSpin)) turret_view = !turret_view;
}

void InteractiveController::send_state()
{
    ConnectionManager* connection = ConnectionManager::instance();
    const Clock* clock = Clock::application();
    const float now = clock ? clock->seconds() : 0.0f;
    if (!net_interface || !connection || !connection->_heartbeatSeen || !ready_to_send) return;
    if (!(now - last_send_time > kSendInterval)) return;

    const Controls controls(input_context());
    AbsoluteCarState state;
    std::array<double, AbsoluteCarState::kStateCount> values{};
    car()->get_state(values);
    state.setState(values.data());
    state.aimPoint[0] = aim_target->where.x;
    state.aimPoint[1] = aim_target->where.y;
    state.aimPoint[2] = aim_target->where.z;
    state.setControls(controls.held(kPrimaryFire), controls.held(kSecondaryFire),
                      static_cast<std::uint8_t>(car()->current_slot));

    if (Server* server = Server::instance()) {
        state.senderId = server->findPlayer(net_key);
        server->deliverLocally(state);
    } else {
        // Under the net key: the send's completion comes back addressed to it.
        net_interface->send(state, &send_handle, net_key);
        last_send_time = now;
        ready_to_send = false;
    }
    connection->_heartbeatConsumed = 1;
}
