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
    // Collects the scope's "command_entered" and "command_escaped" functions,
    // which the update calls when the console's input ends.
    void attach(const qrn::ScopeHandle& member_scope) override;
    void on_death(DeathMessage& message) override;
    void on_ranged_hit(RangedHitMessage& message) override;

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
