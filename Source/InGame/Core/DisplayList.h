#pragma once

#include <vector>

namespace qrn {
class RenderDevice;
}

// An in-game interface item that the game world updates and draws once per
// frame after the 3D scene (the HUD is one).
class Displayable {
public:
    virtual bool wants_update() = 0;
    virtual bool wants_render() = 0;
    virtual void update() = 0;
    virtual void render(qrn::RenderDevice& device) = 0;

protected:
    ~Displayable() = default;
};

// The ordered items of the interface, in order of addition. The list never
// owns or deletes its items. The walks read the count anew before every item,
// so an item added during a walk is visited in the same walk, and clear ends it.
class DisplayList {
public:
    // Appends; an item added twice runs twice.
    void add(Displayable* item) { items_.push_back(item); }
    // Removes every pointer (the items stay alive).
    void clear() { items_.clear(); }
    std::size_t size() const { return items_.size(); }

    // update on every item that wants it, in list order.
    void update();
    // render on every item that wants it, in list order.
    void render(qrn::RenderDevice& device);

private:
    std::vector<Displayable*> items_;
};
