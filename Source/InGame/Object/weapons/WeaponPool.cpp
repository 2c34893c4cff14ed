#include "Source/InGame/Object/weapons/WeaponPool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Object/effects/ChockWave.h"
#include "Source/Landscape/ObjectManager.h"
#include "engine/scene/motion_trail.h"

namespace {

// What precedes the object in a slot: the used flag and, for a free slot, the
// index of the next free one (the slot count ends the list).
struct SlotHeader {
    bool used = false;
    std::int32_t next_free = 0;
};

constexpr std::size_t kHeaderSize =
    (sizeof(SlotHeader) + weapon_slot_alignment - 1) / weapon_slot_alignment * weapon_slot_alignment;
constexpr std::size_t kSlotSize = kHeaderSize + weapon_slot_size;
// Slot blocks are cut from chunks of the ordinary heap, whose blocks suit every
// weapon class; every slot size keeps the next slot aligned.
static_assert(weapon_slot_alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ &&
              alignof(SlotHeader) <= weapon_slot_alignment && kSlotSize % weapon_slot_alignment == 0);

SlotHeader& header_of(std::byte* slot) { return *std::launder(reinterpret_cast<SlotHeader*>(slot)); }
void* storage_of(std::byte* slot) { return slot + kHeaderSize; }
Weapon* object_of(std::byte* slot) { return std::launder(static_cast<Weapon*>(storage_of(slot))); }

struct CachedModel {
    std::string folder;
    std::string name;
    qrn::Object3D* model;  // owned by the object manager
};

}  // namespace

// Slots are cut from chunks, each (after the first, made with the pool) as
// large as all slots before it, so a pool grown to n slots has allocated
// about log2(n) times.
constexpr std::size_t kFirstChunkSlots = 64;

struct WeaponPool::State {
    std::int32_t free_head = 0;
    std::vector<std::byte*> slots;  // blocks of kSlotSize bytes, in index order
    std::vector<std::unique_ptr<std::byte[]>> chunks;
    std::byte* chunk_next = nullptr;  // the newest chunk's first slot not yet in slots
    std::size_t chunk_left = 0;       // and how many follow it

    void add_chunk(std::size_t count)
    {
        chunks.push_back(std::make_unique_for_overwrite<std::byte[]>(count * kSlotSize));
        chunk_next = chunks.back().get();
        chunk_left = count;
    }
    GameWorld* world = nullptr;
    std::vector<CachedModel> models;
    std::unique_ptr<ChockWave> rings;
    std::vector<std::unique_ptr<qrn::MotionTrail>> trails;  // every trail made, lent or spare
    std::vector<qrn::MotionTrail*> spare_trails;
    std::size_t trail_room = 0;  // points every lent trail has room for

    ObjectManager* object_manager() const { return world ? world->playfield().object_manager() : nullptr; }
};

void* Weapon::operator new(std::size_t size, WeaponPool& pool) { return pool.allocate(size); }

void Weapon::operator delete(void* object, WeaponPool& pool) noexcept { pool.release_storage(object); }

WeaponPool::WeaponPool(GameWorld* world) : state_(std::make_unique<State>())
{
    state_->world = world;
    state_->rings = std::make_unique<ChockWave>(world);
    // Room for the first fire fight, so that it allocates nothing.
    state_->chunks.reserve(32);
    state_->slots.reserve(kFirstChunkSlots);
    state_->add_chunk(kFirstChunkSlots);
}

WeaponPool::~WeaponPool()
{
    // Every object still in a slot, also one whose init ended it before its
    // first update, is destroyed.
    for (std::size_t i = 0; i < state_->slots.size(); ++i) {
        std::byte* slot = state_->slots[i];
        if (!header_of(slot).used) continue;
        object_of(slot)->~Weapon();
        release(static_cast<int>(i));
    }
    state_->slots.clear();
    state_->chunks.clear();
    ObjectManager* objects = state_->object_manager();
    if (objects != nullptr)
        for (const CachedModel& cached : state_->models) objects->unregister_object(cached.model);
    state_->models.clear();
    state_->rings.reset();
}

void* WeaponPool::allocate(std::size_t size)
{
    if (size > kObjectLimit) throw std::runtime_error("sizeof(Weapon class) is larger then the largest defined !!!");
    auto& slots = state_->slots;
    if (static_cast<std::size_t>(state_->free_head) < slots.size()) {
        std::byte* slot = slots[static_cast<std::size_t>(state_->free_head)];
        SlotHeader& header = header_of(slot);
        header.used = true;
        state_->free_head = header.next_free;
        return storage_of(slot);
    }
    State& s = *state_;
    if (slots.size() == slots.capacity()) slots.reserve(std::max(2 * slots.size(), kFirstChunkSlots));
    if (s.chunk_left == 0) s.add_chunk(std::max(slots.size(), kFirstChunkSlots));
    std::byte* slot = s.chunk_next;
    s.chunk_next += kSlotSize;
    --s.chunk_left;
    SlotHeader* header = new (slot) SlotHeader;
    slots.push_back(slot);
    header->next_free = static_cast<std::int32_t>(slots.size());
    header->used = true;
    state_->free_head = header->next_free;
    return storage_of(slot);
}

