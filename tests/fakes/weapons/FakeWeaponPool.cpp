#include <new>
#include <stdexcept>

#include "tests/fakes/weapons/FakeArms.h"
#include "engine/scene/motion_trail.h"

// ---- WeaponPool ----

void* Weapon::operator new(std::size_t size, WeaponPool& pool) { return pool.allocate(size); }
void Weapon::operator delete(void* object, WeaponPool& pool) noexcept { pool.release_storage(object); }

WeaponPool::WeaponPool(GameWorld*) : state_(std::make_unique<State>()) {}
WeaponPool::~WeaponPool() = default;

void* WeaponPool::allocate(std::size_t size)
{
    if (size > kObjectLimit) throw std::runtime_error("sizeof(Weapon class) is larger then the largest defined !!!");
    // new[] of bytes is aligned for every fundamental type, which the weapon classes use.
    state_->storage.push_back(std::make_unique<std::byte[]>(kObjectLimit));
    return state_->storage.back().get();
}

void WeaponPool::release(int) {}
void WeaponPool::release_storage(const void* storage) noexcept { state_->released.push_back(storage); }
void WeaponPool::update() { ++state_->updates; }
void WeaponPool::render(qrn::RenderDevice&) { ++state_->renders; }

qrn::Object3D* WeaponPool::get_model(std::string_view folder, std::string_view name)
{
    const auto found = state_->models.find({std::string(folder), std::string(name)});
    return found == state_->models.end() ? nullptr : found->second;
}

ChockWave* WeaponPool::shock_wave() { return state_->shock_wave; }
std::size_t WeaponPool::slot_count() const { return state_->storage.size(); }

WeaponPool::PooledTrail WeaponPool::take_trail(WeaponPool* pool, float)
{
    if (pool == nullptr) return PooledTrail(new qrn::MotionTrail, TrailReturn{nullptr});
    pool->state_->trails.push_back(std::make_unique<qrn::MotionTrail>());
    return PooledTrail(pool->state_->trails.back().get(), TrailReturn{pool});
}

void WeaponPool::TrailReturn::operator()(qrn::MotionTrail* trail) const noexcept
{
    if (pool != nullptr)
        pool->return_trail(trail);
    else
        delete trail;
}

void WeaponPool::return_trail(qrn::MotionTrail* trail) noexcept { state_->returned_trails.push_back(trail); }
std::size_t WeaponPool::trail_count() const { return state_->trails.size(); }
