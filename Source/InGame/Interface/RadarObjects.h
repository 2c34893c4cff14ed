#pragma once

#include <memory>
#include <string>

#include "engine/render/renderable.h"

namespace qrn {
class Font;
class Text;
class Texture;
}  // namespace qrn
class TextureManager;
struct RadarFrame;
struct RadarPoint;

// The pieces a radar entry is drawn with: a blip in the disc, an arrow on its
// rim, a distance text, an info text and a health bar. Each owner (a driver, a
// script's blip) makes its objects, attaches them to its radar entry, drives
// them and removes the entry before it destroys them. Every frame the radar
// hands each visible object the layout of its entry (update) and later draws it
// (render). Fades and moves run on the interface clock.

struct RadarSize {
    float width = 0.0f;
    float height = 0.0f;
};

// Base of every radar object; what the radar's layout asks of an object.
class RadarObject : public qrn::Renderable {
public:
    ~RadarObject() override;
    RadarObject(const RadarObject&) = delete;
    RadarObject& operator=(const RadarObject&) = delete;

    // Stores the visible flag; a hidden object is neither laid out nor drawn.
    void set_visible(bool visible) override;
    // Takes the frame's layout of the entry: position, angle, opacity.
    virtual void update(const RadarFrame& frame, const RadarPoint& point);
    // Width and height the object takes on the screen; (0, 0) by default.
    virtual RadarSize size();
    // Its docked column and floating slot.
    virtual int kind() const;
    // Whether it takes a docked column now, or a floating slot.
    virtual bool is_docked() const;
    virtual bool is_floating() const;

    struct State;

protected:
    RadarObject();
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};

// A radar object whose opacity fades linearly towards a target.
class FadeRadarObject : public RadarObject {
public:
    // From the current opacity to 1 (or 0) over seconds; no length reaches it at once.
    void fade_in(float seconds);
    void fade_out(float seconds);
    // Reached at the next update.
    void set_opacity(float opacity);
    float opacity() const;

protected:
    FadeRadarObject();
    // The fade step (animated objects add their placement).
    virtual void animate(const RadarFrame& frame, const RadarPoint& point);
};

// A fading object that sits docked beside the disc far from the viewpoint and
// floats above its object once that comes within range and on screen.
class AnimatedRadarObject : public FadeRadarObject {
public:
    // The state step: docked/floating changes with their 0.5 s moves.
    void update(const RadarFrame& frame, const RadarPoint& point) override;
    bool is_docked() const override;
    bool is_floating() const override;
    virtual void set_docking_enabled(bool enabled);
    virtual void set_floating_enabled(bool enabled);

protected:
    AnimatedRadarObject();
    // The fade step, then the placement from the state of the last update.
    void animate(const RadarFrame& frame, const RadarPoint& point) override;
};

// Mix-in: a texture (not owned; null draws untextured).
template <class Self>
class TexturableRadarObject {
public:
    virtual void set_texture(qrn::Texture* texture) = 0;

protected:
    ~TexturableRadarObject() = default;
};

// Mix-in: the size (half extents of a sprite).
template <class Self>
class SizeableRadarObject {
public:
    virtual void set_size(float width, float height) = 0;

protected:
    ~SizeableRadarObject() = default;
};

// Mix-in: a text's font (not owned; none draws nothing) and its size.
class TextBaseRadarObject {
public:
    virtual void set_font(qrn::Font* font) = 0;
    // Width and height both become size.
    virtual void set_text_size(float size) = 0;

protected:
    ~TextBaseRadarObject() = default;
};

// The entry's dot in the disc, fading towards the rim.
class BlipRadarObject : public FadeRadarObject,
                        public TexturableRadarObject<BlipRadarObject>,
                        public SizeableRadarObject<BlipRadarObject> {
public:
    // The default size and texture; fades in over 1 s.
    BlipRadarObject();
    ~BlipRadarObject() override;
    void render(qrn::RenderDevice& device) override;
    void update(const RadarFrame& frame, const RadarPoint& point) override;
    void set_texture(qrn::Texture* texture) override;
    void set_size(float width, float height) override;
};

