#pragma once

#include <memory>

#include "engine/math/matrix.h"
#include "engine/math/vector3.h"
#include "engine/render/renderable.h"

class RadarObject;
class RadarPackage;
namespace net {
class netPackage;
}

// The radar disc of the HUD: tracked objects (entries keyed by their owner's
// address) laid out around the viewpoint, each drawn through the radar objects
// attached to it. The radar owns its entries but not their objects: an owner
// removes its entry before it destroys its objects. While a network session is
// active it takes the server's radar settings. Main thread only.
class Radar : public qrn::Renderable {
public:
    struct Color {
        float r, g, b, a;
    };

    // The disc at (-0.765, 0.695), radius 0.19, range 25000, the text position
    // derived from them; registers the package handler during a session.
    Radar();
    // Frees the entries (not their objects) and retires the package handler.
    ~Radar() override;
    Radar(const Radar&) = delete;
    Radar& operator=(const Radar&) = delete;

    // The viewpoint: a whole frame (rows; the axes are rebuilt from its first
    // row), a direction (rebuilds the axes), or a position.
    void set_view(const qrn::Matrix& frame);
    void set_view_direction(const qrn::Vector3& direction);
    void set_view_position(const qrn::Vector3& position);
    // The disc's centre (screen units, y up), its radius, the world range on
    // its rim and where the first docked row starts (text frame, y down).
    void set_position(float x, float y);
    void set_radius(float radius);
    float radius() const;
    void set_range(float range);
    void set_text_position(float x, float y);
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
    // Lays out the radar objects for the frame (needs the rendering environment).
    void draw();
    // Draws the visible objects of the visible entries.
    void render(qrn::RenderDevice& device) override;
    // Network client: takes the server's range and shows or hides every blip.
    // A range that is not a finite number above 0 drops the package (logged).
    void on_radar_package(RadarPackage& package);
    // Releases the radar objects' default textures (see RadarObjectDefaults);
    // the play field calls it before the map's texture manager goes.
    static void drop_default_textures();

    struct State;

private:
    void receive_package(net::netPackage* package);

    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
