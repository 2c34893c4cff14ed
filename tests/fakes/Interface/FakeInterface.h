#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Interface/GameDialog.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Interface/HUDMarkers.h"
#include "Source/InGame/Interface/Radar.h"
#include "tests/fakes/support/CallLog.h"
#include "tests/fakes/support/TestAccess.h"

// The HUD counts time_for_update, records set_player, owns a radar (the real
// one or its fake, whichever unit the test links), loads nothing and binds
// only the script member "name". Markers and
// the dialogue record their calls.

struct HUD::State {
    CallLog log;
    CarController* player = nullptr;
    int time_for_update_calls = 0;
    Radar radar;
    qrn::Script* script = nullptr;  // what script() answers (not owned)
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
inline HUDMarker::State& state(HUDMarker& marker) { return TestAccess::state(marker); }
inline GameDialog::State& state(GameDialog& dialog) { return TestAccess::state(dialog); }

}  // namespace fake_interface
