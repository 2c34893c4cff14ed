#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "Source/InGame/Object/weapons/Weapon.h"
#include "engine/render/renderable.h"

class ChockWave;
class GameWorld;

namespace qrn {
class MotionTrail;
class Object3D;
}

// The live weapon objects of a map (bullets, rockets, cartridge cases,
// craters) in fixed-size slots, the models they share, and the shock-wave
// rings. Slots are reused last-freed first and never given back before the
// pool goes, so after the first fire fight the pool allocates nothing more.
// One per map, owned by the play field; main thread only.
class WeaponPool : public qrn::Renderable {
public:
    // The storage of one object: the room behind a slot's header.
    static constexpr std::size_t kObjectLimit = weapon_slot_size;

    // world (not owned) outlives the pool; builds the shock-wave rings.
    explicit WeaponPool(GameWorld* world);
    // Destroys the objects still alive, frees the slots, unregisters the
    // cached models from the object manager and destroys the rings.
    ~WeaponPool() override;
    WeaponPool(const WeaponPool&) = delete;
    WeaponPool& operator=(const WeaponPool&) = delete;

    // Storage for an object of size bytes, aligned for every weapon class;
    // throws std::runtime_error "sizeof(Weapon class) is larger then the
    // largest defined !!!" (allocating nothing) when size exceeds kObjectLimit.
    // Called by the allocation operator of Weapon.
    void* allocate(std::size_t size);
    // Frees the slot of index (its object is already destroyed).
    void release(int slot);

    // Once per frame: every used slot from the last to the first gets its
    // object's update; an object no longer alive after it is destroyed and
    // its slot freed at once.
    void update();
    // Once per frame: every object's render (last slot first), then the
    // rings drop their finished waves and draw.
    void render(qrn::RenderDevice& device) override;

    // The shared model of folder\name, made through the object manager on
    // first use (null when it cannot be made; then nothing is cached).
    qrn::Object3D* get_model(std::string_view folder, std::string_view name);
    // The shock-wave rings (owned).
    ChockWave* shock_wave();
    // How many slots the pool holds, used or free.
    std::size_t slot_count() const;

    // Gives a lent trail back to its pool, or deletes one made without a pool.
    struct TrailReturn {
        WeaponPool* pool = nullptr;
        void operator()(qrn::MotionTrail* trail) const noexcept;
    };
    using PooledTrail = std::unique_ptr<qrn::MotionTrail, TrailReturn>;
    // A trail with the look of a new one and no points, lent until the holder
    // lets it go: a spare one when the pool has one, else a new one that the
    // pool keeps until it goes, so shots stop allocating trails once the pool
    // holds as many as fly at once. With a null pool, a trail of the holder's own.
    // It has room for the points of `seconds` of frames drawn at
    // kTrailFramesPerSecond (one point a frame), so a trail that keeps its
    // points no longer than that does not grow while it is drawn; a pool's
    // trails have room for the longest time asked of it so far, as a spare
    // trail may go to a longer-lived holder next.
    static PooledTrail take_trail(WeaponPool* pool, float seconds);
    static constexpr float kTrailFramesPerSecond = 64.0f;
    // How many trails the pool has made, lent or spare.
    std::size_t trail_count() const;

    struct State;

private:
    friend class Weapon;
    friend struct TestAccess;
    // Frees the slot whose object room is storage; other addresses are ignored.
    void release_storage(const void* storage) noexcept;
    void return_trail(qrn::MotionTrail* trail) noexcept;
    // take_trail without the room.
    static PooledTrail lend_trail(WeaponPool* pool);

    std::unique_ptr<State> state_;
};
