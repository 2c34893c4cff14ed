#pragma once

#include "engine/math/matrix.h"

namespace qrn {

// A scene camera as drawables read it: its view matrix (world to camera) and
// its projection matrix (camera to clip space), both for row vectors. The
// matrices stay valid while a frame is drawn.
class Camera {
public:
    virtual ~Camera() = default;

    const Matrix& view_matrix() const { return view_; }
    const Matrix& projection_matrix() const { return projection_; }

protected:
    // Written by the camera's own updates.
    Matrix projection_;
    Matrix view_;
};

}  // namespace qrn
