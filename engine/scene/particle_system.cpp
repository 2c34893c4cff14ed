#include "engine/scene/particle_system.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/io/archive.h"
#include "engine/io/archive_values.h"
#include "engine/persist/reference_map.h"
#include "engine/scene/application_clock.h"
#include "engine/scene/noise_tables.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "platform/win32/crt.h"

namespace qrn {

namespace {

// A colour channel 0..1 as a byte: times 255, rounded to the nearest (ties to
// even), low 8 bits; values no integer holds give 0.
std::uint32_t rounded_channel_byte(float value)
{
    return static_cast<std::uint32_t>(win32::truncate_to_int32(std::nearbyint(value * 255.0f))) & 0xFF;
}

// A fresh generator value as a fraction 0..1.
float unit_random() { return static_cast<float>(win32::rand()) / 32767.0f; }

// A fresh generator value spread over -1..1.
float signed_random() { return 2.0f * static_cast<float>(win32::rand()) / 32767.0f - 1.0f; }

// The generator's seed for a step at `now`: the frame time scrambled through
// the noise permutation, so that systems stepping in the same frame draw the
// same sequence.
std::uint32_t frame_seed(float now)
{
    const auto s = static_cast<std::uint32_t>(
        win32::truncate_to_int32(std::nearbyint(std::fmod(now * 4800.0f, 2147483647.0f))));
    return static_cast<std::uint32_t>(noise_permutation(s & 255)) << 24 |
           static_cast<std::uint32_t>(noise_permutation((s >> 8) & 255)) << 16 |
           static_cast<std::uint32_t>(noise_permutation((s >> 16) & 255)) << 8 |
           static_cast<std::uint32_t>(noise_permutation((s >> 24) & 15));
}

}  // namespace

// ---- Vertex animation -------------------------------------------------------------

void VertexAnimationData::load(Archive& archive, ReferenceMap&)
{
    const auto count = read_value<std::uint32_t>(archive);
    if (std::uint64_t{count} * sizeof(Key) >= archive.size()) {
        throw std::range_error("Archive::read(std::vector<T>*) Invalid vector size");
    }
    keys.resize(count);
    read_values(archive, keys.data(), count);
}

void VertexAnimationData::save(Archive& archive, ReferenceMap&) const
{
    write_value(archive, static_cast<std::uint32_t>(keys.size()));
    for (const Key& key : keys) write_value(archive, key);
}

// ---- Particle system --------------------------------------------------------------

void ParticleSystem::load(Archive& archive, ReferenceMap& references)
{
    BillboardGroup::load(archive, references);
    const auto count = read_value<std::uint32_t>(archive);
    if (std::uint64_t{count} * 4 > bytes_left(archive)) {
        throw std::runtime_error("ParticleSystem::load() the effector count of '" + name() +
                                 "' exceeds the record in '" + archive.name() + "'");
    }
    effectors.assign(count, nullptr);
    for (ParticleEffector*& effector : effectors) references.add_reference(read_value<std::uint32_t>(archive), effector);
}

void ParticleSystem::save(Archive& archive, ReferenceMap& references) const
{
    BillboardGroup::save(archive, references);
    write_value(archive, static_cast<std::uint32_t>(effectors.size()));
    for (const ParticleEffector* effector : effectors) write_value(archive, references.reference_id(effector));
}

// ---- Snow -------------------------------------------------------------------------

SnowParticleSystem::SnowParticleSystem(const SnowParticleSystem& other)
    : CachedObject(other.cache_flags()),
      ParticleSystem(other),
      lifetime(other.lifetime),
      birth_rate(other.birth_rate),
      size_scale(other.size_scale),
      width(other.width),
      depth(other.depth),
      spread(other.spread),
      speed(other.speed),
      spin_rate(other.spin_rate),
      positive_spin_probability(other.positive_spin_probability),
      vertex_animation(other.vertex_animation),
      pool_(other.pool_),
      live_(other.live_),
      live_count_(other.live_count_),
      free_head_(other.free_head_),
      last_update_(other.last_update_),
      previous_position_(other.previous_position_)
{
}

void SnowParticleSystem::load(Archive& archive, ReferenceMap& references)
{
    ParticleSystem::load(archive, references);
    const auto size = read_value<std::uint32_t>(archive);
    if (size > kMaxPool) {
        throw std::runtime_error("SnowParticleSystem::load() the pool of '" + name() + "' exceeds " +
                                 std::to_string(kMaxPool) + " particles in '" + archive.name() + "'");
    }
    for (float* value : {&lifetime, &birth_rate, &size_scale, &width, &depth, &spread, &speed, &spin_rate,
                         &positive_spin_probability}) {
        *value = read_value<float>(archive);
    }
    if (!std::isfinite(lifetime) || !std::isfinite(birth_rate)) {
        throw std::runtime_error("SnowParticleSystem::load() '" + name() +
                                 "' has a lifetime or birth rate that is no number in '" + archive.name() + "'");
    }
    references.add_reference(read_value<std::uint32_t>(archive), vertex_animation);
    set_pool_size(size);
}

void SnowParticleSystem::save(Archive& archive, ReferenceMap& references) const
{
    ParticleSystem::save(archive, references);
    write_value(archive, pool_size());
    for (const float value : {lifetime, birth_rate, size_scale, width, depth, spread, speed, spin_rate,
                              positive_spin_probability}) {
        write_value(archive, value);
    }
    write_value(archive, references.reference_id(vertex_animation));
}

void SnowParticleSystem::set_pool_size(std::uint32_t size)
{
    pool_.assign(size, Particle{});
    live_.assign(size, 0);
    kill_all();
}

void SnowParticleSystem::kill_all() noexcept
{
    for (std::size_t i = 0; i < pool_.size(); ++i) pool_[i].next = static_cast<std::uint32_t>(i + 1);
    live_count_ = 0;
    free_head_ = 0;
}

void SnowParticleSystem::update_transforms()
{
    ParticleSystem::update_transforms();
    evaluate_finite(*this, 2, birth_rate);
    evaluate_finite(*this, 3, speed);
    evaluate_finite(*this, 5, spread);
    evaluate_finite(*this, 4, size_scale);
    evaluate_finite(*this, 6, width);
    evaluate_finite(*this, 7, depth);
    evaluate_finite(*this, 8, spin_rate);
    evaluate_finite(*this, 9, positive_spin_probability);
    for (float* value : {&birth_rate, &spread, &size_scale, &width, &depth, &spin_rate}) {
        *value = std::max(*value, 0.0f);
    }
    positive_spin_probability = std::clamp(positive_spin_probability, 0.0f, 1.0f);
    step();
}

void SnowParticleSystem::step()
{
    const float now = ApplicationClock::reading().seconds;
    const Vector3 position = object_to_world().translation();
    if (now == last_update_) {
        previous_position_ = position;
        return;
    }
    if (now < last_update_) {
        // The clock was reset.
        kill_all();
        last_update_ = now;
        previous_position_ = position;
        return;
    }
    const float dt = now - last_update_;
    const Vector3 emitter_velocity = (position - previous_position_) * (1.0f / dt);

    std::uint32_t survivors = 0;
    for (std::uint32_t i = 0; i < live_count_; ++i) {
        const std::uint32_t index = live_[i];
        Particle& p = pool_[index];
        if (p.death_time <= now) {
            p.next = free_head_;
            free_head_ = index;
            continue;
        }
        for (ParticleEffector* effector : effectors) {
            if (effector) effector->accelerate(p, p, dt);
        }
        for (ParticleEffector* effector : effectors) {
            if (effector) effector->collide(p, p, dt);
        }
        p.angle += dt * p.spin;
        p.position += p.velocity * dt;
        live_[survivors++] = index;
    }

    std::uint32_t emitted = 0;
    if (birth_rate != 0) {
        const float interval = 1.0f / birth_rate;
        float phase = last_update_ - std::fmod(last_update_, interval);
        if (now - phase > lifetime) phase = now - lifetime;
        const float count = std::nearbyint((now - phase) * birth_rate - 0.5f);
        const std::uint32_t free = pool_size() - survivors;
        // Not-a-number and negative counts emit nothing.
        if (count > 0) emitted = count < static_cast<float>(free) ? static_cast<std::uint32_t>(count) : free;
        if (emitted > 0) {
            win32::srand(frame_seed(now));
            for (std::uint32_t i = 0; i < emitted; ++i) {
                emit(survivors + i, now, now - (phase + static_cast<float>(i + 1) * interval), emitter_velocity);
            }
        }
    }
    live_count_ = survivors + emitted;
    last_update_ = now;
    previous_position_ = position;
}

void SnowParticleSystem::emit(std::uint32_t slot, float now, float age, const Vector3& emitter_velocity)
{
    const std::uint32_t k = free_head_;
    Particle& p = pool_[k];
    free_head_ = p.next;
    live_[slot] = k;

    p.death_time = now + lifetime - age;
    Vector3 velocity;
    velocity.x = signed_random() * spread;
    velocity.y = signed_random() * spread;
    velocity.z = speed + signed_random() * spread;
    p.angle = 0;
    if (spin_rate != 0) {
        const auto r = static_cast<std::uint32_t>(win32::rand());
        p.angle = static_cast<float>(2u * r * k / 32767u);
    }
    const auto r = static_cast<float>(win32::rand());
    p.spin = r < positive_spin_probability * 32767.0f ? spin_rate : -spin_rate;
    Vector3 local;
    local.x = (unit_random() - 0.5f) * width;
    local.y = (unit_random() - 0.5f) * depth;

    const Matrix& placement = object_to_world();
    p.position = placement.transform_point(local);
    p.velocity = placement.transform_direction(velocity);
    p.position += (p.velocity - emitter_velocity) * age;
}

void SnowParticleSystem::render(RenderDevice& device)
{
    if (!is_visible()) return;
    const float now = ApplicationClock::reading().seconds;
    // Room for the whole pool at once, so the list never grows again.
    if (billboards.capacity() < pool_.size()) billboards.reserve(pool_.size());
    billboards.resize(live_count_);
    const std::size_t key_count = vertex_animation ? vertex_animation->keys.size() : 0;
    for (std::uint32_t i = 0; i < live_count_; ++i) {
        const Particle& p = pool_[live_[i]];
        Billboard& b = billboards[i];
        b.x = p.position.x;
        b.y = p.position.y;
        b.z = p.position.z;
        b.angle = p.angle;
        if (key_count == 0) {
            b.u0 = 0;
            b.v0 = 0;
            b.u1 = 1;
            b.v1 = 1;
            b.size = size_scale;
            b.colour = 0xFFFFFFFF;
            continue;
        }
        const float t = (lifetime - (p.death_time - now)) / lifetime;
        // Kept on the keys whatever the clock and the lifetime say.
        const float last = static_cast<float>(key_count - 1);
        float f = last * t;
        if (!(f >= 0)) f = 0;
        if (f > last) f = last;
        const auto k0 = static_cast<std::size_t>(f);
        const std::size_t k1 = k0 + 1 < key_count ? k0 + 1 : k0;
        const float a = f - static_cast<float>(k0);
        const VertexAnimationData::Key& from = vertex_animation->keys[k0];
        const VertexAnimationData::Key& to = vertex_animation->keys[k1];
        const auto blend = [a](float x, float y) { return x + (y - x) * a; };
        b.u0 = from.u;
        b.v0 = from.v;
        b.u1 = from.u + from.width;
        b.v1 = from.v + from.height;
        b.size = blend(from.size, to.size) * size_scale;
        b.colour = rounded_channel_byte(blend(from.alpha, to.alpha)) << 24 |
                   rounded_channel_byte(blend(from.red, to.red)) << 16 |
                   rounded_channel_byte(blend(from.green, to.green)) << 8 |
                   rounded_channel_byte(blend(from.blue, to.blue));
    }
    BillboardGroup::render(device);
}

void SnowParticleSystem::bind(const ScopeHandle& scope, MemberList& members)
{
    ParticleSystem::bind(scope, members);
    members.property("birth_rate", this, &SnowParticleSystem::birth_rate_property);
}

ValueHandle SnowParticleSystem::birth_rate_property(const ValueHandle& value, const ValueHandle&, bool set)
{
    if (!set) return Float::create(birth_rate);
    if (value->is_a(NumberValue::type_id)) birth_rate = static_cast<const NumberValue&>(*value).float_value();
    return Void::instance();
}

}  // namespace qrn
