#pragma once

#include <array>

// The time-driven parts of a radar object, apart from any drawing: the fade of
// its opacity and the move between its docked place beside the disc and its
// floating place above the tracked object. Times are the interface clock's
// elapsed seconds, passed in by the caller, so that fades and moves run on
// while the game is paused.

struct RadarVec2 {
    float x = 0.0f;
    float y = 0.0f;
};

// An opacity that moves linearly towards a target between two clock readings.
class RadarFade {
public:
    // Fades from the current opacity to 1 (or 0) between now and now + seconds.
    void fade_in(float now, float seconds);
    void fade_out(float now, float seconds);
    // Makes value the target, reached at the next step.
    void set_opacity(float now, float value);
    // The fade step: the opacity at now. A fade of no length (or a clock that
    // stands at its end) gives the target, never 0/0.
    float step(float now);
    float opacity() const { return opacity_; }
    float target() const { return target_; }

private:
    float opacity_ = 0.0f;
    float start_ = 0.0f;
    float end_ = 0.0f;
    float start_opacity_ = 0.0f;
    float target_ = 0.0f;
};

// Where an animated object stands in a frame: one of its two places, a move
// between them, or nowhere; and the factor its opacity is drawn with.
struct RadarPlacement {
    enum class Form { none, docked, floating, docked_to_floating, floating_to_docked };
    Form form = Form::none;
    float factor = 0.0f;
    float progress = 0.0f;

    // The position between the docked place d and the floating place l; (0, 0) for none.
    RadarVec2 position(RadarVec2 d, RadarVec2 l) const;
    // The same rule for an angle; none gives none_angle.
    float angle(float d, float l, float none_angle) const;
};

// The docked/floating state machine of the animated radar objects. An object
// starts floating when its tracked object comes within the dock limit (90 % of
// the range unless set) and docks again only beyond the float limit (the full
// range unless set); each change is a 0.5-second move.
class RadarDocking {
public:
    enum class Phase { docked = 0, floating = 1, to_floating = 2, to_docked = 3 };

    // The placement for the frame, from the state of the previous step.
    RadarPlacement placement() const;
    // The state step; distance is the tracked object's distance from the viewpoint.
    void step(float now, float range, float distance, bool on_screen);
    // Whether the object takes a docked column, or a floating slot.
    bool is_docked() const;
    bool is_floating() const;
    // Whether the object draws at all in its current state.
    bool draws() const;

    Phase phase() const { return phase_; }
    float progress() const { return progress_; }
    bool on_screen() const { return on_screen_; }
    bool docking_enabled() const { return docking_enabled_; }
    bool floating_enabled() const { return floating_enabled_; }
    void set_docking_enabled(bool enabled) { docking_enabled_ = enabled; }
    void set_floating_enabled(bool enabled) { floating_enabled_ = enabled; }
    // Negative limits follow the range (see the class comment).
    void set_dock_distance(float distance) { dock_distance_ = distance; }
    void set_float_distance(float distance) { float_distance_ = distance; }

    static constexpr float kMoveSeconds = 0.5f;

private:
    Phase phase_ = Phase::docked;
    bool docking_enabled_ = true;
    bool floating_enabled_ = true;
    float dock_distance_ = -1.0f;
    float float_distance_ = -1.0f;
    bool on_screen_ = false;
    float move_start_ = 0.0f;
    float progress_ = 0.0f;
};

// The distance text in kilometres ("%.2fKM", 100000 world units to the
// kilometre), written into a buffer of the caller's; never allocates.
using RadarDistanceText = std::array<char, 32>;
void format_radar_distance(float distance, RadarDistanceText& out);

// The angle of an arrow pointing along direction (x, z of the radar's frame):
// 0 straight ahead along the third axis, pi straight behind. A zero direction
// gives pi.
float radar_arrow_angle(float x, float z);
