#include "Source/InGame/Interface/RadarObjects.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "Source/InGame/Interface/RadarLayout.h"
#include "Source/InGame/Object/effects/TextureManager.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kScreenAspect = 4.0f / 3.0f;
// Blips and arrows add their light to what lies below them.
constexpr std::uint32_t kAdditiveBlend = 2;

void set_sprite_color(qrn::Sprite& sprite, const Radar::Color& color, float alpha)
{
    sprite.set_color(color.r, color.g, color.b, alpha);
}

// The text's size for the frame and its extent at that size.
RadarSize measure_text(qrn::Text& text, RadarVec2 text_size, float width_divisor)
{
    text.size = {text_size.x / width_divisor, text_size.y};
    const auto extent = text.extent();
    return {extent[0], extent[1]};
}

void replace_texture(TextureManager*& manager, qrn::Texture*& texture, TextureManager* new_manager,
                     qrn::Texture* new_texture)
{
    if (manager != nullptr && texture != nullptr) manager->release_texture(texture);
    manager = new_texture != nullptr ? new_manager : nullptr;
    texture = new_texture;
}

}  // namespace

// ---- defaults ----

RadarObjectDefaults& radar_object_defaults()
{
    static RadarObjectDefaults defaults;
    return defaults;
}

void RadarObjectDefaults::set_blip_texture(TextureManager* manager, qrn::Texture* texture)
{
    replace_texture(blip_manager_, blip_texture_, manager, texture);
}

void RadarObjectDefaults::set_arrow_texture(TextureManager* manager, qrn::Texture* texture)
{
    replace_texture(arrow_manager_, arrow_texture_, manager, texture);
}

void RadarObjectDefaults::drop_textures()
{
    replace_texture(blip_manager_, blip_texture_, nullptr, nullptr);
    replace_texture(arrow_manager_, arrow_texture_, nullptr, nullptr);
}

// ---- base classes ----

RadarObject::RadarObject() : state_(std::make_unique<State>()) {}
RadarObject::~RadarObject() = default;
void RadarObject::set_visible(bool visible) { qrn::Renderable::set_visible(visible); }
void RadarObject::update(const RadarFrame&, const RadarPoint&) {}
RadarSize RadarObject::size() { return {}; }
int RadarObject::kind() const { return 0; }
bool RadarObject::is_docked() const { return false; }
bool RadarObject::is_floating() const { return false; }

FadeRadarObject::FadeRadarObject() = default;
void FadeRadarObject::fade_in(float seconds) { state_->fade.fade_in(radar_clock_now(), seconds); }
void FadeRadarObject::fade_out(float seconds) { state_->fade.fade_out(radar_clock_now(), seconds); }
void FadeRadarObject::set_opacity(float opacity) { state_->fade.set_opacity(radar_clock_now(), opacity); }
float FadeRadarObject::opacity() const { return state_->fade.opacity(); }
void FadeRadarObject::animate(const RadarFrame& frame, const RadarPoint&) { state_->fade.step(frame.now); }

AnimatedRadarObject::AnimatedRadarObject() { fade_in(1.0f); }

void AnimatedRadarObject::update(const RadarFrame& frame, const RadarPoint& point)
{
    state_->docking.step(frame.now, frame.range, point.distance, point.on_screen);
}

bool AnimatedRadarObject::is_docked() const { return state_->docking.is_docked(); }
bool AnimatedRadarObject::is_floating() const { return state_->docking.is_floating(); }
void AnimatedRadarObject::set_docking_enabled(bool enabled) { state_->docking.set_docking_enabled(enabled); }
void AnimatedRadarObject::set_floating_enabled(bool enabled) { state_->docking.set_floating_enabled(enabled); }

void AnimatedRadarObject::animate(const RadarFrame& frame, const RadarPoint& point)
{
    State& s = *state_;
    FadeRadarObject::animate(frame, point);
    const RadarPlacement placement = s.docking.placement();
    s.screen_position = placement.position(frame.docked, frame.floating);
    s.alpha = point.color.a * s.fade.opacity() * placement.factor;
}

// ---- blip ----

BlipRadarObject::BlipRadarObject()
{
    const RadarObjectDefaults& defaults = radar_object_defaults();
    state_->size = {defaults.blip_size[0], defaults.blip_size[1]};
    state_->sprite.set_texture(defaults.blip_texture());
    state_->sprite.blend_mode = kAdditiveBlend;
    fade_in(1.0f);
}

BlipRadarObject::~BlipRadarObject() = default;

void BlipRadarObject::update(const RadarFrame& frame, const RadarPoint& point)
{
    State& s = *state_;
    s.sprite.size_x = s.size.x / frame.width_divisor;
    s.sprite.size_y = s.size.y;
    animate(frame, point);
    // The entry colour's alpha is not used: the blip fades towards the rim instead.
    const float alpha = point.rim_alpha * s.fade.opacity();
    set_sprite_color(s.sprite, point.color, alpha);
    s.sprite.position_x = point.screen.x;
    s.sprite.position_y = point.screen.y;
    s.sprite.set_visible(alpha != 0.0f);
}