void WeaponPool::release(int slot)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= state_->slots.size()) return;
    SlotHeader& header = header_of(state_->slots[static_cast<std::size_t>(slot)]);
    if (!header.used) return;
    header.used = false;
    header.next_free = state_->free_head;
    state_->free_head = slot;
}

void WeaponPool::release_storage(const void* storage) noexcept
{
    for (std::size_t i = 0; i < state_->slots.size(); ++i)
        if (storage_of(state_->slots[i]) == storage) release(static_cast<int>(i));
}

void WeaponPool::update()
{
    // By index: objects made during the pass may append slots (not visited
    // until the next pass) or take freed slots below the one being visited.
    for (std::size_t i = state_->slots.size(); i-- > 0;) {
        std::byte* slot = state_->slots[i];
        if (!header_of(slot).used) continue;
        Weapon* object = object_of(slot);
        object->update();
        if (object->alive) continue;
        object->~Weapon();
        release(static_cast<int>(i));
    }
}

void WeaponPool::render(qrn::RenderDevice& device)
{
    for (std::size_t i = state_->slots.size(); i-- > 0;) {
        std::byte* slot = state_->slots[i];
        if (header_of(slot).used) object_of(slot)->render(device);
    }
    state_->rings->expire_waves();
    state_->rings->render(device);
}

// Views, so that a cached model is found without building strings per object.
qrn::Object3D* WeaponPool::get_model(std::string_view folder, std::string_view name)
{
    for (const CachedModel& cached : state_->models)
        if (cached.name == name && cached.folder == folder) return cached.model;
    ObjectManager* objects = state_->object_manager();
    if (objects == nullptr) return nullptr;
    std::string folder_text(folder);
    std::string name_text(name);
    qrn::Object3D* model = objects->create_object(folder_text, name_text, class_id::LODObject3D, true, true);
    if (model == nullptr) return nullptr;
    state_->models.push_back({std::move(folder_text), std::move(name_text), model});
    return model;
}

ChockWave* WeaponPool::shock_wave() { return state_->rings.get(); }

namespace {

// Points drawn in seconds at one a frame, the newest not yet expired by the
// draw, and one for rounding.
std::size_t trail_points_for(float seconds)
{
    if (!(seconds > 0.0f)) return 0;
    return static_cast<std::size_t>(std::ceil(seconds * WeaponPool::kTrailFramesPerSecond)) + 2;
}

}  // namespace

WeaponPool::PooledTrail WeaponPool::take_trail(WeaponPool* pool, float seconds)
{
    PooledTrail trail = lend_trail(pool);
    if (pool == nullptr) {
        trail->reserve(trail_points_for(seconds));
    } else {
        // Spare trails go to whichever holder comes next, short-lived or not.
        std::size_t& room = pool->state_->trail_room;
        room = std::max(room, trail_points_for(seconds));
        trail->reserve(room);
    }
    return trail;
}

WeaponPool::PooledTrail WeaponPool::lend_trail(WeaponPool* pool)
{
    if (pool == nullptr) return PooledTrail(new qrn::MotionTrail, TrailReturn{nullptr});
    State& s = *pool->state_;
    if (s.spare_trails.empty()) {
        // Grown here so that giving the trail back never allocates.
        s.spare_trails.reserve(s.trails.size() + 1);
        s.trails.push_back(std::make_unique<qrn::MotionTrail>());
        return PooledTrail(s.trails.back().get(), TrailReturn{pool});
    }
    qrn::MotionTrail* trail = s.spare_trails.back();
    s.spare_trails.pop_back();
    trail->reset();
    return PooledTrail(trail, TrailReturn{pool});
}

void WeaponPool::TrailReturn::operator()(qrn::MotionTrail* trail) const noexcept
{
    if (pool != nullptr)
        pool->return_trail(trail);
    else
        delete trail;
}

void WeaponPool::return_trail(qrn::MotionTrail* trail) noexcept
{
    if (trail != nullptr) state_->spare_trails.push_back(trail);
}

std::size_t WeaponPool::trail_count() const { return state_->trails.size(); }

std::size_t WeaponPool::slot_count() const { return state_->slots.size(); }
