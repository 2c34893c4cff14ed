#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/persist/persistent_object.h"
#include "engine/scene/billboard_group.h"
#include "engine/scene/particle_effectors.h"

namespace qrn {

// Colour, size and texture rectangle of particles over their life: keys
// spaced evenly from birth (the first) to death (the last). Record: u32 key
// count, then the keys as stored (no name).
class VertexAnimationData final : public PersistentObject {
public:
    static constexpr std::uint32_t type_id = 0x29F20029;

    // 40 bytes: a spare number, red, green, blue, alpha (0..1), size, and the
    // texture rectangle from (u, v) to (u + width, v + height).
    struct Key {
        float spare = 0;
        float red = 1, green = 1, blue = 1, alpha = 1;
        float size = 1;
        float u = 0, v = 0, width = 1, height = 1;
    };
    static_assert(sizeof(Key) == 40);

    bool is_a(std::uint32_t id) const override { return id == type_id || PersistentObject::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    // Throws std::range_error "Archive::read(std::vector<T>*) Invalid vector
    // size" when the keys would not fit in the record.
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

    std::vector<Key> keys;
};

// A billboard group refilled every frame from simulated particles, moved by
// the effectors it lists (not owned, applied in order). Not registered: its
// record (the group's, then u32 effector count and ids) serves derived systems.
class ParticleSystem : public BillboardGroup {
public:
    static constexpr std::uint32_t type_id = 0x4866443B;

    bool is_a(std::uint32_t id) const override { return id == type_id || BillboardGroup::is_a(id); }
    // Throws std::runtime_error when the effector count exceeds the record.
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

    std::vector<ParticleEffector*> effectors;
};

// Snow: particles emitted from a width x depth rectangle of the node's local
// x-y plane along its z axis at the birth rate, living lifetime seconds of
// the application clock, optionally coloured, sized and textured over their
// life by vertex animation data. Channels animate birth rate (2), speed (3),
// size scale (4), spread (5), width (6), depth (7), spin rate (8) and the
// positive-spin probability (9). Scripts see the property "birth_rate".
//
// Record (after the particle-system part): u32 pool size, nine floats
// (lifetime, birth rate, size scale, width, depth, spread, speed, spin rate,
// positive-spin probability), u32 vertex-animation id.
class SnowParticleSystem final : public ParticleSystem {
public:
    static constexpr std::uint32_t type_id = 0x72DF7C64;
    // The largest pool a record may ask for.
    static constexpr std::uint32_t kMaxPool = 65536;

    SnowParticleSystem() = default;
    // Copies the group, the effectors (shared), the parameters, the particles and the clock state.
    SnowParticleSystem(const SnowParticleSystem& other);
    SnowParticleSystem& operator=(const SnowParticleSystem&) = delete;

    bool is_a(std::uint32_t id) const override { return id == type_id || ParticleSystem::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    // Throws std::runtime_error for a pool above kMaxPool or a lifetime or
    // birth rate that is no finite number; every particle starts free.
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;
    // The node's update, the animated parameters with their clamps, then step.
    void update_transforms() override;
    // Refills the billboards from the live particles and draws them; an
    // invisible system does neither. Allocates only at the first draw after
    // the pool was made (the list takes room for the whole pool).
    void render(RenderDevice& device) override;
    void bind(const ScopeHandle& scope, MemberList& members) override;

    // One simulation step at the application clock's current seconds: ages,
    // moves and kills particles and emits new ones. Reseeds win32::srand.
    void step();

    // Frees every particle (the pool keeps its size).
    void kill_all() noexcept;
    // Resizes the pool to size free particles.
    void set_pool_size(std::uint32_t size);

    std::uint32_t live_count() const noexcept { return live_count_; }
    std::uint32_t pool_size() const noexcept { return static_cast<std::uint32_t>(pool_.size()); }
    // Live particle i (i below live_count).
    const Particle& live_particle(std::uint32_t i) const { return pool_[live_[i]]; }
    Particle& live_particle(std::uint32_t i) { return pool_[live_[i]]; }
    float last_update_time() const noexcept { return last_update_; }

    float lifetime = 1;
    float birth_rate = 1;
    float size_scale = 1;
    float width = 1;
    float depth = 1;
    float spread = 0;
    float speed = 1;
    float spin_rate = 0;
    float positive_spin_probability = 0.5f;
    // Not owned; may be null.
    VertexAnimationData* vertex_animation = nullptr;

protected:
    // "birth_rate": the rate as a float; assigning a number sets it, anything else is ignored.
    ValueHandle birth_rate_property(const ValueHandle& value, const ValueHandle& self, bool set);

private:
    void emit(std::uint32_t slot, float now, float age, const Vector3& emitter_velocity);

    std::vector<Particle> pool_;
    std::vector<std::uint32_t> live_;
    std::uint32_t live_count_ = 0;
    std::uint32_t free_head_ = 0;
    float last_update_ = 0;
    Vector3 previous_position_;
};

}  // namespace qrn
