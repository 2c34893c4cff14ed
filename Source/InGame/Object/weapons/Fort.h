#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Source/InGame/Core/ClassIds.h"
#include "engine/math/matrix.h"

namespace qrn {
class Object3D;
}
class Clan;
class GameWorld;

// A fort of the map: its cannons and hit boxes (both Targets). It answers
// only its own class id. The play field owns the forts.
class Fort {
public:
    explicit Fort(GameWorld* world);
    // Deletes every cannon, then every hit box.
    virtual ~Fort();
    Fort(const Fort&) = delete;
    Fort& operator=(const Fort&) = delete;

    virtual bool is_a(std::uint32_t id) const { return id == class_id::Fort; }
    // Reads the fort file name of folder and builds its parts at transform for
    // clan, below parent (null: the map).
    void load(const std::string& folder, const std::string& name, const qrn::Matrix& transform, Clan* clan,
              qrn::Object3D* parent);
    // Once per frame; deletes parts that are dead.
    void update();

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
