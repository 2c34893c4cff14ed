#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Source/InGame/Interface/Radar.h"
#include "Source/InGame/Interface/RadarGeometry.h"
#include "Source/InGame/Interface/RadarMotion.h"
#include "Source/InGame/Interface/RadarObjects.h"
#include "engine/math/matrix.h"
#include "engine/scene/sprite.h"
#include "engine/text/text.h"

namespace net {
class netClient;
class netIoPackageHandler;
}  // namespace net

// What the radar hands its objects every frame, and the state of the radar and
// its objects behind their headers. Texts' positions (docked, floating) are in
// the text frame (y down); screen is in the sprite frame (y up).

// The layout of one frame; docked and floating change from object to object.
struct RadarFrame {
    RadarVec2 center;
    float radius = 0.0f;
    qrn::Matrix view_frame;
    float range = 0.0f;
    RadarVec2 docked;
    RadarVec2 floating;
    float now = 0.0f;            // the interface clock's seconds
    float aspect = 1.0f;         // the context's aspect width
    float width_divisor = 1.0f;  // aspect while the cinema flag is off, else 1
    bool cinema = false;
};

// One entry's place for the frame.
struct RadarPoint {
    RadarVec2 screen;
    qrn::Vector3 world;
    qrn::Vector3 local;
    qrn::Vector3 direction;
    float distance = 0.0f;
    float rim_alpha = 0.0f;
    bool on_screen = false;
    Radar::Color color{1, 1, 1, 1};
};

// The width divisor and the cinema flag of the current frame: the context's
// aspect width (1 without a context) unless the game world's cinema flag is on.
struct RadarScreen {
    float aspect = 1.0f;
    bool cinema = false;
    float width_divisor() const { return cinema ? 1.0f : aspect; }
};
RadarScreen radar_screen();
// The interface clock's seconds; 0 without the clock.
float radar_clock_now();

struct Radar::State {
    struct Entry {
        std::vector<RadarObject*> objects;
        qrn::Vector3 position;
        Color color{1, 1, 1, 1};
        bool visible = true;
    };

    qrn::Matrix view_frame;
    RadarDisc disc;
    RadarVec2 text_position = radar_text_position(disc);
    // By the owner's address as an unsigned number.
    std::map<std::uintptr_t, std::unique_ptr<Entry>> entries;
    // Kept between draws so that a frame allocates nothing.
    RadarFrame frame;
    RadarRunningSums columns;
    RadarRunningSums stack;
    // The session client the handler was registered on, and the handler it owns.
    net::netClient* client = nullptr;
    net::netIoPackageHandler* handler = nullptr;

    Entry* find(const void* key);
};

struct RadarObject::State {
    RadarFade fade;
    RadarDocking docking;
    qrn::Sprite sprite;  // the blip, the arrow, the health bar's frame
    qrn::Sprite fill;    // the health bar's fill
    qrn::Text text{nullptr};
    RadarVec2 size;       // half extents of the sprites
    RadarVec2 text_size;  // a text's width and height
    float value = 1.0f;   // health
    float rim_distance = -1.0f;
    float angle = 0.0f;
    RadarVec2 screen_position;
    float alpha = 0.0f;
    RadarDistanceText distance;
};