void BlipRadarObject::render(qrn::RenderDevice& device)
{
    if (state_->sprite.is_visible()) state_->sprite.render(device);
}

void BlipRadarObject::set_texture(qrn::Texture* texture) { state_->sprite.set_texture(texture); }
void BlipRadarObject::set_size(float width, float height) { state_->size = {width, height}; }

// ---- arrow ----

ArrowRadarObject::ArrowRadarObject()
{
    const RadarObjectDefaults& defaults = radar_object_defaults();
    state_->size = {defaults.arrow_size[0], defaults.arrow_size[1]};
    state_->sprite.set_texture(defaults.arrow_texture());
    state_->sprite.blend_mode = kAdditiveBlend;
}

ArrowRadarObject::~ArrowRadarObject() = default;

RadarSize ArrowRadarObject::size()
{
    const RadarVec2 half = state_->size;
    return {2.0f * half.x / radar_screen().width_divisor(), 2.0f * half.y};
}

int ArrowRadarObject::kind() const { return 1; }
bool ArrowRadarObject::is_docked() const { return false; }
void ArrowRadarObject::set_texture(qrn::Texture* texture) { state_->sprite.set_texture(texture); }
void ArrowRadarObject::set_size(float width, float height) { state_->size = {width, height}; }
float ArrowRadarObject::angle() const { return state_->angle; }
void ArrowRadarObject::set_radius(float radius) { state_->rim_distance = radius; }
float ArrowRadarObject::radius() const { return state_->rim_distance; }

void ArrowRadarObject::animate(const RadarFrame& frame, const RadarPoint& point)
{
    // The arrow has no fade step: it shows at full alpha at once.
    State& s = *state_;
    const float rim_angle = radar_arrow_angle(point.direction.x, point.direction.z);
    const float rim = s.rim_distance == -1.0f ? frame.radius : s.rim_distance;
    const RadarVec2 on_rim{(rim * point.direction.x + frame.center.x) / frame.width_divisor,
                           0.75f * frame.center.y + rim * point.direction.z};
    const RadarVec2 above{frame.floating.x + s.sprite.size_x, -(frame.floating.y + s.sprite.size_y)};
    const RadarPlacement placement = s.docking.placement();
    s.screen_position = placement.position(on_rim, above);
    using Phase = RadarDocking::Phase;
    switch (s.docking.phase()) {
        case Phase::docked:
            s.angle = placement.angle(rim_angle, kPi, rim_angle);
            break;
        case Phase::floating:
            s.angle = placement.angle(rim_angle, kPi, kPi);
            break;
        default:
            s.angle = placement.angle(rim_angle, kPi, s.angle);
            break;
    }
    s.alpha = point.color.a * placement.factor;
}

void ArrowRadarObject::update(const RadarFrame& frame, const RadarPoint& point)
{
    State& s = *state_;
    qrn::Sprite& sprite = s.sprite;
    sprite.size_x = s.size.x / frame.width_divisor;
    sprite.size_y = s.size.y;
    animate(frame, point);
    AnimatedRadarObject::update(frame, point);
    if (frame.cinema) {
        sprite.aspect = kScreenAspect;
        sprite.position_x = s.screen_position.x;
        sprite.position_y = s.screen_position.y;
    } else {
        sprite.aspect = frame.aspect * kScreenAspect;
        sprite.position_x = s.screen_position.x;
        sprite.position_y = s.screen_position.y / frame.aspect;
        sprite.size_x = s.size.x / frame.aspect;
        sprite.size_y = s.size.y / frame.aspect;
    }
    sprite.set_rotation(s.angle);
    set_sprite_color(sprite, point.color, s.alpha);
}

void ArrowRadarObject::render(qrn::RenderDevice& device)
{
    if (state_->docking.draws()) state_->sprite.render(device);
}

// ---- texts ----

namespace {

void make_text(RadarObject::State& s)
{
    const RadarObjectDefaults& defaults = radar_object_defaults();
    s.text_size = {defaults.text_size, defaults.text_size};
    s.text.font = defaults.font;
    s.text.aspect = kScreenAspect;
    s.text.fit = false;  // the size is one line unit: the extent grows with the text
}

// The text's size, colour and place for the frame, after the object's steps.
void place_text(RadarObject::State& s, const RadarPoint& point)
{
    s.text.colour = {point.color.r, point.color.g, point.color.b, s.alpha};
    s.text.position = {s.screen_position.x, s.screen_position.y};
}

void render_text(RadarObject::State& s, qrn::RenderDevice& device)
{
    if (s.docking.draws() && s.text.font != nullptr) s.text.render(device);
}

}  // namespace

