#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/gquat.h"
#include "engine/math/matrix.h"
#include "engine/math/vector3.h"
#include "engine/persist/persistent_object.h"
#include "engine/scene/time_ramp.h"

namespace qrn {

class Object3D;

// The base of every key-frame controller: an animation track evaluated at the
// time of a time ramp. Owned by the object database that loaded it (or by the
// code that made it); channels only point to it.
class Controller : public PersistentObject {
public:
    static constexpr std::uint32_t type_id = 0x7A136AF5;

    bool is_a(std::uint32_t id) const override { return id == type_id || PersistentObject::is_a(id); }

    // The animation range of the track.
    virtual float start_time() const { return 0.0f; }
    virtual float end_time() const { return 0.0f; }
    // Appends the scene nodes that must be updated before this track is evaluated.
    virtual void collect_dependencies(std::vector<Object3D*>&) const {}
};

// A controller of one value type, with the class id of that value-type base.
template <class T, std::uint32_t Id>
class TController : public Controller {
public:
    static constexpr std::uint32_t type_id = Id;

    bool is_a(std::uint32_t id) const override { return id == type_id || Controller::is_a(id); }

    // Writes the value at the ramp's current time into out.
    virtual void value_at(const TimeRamp* ramp, T* out) const = 0;
};

using FloatController = TController<float, 0x71015166>;
using Vector3Controller = TController<Vector3, 0x1F014604>;

class RotationController : public TController<GQuat, 0x564E7A11> {
public:
    // The rotation at the ramp's current time as a 4x4 matrix.
    virtual void matrix_at(const TimeRamp* ramp, Matrix* out) const = 0;

protected:
    // For tracks that compute a matrix: the quaternion of matrix_at over the identity.
    void quaternion_from_matrix(const TimeRamp* ramp, GQuat* out) const
    {
        Matrix rotation;
        matrix_at(ramp, &rotation);
        out->from_matrix(rotation);
    }
};

}  // namespace qrn
