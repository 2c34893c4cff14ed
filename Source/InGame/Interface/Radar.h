#pragma once

#include <memory>

#include "engine/math/matrix.h"
#include "engine/math/vector3.h"
#include "engine/render/renderable.h"

class RadarObject;
class RadarPackage;

// The radar disc of the HUD: tracked objects (entries keyed by their owner's
// address) laid out around the viewpoint, each drawn through the radar objects
// attached to it. The radar owns its entries but not their objects: an owner
// removes its entry before it destroys its objects.
class Radar : public qrn::Renderable {
public:
    struct Color {
        float r, g, b, a;
    };

    Radar();
    ~Radar() override;
    Radar(const Radar&) = delete;
    Radar& operator=(const Radar&) = delete;

    // The viewpoint: a whole frame (rows), a direction, or a position.
    void set_view(const qrn::Matrix& frame);
    void set_view_direction(const qrn::Vector3& direction);
    void set_view_position(const qrn::Vector3& position);
    // Adds an entry with the defaults unless key has one.
    void add_entry(const void* key);
    // Removes and frees key's entry; its objects are left to their owner.
    void remove_entry(const void* key);
    // Appends object (not owned) to key's entry; nothing without an entry.
    void attach(const void* key, RadarObject* object);
    // Nothing for a key without an entry.
    void set_entry_color(const void* key, const Color& color);
    void set_entry_position(const void* key, const qrn::Vector3& position);
    void set_entry_visible(const void* key, bool visible);
    // Lays out the radar objects for the frame.
    void draw();
    void render(qrn::RenderDevice& device) override;
    // Network client: applies the server's radar settings.
    void on_radar_package(RadarPackage& package);

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
