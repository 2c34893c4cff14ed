#pragma once

#include <memory>

#include "Source/InGame/Core/DisplayList.h"
#include "Source/InGame/Core/MessageReceiver.h"
#include "engine/script/scriptable.h"

namespace qrn {
class RenderDevice;
class Script;
}  // namespace qrn
class CarController;
class GameDialog;
class GameWorld;
class MapCompletePackage;
class Radar;

// The in-game interface: its own scene and script, the radar, the order menu
// and the dialogue. An item of the display list, a script object and a message
// receiver. The play field owns it; the map loader builds and loads it.
class HUD : public Displayable, public qrn::Scriptable, public MessageReceiver {
public:
    // The order menu of the two order keys (OrderSystem.h).
    class OrderSystem;

    // player may be null.
    HUD(CarController* player, GameWorld* world);
    // Leaves the router.
    ~HUD();
    HUD(const HUD&) = delete;
    HUD& operator=(const HUD&) = delete;

    // Reads the scene and the script and runs the script's "init".
    void load(qrn::RenderDevice& device);
    // Makes player the shown driver (null after its death), then time_for_update.
    void set_player(CarController* player);
    // Raises the script event "time_for_update" (weapons, ammunition or selection changed).
    void time_for_update();
    // The embedded radar.
    Radar* radar();
    // The HUD's own script (pickups call into it for the local player).
    qrn::Script* script();
    // The dialogue player (the script object "GameDialog").
    GameDialog* game_dialog();
    // Network client: the map is over.
    void map_complete(MapCompletePackage& package);

    bool wants_update() override;
    bool wants_render() override;
    void update() override;
    void render(qrn::RenderDevice& device) override;
    std::string name() const override;
    // The base's "name", then the script members of the HUD (HUDScript*.cpp).
    void bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) override;
    // Collects the scope's "command_entered" and "command_escaped" functions,
    // which the update calls when the console's input ends.
    void attach(const qrn::ScopeHandle& member_scope) override;
    void on_death(DeathMessage& message) override;
    void on_ranged_hit(RangedHitMessage& message) override;

    struct State;

private:
    friend struct TestAccess;

    // Script members. Methods take the call's arguments and answer a new value;
    // properties read (set false) or assign (set true) and then answer Void.
    // Failures throw qrn::ScriptError with a text naming the member.
    using Arguments = qrn::ValueList;
    using Result = qrn::ValueHandle;
    using Property = const qrn::ValueHandle&;

    // The console's input line, the typing capture and the script's list boxes.
    Result script_set_input_focus(Arguments& arguments);
    Result script_has_focus(Arguments& arguments);
    Result script_input_data(Property value, Property self, bool set);
    Result script_acquire_input(Arguments& arguments);
    Result script_release_input(Arguments& arguments);
    Result script_new_list_box(Arguments& arguments);
    Result script_delete_list_box(Arguments& arguments);
    Result script_get_list_box(Arguments& arguments);

    // The player's car, its weapon racks, its ammunition and its selected slot.
    Result script_car_speed(Arguments& arguments);
    Result script_car_speed_scale(Property value, Property self, bool set);
    Result script_car_rpm(Arguments& arguments);
    Result script_car_relative_life(Arguments& arguments);
    Result script_car_life(Arguments& arguments);
    Result script_car_life_capacity(Arguments& arguments);
    Result script_car_nitro_ready(Arguments& arguments);
    Result script_car_nitro_left(Arguments& arguments);
    Result script_has_weapon(Arguments& arguments);
    Result script_weapon_relative_ammo(Arguments& arguments);
    Result script_weapon_ammo(Arguments& arguments);
    Result script_weapon_ammo_capacity(Arguments& arguments);
    Result script_weapon_name(Arguments& arguments);
    Result script_has_ammo(Arguments& arguments);
    Result script_relative_ammo(Arguments& arguments);
    Result script_ammo(Arguments& arguments);
    Result script_ammo_capacity(Arguments& arguments);
    Result script_ammo_name(Arguments& arguments);
    Result script_ammo_id(Arguments& arguments);
    Result script_selected_slot_name(Arguments& arguments);
    Result script_selected_slot_count(Arguments& arguments);

    // The player's last hit on another object.
    Result script_last_victim_relative_life(Arguments& arguments);
    Result script_last_victim_life(Arguments& arguments);
    Result script_last_victim_life_capacity(Arguments& arguments);
    Result script_last_victim_name(Arguments& arguments);
    Result script_last_hit_time(Arguments& arguments);
    Result script_last_victim_enemy(Arguments& arguments);

    // The radar's layout and the look of radar objects made from now on.
    Result script_set_radar_visibility(Arguments& arguments);
    Result script_set_radar_pos(Arguments& arguments);
    Result script_set_radar_radius(Arguments& arguments);
    Result script_set_radar_range(Arguments& arguments);
    Result script_set_radar_text_pos(Arguments& arguments);
    Result script_set_radar_default_blip_texture(Arguments& arguments);
    Result script_set_radar_default_blip_size(Arguments& arguments);
    Result script_set_radar_default_healthbar_size(Arguments& arguments);
    Result script_set_radar_default_arrow_texture(Arguments& arguments);
    Result script_set_radar_default_font(Arguments& arguments);
    Result script_set_radar_default_text_size(Arguments& arguments);

    // The game world's cinema layout and the render statistics sampled last.
    Result script_cinema_mode(Property value, Property self, bool set);
    Result script_triangle_count(Arguments& arguments);
    Result script_vertex_count(Arguments& arguments);
    Result script_textures_in_use(Arguments& arguments);
    Result script_texture_memory_in_use(Arguments& arguments);
    Result script_vertex_buffers_in_use(Arguments& arguments);
    Result script_vertex_memory_in_use(Arguments& arguments);

    std::unique_ptr<State> state_;
};
