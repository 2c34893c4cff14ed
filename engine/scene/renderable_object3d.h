#pragma once

#include "engine/render/renderable.h"
#include "engine/scene/object3d.h"

namespace qrn {

// A scene node that is drawn: the base of the drawables. It has no record or
// class of its own in files (class_id, load and save are the scene node's);
// scripts see two more members, "set_visibility" and "visibility".
class RenderableObject3D : public Object3D, public Renderable {
public:
    static constexpr std::uint32_t type_id = 0x3A6E0F0D;

    RenderableObject3D() = default;
    // The scene node's copy; the copy is visible.
    RenderableObject3D(const RenderableObject3D& other) : CachedObject(other.cache_flags()), Object3D(other) {}

    bool is_a(std::uint32_t id) const override { return id == type_id || Object3D::is_a(id); }

    void bind(const ScopeHandle& scope, MemberList& members) override;

protected:
    // set_visibility(flag): the truth of the first argument; no argument changes nothing.
    ValueHandle script_set_visibility(ValueList& arguments);
    // visibility(): the shared Boolean of the visible flag.
    ValueHandle script_visibility(ValueList& arguments);
};

}  // namespace qrn
