#include "tests/fakes/Interface/FakeInterface.h"

#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"

// ---- Radar ----

Radar::Radar() : state_(std::make_unique<State>()) {}
Radar::~Radar() = default;
void Radar::set_view(const qrn::Matrix& frame) { state_->log.add("set_view", frame.translation()); }
void Radar::set_view_direction(const qrn::Vector3& direction) { state_->log.add("set_view_direction", direction); }
void Radar::set_view_position(const qrn::Vector3& position) { state_->log.add("set_view_position", position); }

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

// ---- HUD ----

HUD::HUD(CarController* player, GameWorld*) : state_(std::make_unique<State>())
{
    state_->player = player;
    if (MessageRouter* router = MessageRouter::instance()) router->add_receiver(this);
}

HUD::~HUD()
{
    if (MessageRouter* router = MessageRouter::instance()) router->remove_receiver(this);
}

void HUD::load(qrn::RenderDevice&) { state_->log.add("load"); }

void HUD::set_player(CarController* player)
{
    state_->log.add("set_player", player);
    state_->player = player;
    time_for_update();
}

void HUD::time_for_update() { ++state_->time_for_update_calls; }
Radar* HUD::radar() { return &state_->radar; }
GameDialog* HUD::game_dialog() { return nullptr; }
void HUD::map_complete(MapCompletePackage& package) { state_->log.add("map_complete", &package); }
bool HUD::wants_update() { return true; }
bool HUD::wants_render() { return true; }
void HUD::update() { state_->log.add("update"); }
void HUD::render(qrn::RenderDevice&) { state_->log.add("render"); }
std::string HUD::name() const { return "HUD"; }
void HUD::on_death(DeathMessage& message) { state_->log.add("on_death", message.victim, message.killer); }

void HUD::on_ranged_hit(RangedHitMessage& message)
{
    state_->log.add("on_ranged_hit", message.shooter, message.target, message.damage);
}

// ---- radar objects ----

RadarObject::RadarObject() : state_(std::make_unique<State>()) {}
RadarObject::~RadarObject() = default;
void RadarObject::render(qrn::RenderDevice&) { state_->log.add("render"); }

void RadarObject::set_visible(bool visible)
{
    state_->log.add("set_visible", visible);
    state_->visible = visible;
    qrn::Renderable::set_visible(visible);
}

void RadarObject::set_docking_enabled(bool enabled) { state_->log.add("set_docking_enabled", enabled); }
void RadarObject::set_floating_enabled(bool enabled) { state_->log.add("set_floating_enabled", enabled); }
void FadeRadarObject::fade_in(float seconds) { state_->log.add("fade_in", seconds); }
void FadeRadarObject::fade_out(float seconds) { state_->log.add("fade_out", seconds); }

void FadeRadarObject::set_opacity(float opacity)
{
    state_->log.add("set_opacity", opacity);
    state_->opacity = opacity;
}

float FadeRadarObject::opacity() const { return state_->opacity; }
void BlipRadarObject::set_texture(qrn::Texture* texture) { state_->log.add("set_texture", texture); }
void BlipRadarObject::set_size(float width, float height) { state_->log.add("set_size", width, height); }
void DistanceMesureRadarObject::set_font(const std::string& font) { state_->log.add("set_font", font); }

void DistanceMesureRadarObject::set_text_size(float width, float height)
{
    state_->log.add("set_text_size", width, height);
}

void InfoTextRadarObject::set_font(const std::string& font) { state_->log.add("set_font", font); }
void InfoTextRadarObject::set_text_size(float width, float height) { state_->log.add("set_text_size", width, height); }
void InfoTextRadarObject::set_text(const std::string& text) { state_->log.add("set_text", text); }
void HealthBarRadarObject::set_health(float health) { state_->log.add("set_health", health); }
void HealthBarRadarObject::set_size(float width, float height) { state_->log.add("set_size", width, height); }
void ArrowRadarObject::set_texture(qrn::Texture* texture) { state_->log.add("set_texture", texture); }
void ArrowRadarObject::set_size(float width, float height) { state_->log.add("set_size", width, height); }

// ---- markers and dialogue ----

HUDMarker::HUDMarker(GameWorld*) : state_(std::make_unique<State>()) {}
HUDMarker::~HUDMarker() = default;
void HUDMarker::load(const std::string& name) { state_->log.add("load", name); }
void HUDMarker::render(const qrn::Vector3& position) { state_->log.add("render", position); }
HUDTarget::HUDTarget(GameWorld*) : state_(std::make_unique<State>()) {}
HUDTarget::~HUDTarget() = default;
void HUDTarget::load(const std::string& name) { state_->log.add("load", name); }
void HUDTarget::render(const qrn::Vector3& position) { state_->log.add("render", position); }
HUDCrossHair::HUDCrossHair(GameWorld*) : state_(std::make_unique<State>()) {}
HUDCrossHair::~HUDCrossHair() = default;
void HUDCrossHair::load(const std::string& name) { state_->log.add("load", name); }
void HUDCrossHair::render(const qrn::Vector3& position) { state_->log.add("render", position); }
GameDialog::GameDialog(GameWorld*) : state_(std::make_unique<State>()) { set_visible(false); }
GameDialog::~GameDialog() = default;

void GameDialog::load(qrn::Archive&, const std::string& map_name) { state_->log.add("load", map_name); }

bool GameDialog::start_scene(const std::string& name)
{
    state_->log.add("start_scene", name);
    return false;
}
void GameDialog::stop_scene() { state_->log.add("stop_scene"); }
void GameDialog::speak_next_line() { state_->log.add("speak_next_line"); }
void GameDialog::update() { state_->log.add("update"); }
void GameDialog::set_image_rect(float left, float top, float right, float bottom)
{
    state_->log.add("set_image_rect", left, top, right, bottom);
}
void GameDialog::set_play_sound(bool on) { state_->log.add("set_play_sound", on); }
void GameDialog::render(qrn::RenderDevice&) { state_->log.add("render"); }
void GameDialog::bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) { Scriptable::bind(scope, members); }
void GameDialog::attach(const qrn::ScopeHandle&) { state_->log.add("attach"); }

std::string GameDialog::name() const { return "GameDialog"; }
