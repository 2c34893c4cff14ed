#pragma once

namespace qrn {

class RenderDevice;

// Anything the scene or the game asks to draw. Visible when constructed.
class Renderable {
public:
    virtual ~Renderable() = default;

    virtual void set_visible(bool visible) { visible_ = visible; }
    virtual bool is_visible() const { return visible_; }
    // Draws the object through device (immediately or into its render list).
    virtual void render(RenderDevice& device) = 0;

private:
    bool visible_ = true;
};

}  // namespace qrn