// An arrow on the rim pointing at the entry; above the object while it floats.
class ArrowRadarObject : public AnimatedRadarObject,
                         public TexturableRadarObject<ArrowRadarObject>,
                         public SizeableRadarObject<ArrowRadarObject> {
public:
    ArrowRadarObject();
    ~ArrowRadarObject() override;
    void render(qrn::RenderDevice& device) override;
    void update(const RadarFrame& frame, const RadarPoint& point) override;
    RadarSize size() override;
    int kind() const override;
    // Never: its docked form is on the rim, in no column.
    bool is_docked() const override;
    void set_texture(qrn::Texture* texture) override;
    void set_size(float width, float height) override;
    // The sprite's angle of the last update, radians.
    float angle() const;
    // The distance from the disc's centre the arrow sits at; -1 (the initial
    // value) takes the radar's radius at each update.
    void set_radius(float radius);
    float radius() const;

protected:
    void animate(const RadarFrame& frame, const RadarPoint& point) override;
};

// The distance to the entry in kilometres ("0.12KM").
class DistanceMesureRadarObject : public AnimatedRadarObject, public TextBaseRadarObject {
public:
    DistanceMesureRadarObject();
    ~DistanceMesureRadarObject() override;
    void render(qrn::RenderDevice& device) override;
    void update(const RadarFrame& frame, const RadarPoint& point) override;
    RadarSize size() override;
    int kind() const override;
    void set_font(qrn::Font* font) override;
    void set_text_size(float size) override;
    qrn::Text& text();
};

// A line of text about the entry (a driver's name), set by its owner.
class InfoTextRadarObject : public AnimatedRadarObject, public TextBaseRadarObject {
public:
    InfoTextRadarObject();
    ~InfoTextRadarObject() override;
    void render(qrn::RenderDevice& device) override;
    void update(const RadarFrame& frame, const RadarPoint& point) override;
    RadarSize size() override;
    int kind() const override;
    void set_font(qrn::Font* font) override;
    void set_text_size(float size) override;
    qrn::Text& text();
    // Sets the owned text's string.
    void set_text(const std::string& text);
};

// The entry's health as a bar: the fill over a black frame, growing from the left.
class HealthBarRadarObject : public AnimatedRadarObject, public SizeableRadarObject<HealthBarRadarObject> {
public:
    HealthBarRadarObject();
    ~HealthBarRadarObject() override;
    void render(qrn::RenderDevice& device) override;
    void update(const RadarFrame& frame, const RadarPoint& point) override;
    RadarSize size() override;
    int kind() const override;
    // health as a fraction, limited to 0..1 (NaN counts as 0).
    void set_health(float health);
    float health() const;
    void set_size(float width, float height) override;
};

// The look new radar objects are made with, one set for the whole program; the
// HUD sets it. A change affects objects made afterwards. Main thread only.
struct RadarObjectDefaults {
    float blip_size[2] = {0.05f, 0.05f};
    float healthbar_size[2] = {0.05f, 0.05f};
    float arrow_size[2] = {0.05f, 0.05f};
    float text_size = 0.03f;
    qrn::Font* font = nullptr;  // not owned (the font cache keeps fonts for the whole run)

    // The default textures are counted uses of a texture manager's textures:
    // the setter takes over one use of texture (from manager->load_texture,
    // shared), releasing the use of the previous default. Null clears it.
    void set_blip_texture(TextureManager* manager, qrn::Texture* texture);
    void set_arrow_texture(TextureManager* manager, qrn::Texture* texture);
    // Releases both uses; from then on objects are made without a texture
    // until a default is set again. Call before the manager goes.
    void drop_textures();
    qrn::Texture* blip_texture() const { return blip_texture_; }
    qrn::Texture* arrow_texture() const { return arrow_texture_; }

private:
    TextureManager* blip_manager_ = nullptr;
    qrn::Texture* blip_texture_ = nullptr;
    TextureManager* arrow_manager_ = nullptr;
    qrn::Texture* arrow_texture_ = nullptr;
};

// The program's defaults.
RadarObjectDefaults& radar_object_defaults();
