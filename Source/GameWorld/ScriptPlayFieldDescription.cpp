#include "Source/GameWorld/ScriptPlayFieldDescription.h"

struct ScriptPlayFieldDescription::State {
    GameWorld* world = nullptr;
    PlayFieldDescription* playfield = nullptr;
};

ScriptPlayFieldDescription::ScriptPlayFieldDescription() : state_(std::make_unique<State>()) {}
ScriptPlayFieldDescription::~ScriptPlayFieldDescription() = default;

std::string ScriptPlayFieldDescription::name() const { return "Playfield"; }

void ScriptPlayFieldDescription::bind(const qrn::ScopeHandle& scope, qrn::MemberList& members)
{
    Scriptable::bind(scope, members);
}

void ScriptPlayFieldDescription::set_world(GameWorld* world) { state_->world = world; }
GameWorld* ScriptPlayFieldDescription::world() const { return state_->world; }
void ScriptPlayFieldDescription::set_playfield(PlayFieldDescription* playfield) { state_->playfield = playfield; }
PlayFieldDescription* ScriptPlayFieldDescription::playfield() const { return state_->playfield; }
