#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Interface/GameDialog.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Interface/HUDMarkers.h"
#include "Source/InGame/Interface/Radar.h"
#include "Source/InGame/Interface/RadarObjects.h"
#include "tests/fakes/support/CallLog.h"
#include "tests/fakes/support/TestAccess.h"

// The HUD counts time_for_update, records set_player, owns a fake radar and
// loads nothing. The radar keeps its entries (colour, position, visibility,
// attached objects). Radar objects, markers and the dialogue record their calls.

struct Radar::State {
    struct Entry {
        Color color{1, 1, 1, 1};
        qrn::Vector3 position;
        bool visible = true;
        std::vector<RadarObject*> objects;
    };
    CallLog log;
    std::map<const void*, Entry> entries;
};

struct HUD::State {
    CallLog log;
    CarController* player = nullptr;
    int time_for_update_calls = 0;
    Radar radar;
};

struct RadarObject::State {
    CallLog log;
    float opacity = 1.0f;
    bool visible = true;
};

struct HUDMarker::State {
    CallLog log;
};
struct HUDTarget::State {
    CallLog log;
};
struct HUDCrossHair::State {
    CallLog log;
};
struct GameDialog::State {
    CallLog log;
};

namespace fake_interface {

inline HUD::State& state(HUD& hud) { return TestAccess::state(hud); }
inline Radar::State& state(Radar& radar) { return TestAccess::state(radar); }
inline RadarObject::State& state(RadarObject& object) { return TestAccess::state(object); }
inline HUDMarker::State& state(HUDMarker& marker) { return TestAccess::state(marker); }
inline GameDialog::State& state(GameDialog& dialog) { return TestAccess::state(dialog); }

}  // namespace fake_interface
