#pragma once

#include <string>
#include <vector>

#include "Source/InGame/Interface/OverlayPatcher.h"
#include "engine/io/file_archive_locator.h"
#include "engine/math/matrix.h"
#include "engine/math/vector3.h"
#include "engine/persist/object_database.h"

namespace qrn {
class Model;
class PersistentObject;
class RenderDevice;
}  // namespace qrn
class GameWorld;

// Prepares one object of an overlay scene as it is read: an image reference
// reads its file through locator, a texture gets its device texture at once
// (when there is a device). Other objects are left alone.
void prepare_overlay_object(qrn::PersistentObject& object, qrn::FileArchiveLocator& locator, qrn::RenderDevice* device);

// What the three marker renderers share: a model from the interface data,
// drawn over the 3D view at a fixed size through a HUD matrix, an identity
// projection and a light source of its own. Lives in place (the patchers
// point at its members), so it is neither copied nor moved.
class MarkerRenderer {
public:
    // follow_opacity: the light source answers `opacity` (the world marker);
    // otherwise a fixed 0.5.
    MarkerRenderer(GameWorld* world, bool follow_opacity);
    ~MarkerRenderer();
    MarkerRenderer(const MarkerRenderer&) = delete;
    MarkerRenderer& operator=(const MarkerRenderer&) = delete;

    // Loads "<name>.quorin" from the folder that the data-file index knows for
    // name under "interface" (else the working folder) and makes a patcher per
    // batch. Throws std::runtime_error "<name>.quorin" when the file does not
    // open; the object database's and the image parsers' errors pass through.
    void load(const std::string& name);

    // Model point (x, y, z) -> screen (0.0075 x + tx, 0.01 z + ty), depth -0.01 y + tz.
    void set_hud_matrix(float tx, float ty, float tz) noexcept;
    // Projects a world point through the rendering environment's current
    // camera into the HUD matrix (depth 1); false, and nothing set, when there
    // is no camera or the point lies behind it.
    bool place_at(const qrn::Vector3& point);
    // The world marker's opacity for a point: the 18th power of the cosine
    // between the view direction and the point, faded out from 40000 to 50000
    // units; 0 without a camera.
    static float opacity_for(const qrn::Vector3& point);
    // Hands every patcher's record to the context's render device.
    void draw();

    const std::vector<qrn::Model*>& models() const noexcept { return models_; }
    std::vector<OverlayPatcher>& patchers() noexcept { return patchers_; }
    const qrn::Matrix& hud_matrix() const noexcept { return hud_; }
    const qrn::Matrix& projection() const noexcept { return projection_; }
    MarkerLight& light() noexcept { return light_; }

    float opacity = 0.0f;

private:
    float fixed_opacity_ = 0.5f;
    MarkerLight light_;
    qrn::FileArchiveLocator locator_;
    qrn::ObjectDatabase database_;
    std::vector<qrn::Model*> models_;
    std::vector<OverlayPatcher> patchers_;
    qrn::Matrix hud_;
    qrn::Matrix projection_;
    [[maybe_unused]] GameWorld* world_;  // not owned
};
