#pragma once

#include <memory>
#include <string>

#include "engine/render/renderable.h"

namespace qrn {
class Texture;
}

// The pieces a radar entry is drawn with. Each owner (a driver, a script's
// blip) makes and deletes its own objects and attaches them to its entry.

// Base of every radar object.
class RadarObject : public qrn::Renderable {
public:
    RadarObject();
    ~RadarObject() override;
    RadarObject(const RadarObject&) = delete;
    RadarObject& operator=(const RadarObject&) = delete;

    void render(qrn::RenderDevice& device) override;
    void set_visible(bool visible) override;
    // Whether the object goes to its docked place beside the disc, or floats at its entry.
    void set_docking_enabled(bool enabled);
    void set_floating_enabled(bool enabled);

    struct State;

protected:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};

// A radar object that fades in and out.
class FadeRadarObject : public RadarObject {
public:
    // Fades to full opacity, or to none, over seconds.
    void fade_in(float seconds);
    void fade_out(float seconds);
    void set_opacity(float opacity);
    float opacity() const;
};

// A fading object with an animated placement.
class AnimatedRadarObject : public FadeRadarObject {};

// The entry's blip: a textured sprite of a size.
class BlipRadarObject : public FadeRadarObject {
public:
    void set_texture(qrn::Texture* texture);
    void set_size(float width, float height);
};

// The distance to the entry, as text.
class DistanceMesureRadarObject : public AnimatedRadarObject {
public:
    void set_font(const std::string& font);
    void set_text_size(float width, float height);
};

// A line of text about the entry (a driver's name).
class InfoTextRadarObject : public AnimatedRadarObject {
public:
    void set_font(const std::string& font);
    void set_text_size(float width, float height);
    void set_text(const std::string& text);
};

// The entry's health as a bar.
class HealthBarRadarObject : public AnimatedRadarObject {
public:
    // health as a fraction, 0 to 1.
    void set_health(float health);
    void set_size(float width, float height);
};

// An arrow at the rim pointing towards the entry.
class ArrowRadarObject : public AnimatedRadarObject {
public:
    void set_texture(qrn::Texture* texture);
    void set_size(float width, float height);
};
