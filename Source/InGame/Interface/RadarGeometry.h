#pragma once

#include <vector>

#include "Source/InGame/Interface/Radar.h"
#include "Source/InGame/Interface/RadarMotion.h"
#include "engine/math/matrix.h"
#include "engine/math/vector3.h"

// The radar's geometry: the viewpoint's frame, the disc on the screen and the
// projection of a world position into it. Screen units are those of the
// engine's sprites (y up, top of the screen at 0.75); the text frame has the
// same units with y down. Horizontal values are divided by the width divisor:
// the context's aspect width while the cinema flag is off, else 1.

struct RadarDisc {
    RadarVec2 center{-0.765f, 0.695f};  // in the screen's own units, y up
    float radius = 0.19f;
    float range = 25000.0f;  // world distance on the rim
};

// Where the first docked row starts (text frame): 0.04 left of the disc's left
// edge and 0.04 below its lowest point.
RadarVec2 radar_text_position(const RadarDisc& disc);

// Rebuilds rows 0 to 2 of frame from direction: the horizontal part of the
// direction, the vertical, and their cross product; each a unit vector or zero
// (never NaN) when too short. Row 3 and the fourth values stay.
void rebuild_radar_axes(qrn::Matrix& frame, const qrn::Vector3& direction);

struct RadarProjection {
    qrn::Vector3 local;      // in the viewpoint's frame, unscaled
    qrn::Vector3 direction;  // local as a unit vector; zero at the viewpoint
    float distance = 0.0f;
    RadarVec2 screen;        // in the disc, sprite frame
    float rim_alpha = 0.0f;  // 1 inside, fading to 0 at the rim
};

// Projects world into the disc; inverse_view is the inverse of the view frame.
RadarProjection project_on_radar(const qrn::Matrix& inverse_view, const RadarDisc& disc, float width_divisor,
                                 const qrn::Vector3& world);

// The two sprites of a health bar: a black frame of the full width and the
// fill of the entry's colour over it, growing from the left edge.
struct RadarBarLook {
    RadarVec2 frame_size;
    RadarVec2 fill_size;
    Radar::Color frame_color{0, 0, 0, 0};
    Radar::Color fill_color{0, 0, 0, 0};
    bool visible = false;  // both sprites draw only while alpha is above 0
};

// The bar for health (limited to 0..1 here), half extents size, the entry's
// colour and the object's effective alpha.
RadarBarLook radar_health_bar(float health, RadarVec2 size, float width_divisor, const Radar::Color& color,
                              float alpha);

// A list of per-kind maxima and their running sums (the docked column widths,
// an entry's floating stack heights). Kept between frames: once its capacity
// suffices, a frame allocates nothing.
class RadarRunningSums {
public:
    void clear()
    {
        values_.clear();
        sums_.clear();
    }
    // Extends the list with zeros to at least count values.
    void extend(int count);
    // values[index] = max(values[index], value), extending as needed.
    void raise(int index, float value);
    // Computes the running sums; call after the last raise.
    void finish();
    // values[0] + ... + values[index]; the whole sum beyond the list, 0 before it.
    float through(int index) const;
    int size() const { return static_cast<int>(values_.size()); }

private:
    std::vector<float> values_;
    std::vector<float> sums_;
};
