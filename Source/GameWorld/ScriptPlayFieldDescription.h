#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/script/scriptable.h"

class CarController;
class GameWorld;
class PlayFieldDescription;

// The script object "Playfield": the map script's methods on cars, groups,
// clans, emitters, the camera, the player's controls, animated map objects and
// the drivers' radar objects. The context owns it for the whole run; the game
// world and the play field set and clear their pointers in their constructors
// and destructors. Without both pointers every method answers void at once,
// except the four input methods, which work at any time.
class ScriptPlayFieldDescription : public qrn::Scriptable {
public:
    ScriptPlayFieldDescription();
    ~ScriptPlayFieldDescription() override;

    // "Playfield".
    std::string name() const override;
    // "name", then the 55 members in their fixed order.
    void bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) override;
    void set_world(GameWorld* world);
    GameWorld* world() const;
    void set_playfield(PlayFieldDescription* playfield);
    PlayFieldDescription* playfield() const;

    // The position in the play field's driver list of the first driver named
    // exactly name (bytewise, so case counts); -1 when none or no play field.
    std::int32_t car_index(const std::string& name) const;

    struct State;

private:
    // Cars, groups, clans, emitters and pausing.
    qrn::ValueHandle spawn_group(qrn::ValueList& arguments);
    qrn::ValueHandle fire_projectile(qrn::ValueList& arguments);
    qrn::ValueHandle get_car_position(qrn::ValueList& arguments);
    qrn::ValueHandle get_car_name(qrn::ValueList& arguments);
    qrn::ValueHandle get_car_id(qrn::ValueList& arguments);
    qrn::ValueHandle get_cars(qrn::ValueList& arguments);
    qrn::ValueHandle kill_car(qrn::ValueList& arguments);
    qrn::ValueHandle kill_em_all(qrn::ValueList& arguments);
    qrn::ValueHandle order_group(qrn::ValueList& arguments);
    qrn::ValueHandle order_group_queue(qrn::ValueList& arguments);
    qrn::ValueHandle set_allies(qrn::ValueList& arguments);
    qrn::ValueHandle clear_allies(qrn::ValueList& arguments);
    qrn::ValueHandle player_group_handle(qrn::ValueList& arguments);
    qrn::ValueHandle car_group_handle(qrn::ValueList& arguments);
    qrn::ValueHandle pause(qrn::ValueList& arguments);
    qrn::ValueHandle unpause(qrn::ValueList& arguments);

    // Camera and input (ScriptPlayFieldCamera.cpp).
    qrn::ValueHandle set_camera_type(qrn::ValueList& arguments);
    qrn::ValueHandle set_camera_car(qrn::ValueList& arguments);
    template <int parameter>
    qrn::ValueHandle set_camera_circulate(qrn::ValueList& arguments);
    qrn::ValueHandle camera_flight(qrn::ValueList& arguments);
    qrn::ValueHandle cancel_camera_flight(qrn::ValueList& arguments);
    qrn::ValueHandle turn_off_input(qrn::ValueList& arguments);
    qrn::ValueHandle turn_on_input(qrn::ValueList& arguments);
    qrn::ValueHandle turn_off_fire(qrn::ValueList& arguments);
    qrn::ValueHandle turn_on_fire(qrn::ValueList& arguments);

    // Animated map objects (ScriptPlayFieldAnimation.cpp).
    template <int method>
    qrn::ValueHandle animate(qrn::ValueList& arguments);

    // The drivers' radar objects (ScriptPlayFieldRadar.cpp).
    qrn::ValueHandle set_blip_visibility(qrn::ValueList& arguments);
    template <int setter>
    qrn::ValueHandle driver_setter(qrn::ValueList& arguments);
    qrn::ValueHandle set_healthbar_size(qrn::ValueList& arguments);
    qrn::ValueHandle set_auto_healthbar(qrn::ValueList& arguments);
    qrn::ValueHandle set_healthbar_visibility(qrn::ValueList& arguments);

    // Both pointers are set: a game runs.
    bool attached() const;
    // A car argument (an integer id, or a name through car_index) as a driver, or null.
    CarController* resolve_car(const qrn::ValueHandle& car) const;
    void send_kill(CarController& driver, bool die) const;

    static void bind_camera(ScriptPlayFieldDescription* self, qrn::MemberList& members);
    static void bind_animation(ScriptPlayFieldDescription* self, qrn::MemberList& members);
    static void bind_radar(ScriptPlayFieldDescription* self, qrn::MemberList& members);

    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
