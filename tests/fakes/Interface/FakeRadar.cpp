#include "tests/fakes/Interface/FakeRadar.h"

// ---- Radar ----

Radar::Radar() : state_(std::make_unique<State>()) {}
Radar::~Radar() = default;
void Radar::set_view(const qrn::Matrix& frame) { state_->log.add("set_view", frame.translation()); }
void Radar::set_view_direction(const qrn::Vector3& direction) { state_->log.add("set_view_direction", direction); }
void Radar::set_view_position(const qrn::Vector3& position) { state_->log.add("set_view_position", position); }
void Radar::set_position(float x, float y) { state_->log.add("set_position", x, y); }
void Radar::set_radius(float radius)
{
    state_->log.add("set_radius", radius);
    state_->radius = radius;
}

float Radar::radius() const { return state_->radius; }
void Radar::set_range(float range) { state_->log.add("set_range", range); }
void Radar::set_text_position(float x, float y) { state_->log.add("set_text_position", x, y); }

void Radar::add_entry(const void* key)
{
    state_->log.add("add_entry", key);
    state_->entries.try_emplace(key);
}

void Radar::remove_entry(const void* key)
{
    state_->log.add("remove_entry", key);
    state_->entries.erase(key);
}

void Radar::attach(const void* key, RadarObject* object)
{
    state_->log.add("attach", key, object);
    const auto found = state_->entries.find(key);
    if (found != state_->entries.end()) found->second.objects.push_back(object);
}

void Radar::set_entry_color(const void* key, const Color& color)
{
    state_->log.add("set_entry_color", key, color.r, color.g, color.b, color.a);
    const auto found = state_->entries.find(key);
    if (found != state_->entries.end()) found->second.color = color;
}

void Radar::set_entry_position(const void* key, const qrn::Vector3& position)
{
    const auto found = state_->entries.find(key);
    if (found != state_->entries.end()) found->second.position = position;
}

void Radar::set_entry_visible(const void* key, bool visible)
{
    state_->log.add("set_entry_visible", key, visible);
    const auto found = state_->entries.find(key);
    if (found != state_->entries.end()) found->second.visible = visible;
}

void Radar::draw() { state_->log.add("draw"); }
void Radar::render(qrn::RenderDevice&) { state_->log.add("render"); }
void Radar::on_radar_package(RadarPackage& package) { state_->log.add("on_radar_package", &package); }
void Radar::receive_package(net::netPackage*) {}
void Radar::drop_default_textures() { radar_object_defaults().drop_textures(); }

// ---- defaults: kept, never released ----

RadarObjectDefaults& radar_object_defaults()
{
    static RadarObjectDefaults defaults;
    return defaults;
}

void RadarObjectDefaults::set_blip_texture(TextureManager* manager, qrn::Texture* texture)
{
    blip_manager_ = manager;
    blip_texture_ = texture;
}

void RadarObjectDefaults::set_arrow_texture(TextureManager* manager, qrn::Texture* texture)
{
    arrow_manager_ = manager;
    arrow_texture_ = texture;
}

void RadarObjectDefaults::drop_textures()
{
    set_blip_texture(nullptr, nullptr);
    set_arrow_texture(nullptr, nullptr);
}

// ---- radar objects ----

RadarObject::RadarObject() : state_(std::make_unique<State>()) {}
RadarObject::~RadarObject() = default;

void RadarObject::set_visible(bool visible)
{
    state_->log.add("set_visible", visible);
    state_->visible = visible;
    qrn::Renderable::set_visible(visible);
}

void RadarObject::update(const RadarFrame&, const RadarPoint&) { state_->log.add("update"); }
RadarSize RadarObject::size() { return {}; }
int RadarObject::kind() const { return 0; }
bool RadarObject::is_docked() const { return false; }
bool RadarObject::is_floating() const { return false; }

FadeRadarObject::FadeRadarObject() = default;
void FadeRadarObject::fade_in(float seconds) { state_->log.add("fade_in", seconds); }
void FadeRadarObject::fade_out(float seconds) { state_->log.add("fade_out", seconds); }

void FadeRadarObject::set_opacity(float opacity)
{
    state_->log.add("set_opacity", opacity);
    state_->opacity = opacity;
}

float FadeRadarObject::opacity() const { return state_->opacity; }
void FadeRadarObject::animate(const RadarFrame&, const RadarPoint&) {}

