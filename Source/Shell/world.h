#pragma once

#include <cstdint>

#include "engine/core/rtti.h"

// Base of the program's worlds (the menu and the running game). The main loop
// owns the current world: it calls enter once after construction, frame once
// per pass and leave when the program ends; a world switch only deletes the
// old world, so a world's destructor calls its own leave.
class World : public qrn::RTTI {
public:
    static constexpr std::uint32_t kTypeId = 0x0F667C8A;

    ~World() override = default;
    // True only for World's own id; derived worlds add theirs.
    bool is_a(std::uint32_t id) const override { return id == kTypeId; }
    // The id under which the application's registry files this world.
    virtual std::uint32_t type_id() const { return kTypeId; }
    virtual void enter() {}
    virtual void frame() {}
    virtual void leave() {}
};
