#pragma once

#include <memory>
#include <string>

#include "engine/script/scriptable.h"

class GameWorld;
class PlayFieldDescription;

// The script object "Playfield": the map script's methods on cars, groups,
// clans, emitters and animated map objects. The context owns it for the whole
// run; the game world and the play field set and clear their pointers in
// their constructors and destructors.
class ScriptPlayFieldDescription : public qrn::Scriptable {
public:
    ScriptPlayFieldDescription();
    ~ScriptPlayFieldDescription() override;

    // "Playfield".
    std::string name() const override;
    void bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) override;
    void set_world(GameWorld* world);
    GameWorld* world() const;
    void set_playfield(PlayFieldDescription* playfield);
    PlayFieldDescription* playfield() const;

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
