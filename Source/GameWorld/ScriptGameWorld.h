#pragma once

#include <memory>
#include <string>

#include "engine/script/scriptable.h"

class GameWorld;

// The script object "GameWorld": the game's methods for map and HUD scripts
// (messages, area markers, radar blips, sounds, the game mode). The context
// owns it for the whole run; it acts on the attached world only while one
// exists.
class ScriptGameWorld : public qrn::Scriptable {
public:
    ScriptGameWorld();
    ~ScriptGameWorld() override;

    // "GameWorld".
    std::string name() const override;
    void bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) override;
    // Attached by the game world's constructor, cleared (null) by its destructor.
    void set_world(GameWorld* world);
    GameWorld* world() const;

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
