#pragma once

#include <algorithm>
#include <cstddef>

#include "Source/InGame/Core/ObjectHandle.h"

class GameWorld;
class WeaponPool;

namespace qrn {
class RenderDevice;
}

// The base of every object that lives for a moment after a shot (bullets,
// rockets, cartridge cases, craters). Such objects live only in a weapon
// pool's slots. A creator constructs one with `new (pool) Class(...)`, calls
// set_shooter, sets world and calls init; from then on the pool owns it and
// destroys it in the update pass after which alive is false.
class Weapon {
public:
    Weapon() = default;
    // Destroyed by the pool; the memory stays with the pool's slot.
    virtual ~Weapon() = default;
    Weapon(const Weapon&) = delete;
    Weapon& operator=(const Weapon&) = delete;

    // The object's start work, called once by its creator; empty here.
    virtual void init() {}
    // Once per frame from the pool; empty here.
    virtual void update() {}
    // Once per frame from the pool's render; empty here.
    virtual void render(qrn::RenderDevice&) {}

    void set_shooter(ObjectHandle handle) { shooter = handle; }

    // Storage from the pool's slots (throws as WeaponPool::allocate).
    static void* operator new(std::size_t size, WeaponPool& pool);
    // Frees the slot again when the constructor throws.
    static void operator delete(void* object, WeaponPool& pool) noexcept;
    // The deleting form gives no memory back: it belongs to a pool slot.
    static void operator delete(void*) noexcept {}

    // Cleared by the object when it is finished.
    bool alive = true;
    // Set by the creator before init: the game time, the managers and the pool.
    GameWorld* world = nullptr;
    // Whoever fired the object; -1 for nobody.
    ObjectHandle shooter = -1;
};

// The size and alignment of a slot's object room: the largest of the weapon
// classes listed. Every class living in the pool is listed here and checked
// with a static_assert beside its declaration.
template <class... Classes>
struct WeaponClassList {
    static constexpr std::size_t size = std::max({sizeof(Classes)...});
    static constexpr std::size_t alignment = std::max({alignof(Classes)...});
};

// Until the pool's weapon classes join the list, a slot keeps the 168 bytes of
// object room the weapon classes were laid out for.
struct WeaponRoomReserve {
    alignas(alignof(void*)) unsigned char bytes[168];
};

using PoolWeaponClasses = WeaponClassList<Weapon, WeaponRoomReserve>;

// The object room of a pool slot, a multiple of its alignment.
inline constexpr std::size_t weapon_slot_alignment = PoolWeaponClasses::alignment;
inline constexpr std::size_t weapon_slot_size =
    (PoolWeaponClasses::size + weapon_slot_alignment - 1) / weapon_slot_alignment * weapon_slot_alignment;

// True when objects of Class fit a pool slot.
template <class Class>
inline constexpr bool fits_weapon_slot = sizeof(Class) <= weapon_slot_size && alignof(Class) <= weapon_slot_alignment;
