#pragma once

#include <memory>

#include "Source/InGame/Core/ClassIds.h"
#include "Source/Landscape/WorldObjects.h"

class PickUpStatePackage;

// A pickup lying in the world: a rigid object the object manager makes for
// its class id (registered at program start). Its network copies follow the
// host through PickUpStatePackage.
class PickUp : public RigidObject3D {
public:
    PickUp();
    ~PickUp() override;
    bool is_a(std::uint32_t id) const override { return id == ::class_id::PickUp || RigidObject3D::is_a(id); }
    std::uint32_t class_id() const override { return ::class_id::PickUp; }
    // The handler of the host's state package: takes the body's state.
    void apply_state(PickUpStatePackage& package);
};
