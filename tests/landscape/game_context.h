#pragma once

#include "Source/Shell/context.h"
#include "platform/win32/registry_store.h"
#include "tests/support/temp_folder.h"

namespace landscape_test {

// The game's context over a registry of its own, for the landscape's detail and
// shadow settings.
struct GameContext {
    corvane_test::TempFolder registry_folder;
    win32::RegistryStore registry{(registry_folder.path() / "registry").string()};
    Context context{registry};
};

}  // namespace landscape_test
