#pragma once

#include <cstdint>

#include "Source/InGame/Core/Damageble.h"
#include "Source/InGame/Core/ObjectHandle.h"
#include "engine/math/matrix.h"
#include "engine/math/vector3.h"

class Clan;
class GameWorld;

// Everything in a match that can be hit, damaged and destroyed: drivers, the
// aiming point of the player's car and the fort parts. A target is registered
// under an ObjectHandle in the current map's object manager for its whole
// life, so messages, projectiles and the AI name it by handle and look it up
// at every use.
class Target : public Damageble {
public:
    GameWorld* world;               // the running game; not owned
    qrn::Vector3 vis_offset_local;  // where indicators and effects attach, in the target's frame
    qrn::Vector3 aim_offset_local;  // where guns and the AI aim, in the target's frame

    // Full health (health = maximum = health), zero offsets, and a handle from
    // the object manager of world's play field. Without a world, play field
    // or object manager, or when the handle table cannot grow, the handle is -1.
    Target(float health, GameWorld* world);
    // Releases the handle in the same object manager; afterwards it finds nothing.
    ~Target() override;

    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    // True for Target's and Damageble's ids.
    bool is_a(std::uint32_t id) const override;
    void die() override {}
    // World position.
    virtual const qrn::Vector3* position() const = 0;
    // The stored offsets rotated into world space by the rows of transform()
    // (no translation); written to out and returned. Add position() for a point.
    virtual qrn::Vector3& aim_offset(qrn::Vector3& out) const;
    virtual qrn::Vector3& vis_offset(qrn::Vector3& out) const;
    // World matrix (rows 0 to 2 the axes, row 3 the position).
    virtual const qrn::Matrix* transform() const = 0;
    virtual const qrn::Vector3* velocity() const = 0;
    virtual float speed() const = 0;
    // Bounding radius.
    virtual float radius() const = 0;
    // Its side, or null.
    virtual Clan* clan() const = 0;
    virtual bool is_hostile(Target* other) const = 0;
    // Called on the shooter after its shot damaged victim; nothing here.
    virtual void on_hit_victim(Target* victim) { (void)victim; }

    ObjectHandle handle() const { return handle_; }

private:
    ObjectHandle handle_;
};
