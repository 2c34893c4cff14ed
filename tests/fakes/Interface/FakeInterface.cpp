#include "tests/fakes/Interface/FakeInterface.h"

#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"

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
qrn::Script* HUD::script() { return state_->script; }
GameDialog* HUD::game_dialog() { return nullptr; }
void HUD::map_complete(MapCompletePackage& package) { state_->log.add("map_complete", &package); }
bool HUD::wants_update() { return true; }
bool HUD::wants_render() { return true; }
void HUD::update() { state_->log.add("update"); }
void HUD::render(qrn::RenderDevice&) { state_->log.add("render"); }
std::string HUD::name() const { return "HUD"; }
// Scripts see only the base's "name" of the fake HUD.
void HUD::bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) { Scriptable::bind(scope, members); }
void HUD::attach(const qrn::ScopeHandle&) { state_->log.add("attach"); }
void HUD::on_death(DeathMessage& message) { state_->log.add("on_death", message.victim, message.killer); }

void HUD::on_ranged_hit(RangedHitMessage& message)
{
    state_->log.add("on_ranged_hit", message.shooter, message.target, message.damage);
}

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
