#pragma once

#include <memory>
#include <string>

#include "engine/script/scriptable.h"

class GameWorld;

// The script object "GameWorld": the game's methods for map and HUD scripts
// (map name, game time, messages, the area marker, the radar and the scripts'
// own radar blips). The context owns it for the whole run; it acts on the
// attached world only while one exists, and answers void otherwise.
class ScriptGameWorld : public qrn::Scriptable {
public:
    // One radar blip a script made: its blip, distance, info text and arrow,
    // drawn by the HUD's radar under the record's own address.
    struct RadarBlip;

    ScriptGameWorld();
    // Removes the radar entries of the blips still made (from the attached
    // world's radar, if any) and destroys them.
    ~ScriptGameWorld() override;

    // "GameWorld".
    std::string name() const override;
    // "name", then the members in their fixed order.
    void bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) override;
    // Attached by the game world's constructor, cleared (null) by its
    // destructor. Empties the blip table first: every blip made so far leaves
    // the previous world's radar and is destroyed.
    void set_world(GameWorld* world);
    GameWorld* world() const;
    // How many blip records exist, named or replaced under a name used again.
    std::size_t blip_count() const;

    struct State;

private:
    qrn::ValueHandle set_map_name(qrn::ValueList& arguments);
    qrn::ValueHandle map_name(qrn::ValueList& arguments);
    qrn::ValueHandle time(qrn::ValueList& arguments);
    qrn::ValueHandle rel_time(qrn::ValueList& arguments);
    qrn::ValueHandle show_area(qrn::ValueList& arguments);
    qrn::ValueHandle hide_area(qrn::ValueList& arguments);
    qrn::ValueHandle message(qrn::ValueList& arguments);
    qrn::ValueHandle render_radar(qrn::ValueList& arguments);
    qrn::ValueHandle add_radar_blip(qrn::ValueList& arguments);
    qrn::ValueHandle remove_radar_blip(qrn::ValueList& arguments);
    template <int setter>
    qrn::ValueHandle blip_setter(qrn::ValueList& arguments);

    void clear_blips();

    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