AnimatedRadarObject::AnimatedRadarObject() = default;
void AnimatedRadarObject::update(const RadarFrame&, const RadarPoint&) { state_->log.add("update"); }
bool AnimatedRadarObject::is_docked() const { return false; }
bool AnimatedRadarObject::is_floating() const { return false; }
void AnimatedRadarObject::set_docking_enabled(bool enabled) { state_->log.add("set_docking_enabled", enabled); }
void AnimatedRadarObject::set_floating_enabled(bool enabled) { state_->log.add("set_floating_enabled", enabled); }
void AnimatedRadarObject::animate(const RadarFrame&, const RadarPoint&) {}

BlipRadarObject::BlipRadarObject() = default;
BlipRadarObject::~BlipRadarObject() = default;
void BlipRadarObject::render(qrn::RenderDevice&) { state_->log.add("render"); }
void BlipRadarObject::update(const RadarFrame&, const RadarPoint&) { state_->log.add("update"); }
void BlipRadarObject::set_texture(qrn::Texture* texture) { state_->log.add("set_texture", texture); }
void BlipRadarObject::set_size(float width, float height) { state_->log.add("set_size", width, height); }

ArrowRadarObject::ArrowRadarObject() = default;
ArrowRadarObject::~ArrowRadarObject() = default;
void ArrowRadarObject::render(qrn::RenderDevice&) { state_->log.add("render"); }
void ArrowRadarObject::update(const RadarFrame&, const RadarPoint&) { state_->log.add("update"); }
RadarSize ArrowRadarObject::size() { return {}; }
int ArrowRadarObject::kind() const { return 1; }
bool ArrowRadarObject::is_docked() const { return false; }
void ArrowRadarObject::set_texture(qrn::Texture* texture) { state_->log.add("set_texture", texture); }
void ArrowRadarObject::set_size(float width, float height) { state_->log.add("set_size", width, height); }
float ArrowRadarObject::angle() const { return 0.0f; }

void ArrowRadarObject::set_radius(float radius)
{
    state_->log.add("set_radius", radius);
    state_->radius = radius;
}

float ArrowRadarObject::radius() const { return state_->radius; }
void ArrowRadarObject::animate(const RadarFrame&, const RadarPoint&) {}

DistanceMesureRadarObject::DistanceMesureRadarObject() = default;
DistanceMesureRadarObject::~DistanceMesureRadarObject() = default;
void DistanceMesureRadarObject::render(qrn::RenderDevice&) { state_->log.add("render"); }
void DistanceMesureRadarObject::update(const RadarFrame&, const RadarPoint&) { state_->log.add("update"); }
RadarSize DistanceMesureRadarObject::size() { return {}; }
int DistanceMesureRadarObject::kind() const { return 2; }
void DistanceMesureRadarObject::set_font(qrn::Font* font) { state_->log.add("set_font", font); }
void DistanceMesureRadarObject::set_text_size(float size) { state_->log.add("set_text_size", size); }
qrn::Text& DistanceMesureRadarObject::text() { return state_->text; }

InfoTextRadarObject::InfoTextRadarObject() = default;
InfoTextRadarObject::~InfoTextRadarObject() = default;
void InfoTextRadarObject::render(qrn::RenderDevice&) { state_->log.add("render"); }
void InfoTextRadarObject::update(const RadarFrame&, const RadarPoint&) { state_->log.add("update"); }
RadarSize InfoTextRadarObject::size() { return {}; }
int InfoTextRadarObject::kind() const { return 4; }
void InfoTextRadarObject::set_font(qrn::Font* font) { state_->log.add("set_font", font); }
void InfoTextRadarObject::set_text_size(float size) { state_->log.add("set_text_size", size); }
qrn::Text& InfoTextRadarObject::text() { return state_->text; }

void InfoTextRadarObject::set_text(const std::string& text)
{
    state_->log.add("set_text", text);
    state_->text.text = text;
}

HealthBarRadarObject::HealthBarRadarObject() = default;
HealthBarRadarObject::~HealthBarRadarObject() = default;
void HealthBarRadarObject::render(qrn::RenderDevice&) { state_->log.add("render"); }
void HealthBarRadarObject::update(const RadarFrame&, const RadarPoint&) { state_->log.add("update"); }
RadarSize HealthBarRadarObject::size() { return {}; }
int HealthBarRadarObject::kind() const { return 3; }

void HealthBarRadarObject::set_health(float health)
{
    state_->log.add("set_health", health);
    state_->health = health;
}

float HealthBarRadarObject::health() const { return state_->health; }
void HealthBarRadarObject::set_size(float width, float height) { state_->log.add("set_size", width, height); }
