#pragma once

#include <memory>
#include <string>

#include "engine/script/scriptable.h"

namespace qrn {
class Archive;
}

// The in-game dialogue: the map's dialogue file and its playback, the script
// object "GameDialog". Owned by the HUD.
class GameDialog : public qrn::Scriptable {
public:
    GameDialog();
    ~GameDialog() override;

    // Reads the dialogue file of map_name from archive.
    void load(qrn::Archive& archive, const std::string& map_name);
    // "GameDialog".
    std::string name() const override;

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
