#include "Source/GameWorld/ScriptGameWorld.h"

struct ScriptGameWorld::State {
    GameWorld* world = nullptr;
};

ScriptGameWorld::ScriptGameWorld() : state_(std::make_unique<State>()) {}
ScriptGameWorld::~ScriptGameWorld() = default;

std::string ScriptGameWorld::name() const { return "GameWorld"; }

void ScriptGameWorld::bind(const qrn::ScopeHandle& scope, qrn::MemberList& members)
{
    Scriptable::bind(scope, members);
}

void ScriptGameWorld::set_world(GameWorld* world) { state_->world = world; }
GameWorld* ScriptGameWorld::world() const { return state_->world; }
