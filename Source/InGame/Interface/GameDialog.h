#pragma once

#include <memory>
#include <string>

#include "engine/render/renderable.h"
#include "engine/script/scriptable.h"

namespace qrn {
class Archive;
class RenderDevice;
}
class GameWorld;

// The in-game dialogue: the map's dialogue file and its playback against the
// game time, the speaking actor's portrait and the script object "GameDialog"
// with the events "line_spoken", "scene_started" and "scene_ended". Owned by
// the HUD; main thread only. Starts hidden.
class GameDialog : public qrn::Renderable, public qrn::Scriptable {
public:
    // world paces the lines (may be null: the time is then 0).
    explicit GameDialog(GameWorld* world = nullptr);
    ~GameDialog() override;

    // Reads the dialogue file in archive for map map_name: the cast, the stage,
    // the scenes, and the acts named like the map. A malformed file throws
    // std::runtime_error with the fault; scenes read before it stay. Portraits
    // are made afresh on every load.
    void load(qrn::Archive& archive, const std::string& map_name);
    // Starts the scene name, ending the current one first; false when there is
    // none of that name, it has no lines, or a start is already ending a scene.
    bool start_scene(const std::string& name);
    // Ends the current scene ("scene_ended"); nothing without one.
    void stop_scene();
    // Shows the current scene's next line, or ends the scene after its last.
    void speak_next_line();
    // Once per HUD update: the next line when the current one's time is up.
    void update();
    // Places the portrait: its top-left corner at (left, -top).
    void set_image_rect(float left, float top, float right, float bottom);
    // Whether lines play their voice; switching off silences the current voice.
    void set_play_sound(bool on);
    // Draws the portrait when visible.
    void render(qrn::RenderDevice& device) override;

    // "GameDialog".
    std::string name() const override;
    void bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) override;
    // Registers the script's "line_spoken", "scene_started" and "scene_ended".
    void attach(const qrn::ScopeHandle& member_scope) override;

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};

// Drops leading and trailing tabs, line feeds, carriage returns and spaces and
// turns every run of them inside the text into one space.
std::string collapse_whitespace(std::string text);
