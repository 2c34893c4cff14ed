#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Source/InGame/Interface/Radar.h"
#include "Source/InGame/Interface/RadarObjects.h"
#include "engine/text/text.h"
#include "tests/fakes/support/CallLog.h"
#include "tests/fakes/support/TestAccess.h"

// The radar keeps its entries (colour, position, visibility, attached objects)
// and lays nothing out. Radar objects record their calls; they keep their
// opacity, visibility, health and info text, and draw nothing.

struct Radar::State {
    struct Entry {
        Color color{1, 1, 1, 1};
        qrn::Vector3 position;
        bool visible = true;
        std::vector<RadarObject*> objects;
    };
    CallLog log;
    std::map<const void*, Entry> entries;
    float radius = 0.19f;
};

struct RadarObject::State {
    CallLog log;
    float opacity = 1.0f;
    float health = 1.0f;
    float radius = -1.0f;  // an arrow's
    bool visible = true;
    qrn::Text text{nullptr};
};

namespace fake_interface {

inline Radar::State& state(Radar& radar) { return TestAccess::state(radar); }
inline RadarObject::State& state(RadarObject& object) { return TestAccess::state(object); }

}  // namespace fake_interface
