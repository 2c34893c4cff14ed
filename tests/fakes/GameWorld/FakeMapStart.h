#pragma once

#include <functional>
#include <string>

#include "Source/GameWorld/PlayFieldState.h"
#include "tests/fakes/support/CallLog.h"
#include "tests/fakes/support/TestAccess.h"

// The fake map start: start and load_scene record the map name and run the
// test's filler, which puts drivers, forts, terrain, object manager, sky and
// fog into the play field's private state as the map loader would.
namespace fake_map_start {

using Filler = std::function<void(PlayFieldDescription& playfield, PlayFieldDescription::State& state,
                                  const std::string& map_name)>;

// Every start, load_scene, spawn_group and on_add_car call.
CallLog& log();
// What start runs (nothing by default); a throwing filler fails the start.
void set_filler(Filler filler);

inline PlayFieldDescription::State& state(PlayFieldDescription& playfield) { return TestAccess::state(playfield); }

}  // namespace fake_map_start