DistanceMesureRadarObject::DistanceMesureRadarObject()
{
    make_text(*state_);
    state_->distance[0] = '\0';
}

DistanceMesureRadarObject::~DistanceMesureRadarObject() = default;

RadarSize DistanceMesureRadarObject::size()
{
    return measure_text(state_->text, state_->text_size, radar_screen().width_divisor());
}

int DistanceMesureRadarObject::kind() const { return 2; }

void DistanceMesureRadarObject::update(const RadarFrame& frame, const RadarPoint& point)
{
    State& s = *state_;
    measure_text(s.text, s.text_size, frame.width_divisor);
    animate(frame, point);
    AnimatedRadarObject::update(frame, point);
    format_radar_distance(point.distance, s.distance);
    // Assigned only when it changed: the short string then never reallocates.
    if (std::strcmp(s.text.text.c_str(), s.distance.data()) != 0) s.text.text.assign(s.distance.data());
    place_text(s, point);
}

void DistanceMesureRadarObject::render(qrn::RenderDevice& device) { render_text(*state_, device); }
void DistanceMesureRadarObject::set_font(qrn::Font* font) { state_->text.font = font; }
void DistanceMesureRadarObject::set_text_size(float size) { state_->text_size = {size, size}; }
qrn::Text& DistanceMesureRadarObject::text() { return state_->text; }

InfoTextRadarObject::InfoTextRadarObject() { make_text(*state_); }
InfoTextRadarObject::~InfoTextRadarObject() = default;

RadarSize InfoTextRadarObject::size()
{
    return measure_text(state_->text, state_->text_size, radar_screen().width_divisor());
}

int InfoTextRadarObject::kind() const { return 4; }

void InfoTextRadarObject::update(const RadarFrame& frame, const RadarPoint& point)
{
    State& s = *state_;
    measure_text(s.text, s.text_size, frame.width_divisor);
    animate(frame, point);
    AnimatedRadarObject::update(frame, point);
    place_text(s, point);
}

void InfoTextRadarObject::render(qrn::RenderDevice& device) { render_text(*state_, device); }
void InfoTextRadarObject::set_font(qrn::Font* font) { state_->text.font = font; }
void InfoTextRadarObject::set_text_size(float size) { state_->text_size = {size, size}; }
qrn::Text& InfoTextRadarObject::text() { return state_->text; }
void InfoTextRadarObject::set_text(const std::string& text) { state_->text.text = text; }

// ---- health bar ----

HealthBarRadarObject::HealthBarRadarObject()
{
    const RadarObjectDefaults& defaults = radar_object_defaults();
    state_->size = {defaults.healthbar_size[0], defaults.healthbar_size[1]};
    // Anchored at the top left corner: the fill grows from the bar's left edge.
    for (qrn::Sprite* sprite : {&state_->sprite, &state_->fill}) {
        sprite->pivot_x = -1.0f;
        sprite->pivot_y = 1.0f;
    }
}

HealthBarRadarObject::~HealthBarRadarObject() = default;

RadarSize HealthBarRadarObject::size()
{
    const RadarVec2 half = state_->size;
    return {2.0f * half.x / radar_screen().width_divisor(), 2.0f * half.y};
}

int HealthBarRadarObject::kind() const { return 3; }

void HealthBarRadarObject::set_health(float health)
{
    // NaN counts as empty: it would fail both limits otherwise.
    state_->value = std::isnan(health) ? 0.0f : std::fmin(std::fmax(health, 0.0f), 1.0f);
}

float HealthBarRadarObject::health() const { return state_->value; }
void HealthBarRadarObject::set_size(float width, float height) { state_->size = {width, height}; }

void HealthBarRadarObject::update(const RadarFrame& frame, const RadarPoint& point)
{
    State& s = *state_;
    animate(frame, point);
    AnimatedRadarObject::update(frame, point);
    const RadarBarLook look = radar_health_bar(s.value, s.size, frame.width_divisor, point.color, s.alpha);
    s.sprite.size_x = look.frame_size.x;
    s.sprite.size_y = look.frame_size.y;
    s.fill.size_x = look.fill_size.x;
    s.fill.size_y = look.fill_size.y;
    s.sprite.set_color(look.frame_color.r, look.frame_color.g, look.frame_color.b, look.frame_color.a);
    s.fill.set_color(look.fill_color.r, look.fill_color.g, look.fill_color.b, look.fill_color.a);
    for (qrn::Sprite* sprite : {&s.sprite, &s.fill}) {
        sprite->position_x = s.screen_position.x;
        sprite->position_y = -s.screen_position.y;
        sprite->set_visible(look.visible);
    }
}

void HealthBarRadarObject::render(qrn::RenderDevice& device)
{
    State& s = *state_;
    if (!s.docking.draws()) return;
    if (s.sprite.is_visible()) s.sprite.render(device);
    if (s.fill.is_visible()) s.fill.render(device);
}
