#include "engine/scene/particle_effectors.h"

#include <algorithm>
#include <cmath>

#include "engine/io/archive_values.h"
#include "platform/win32/crt.h"

namespace qrn {

void evaluate_finite(const Animatable& object, std::size_t k, float& value)
{
    float read = value;
    object.evaluate_float(k, &read);
    if (std::isfinite(read)) value = read;
}

void ParticleEffector::accelerate(const Particle&, Particle&, float) {}

void ParticleEffector::collide(const Particle&, Particle&, float) {}

// ---- Gravity ----------------------------------------------------------------------

void GravityEffector::load(Archive& archive, ReferenceMap& references)
{
    Object3D::load(archive, references);
    strength = read_value<float>(archive);
    decay = read_value<float>(archive);
    mode = read_value<std::uint32_t>(archive);
}

void GravityEffector::save(Archive& archive, ReferenceMap& references) const
{
    Object3D::save(archive, references);
    write_value(archive, strength);
    write_value(archive, decay);
    write_value(archive, mode);
}

void GravityEffector::update_transforms()
{
    Object3D::update_transforms();
    evaluate_finite(*this, 2, strength);
    evaluate_finite(*this, 3, decay);
}

void GravityEffector::accelerate(const Particle& source, Particle& target, float dt)
{
    if (decay < 0) decay = 0;
    float a = dt * strength;
    const Matrix& placement = object_to_world();
    const Vector3 centre = placement.translation();
    Vector3 direction;
    if (mode == 0) {
        direction = normalized_or_zero(placement.row(2));
        if (decay != 0) a *= std::exp(-decay * dot(direction, source.position - centre));
    } else {
        const Vector3 towards = centre - source.position;
        const float d = towards.length();
        if (d != 0) direction = towards * (1.0f / d);
        if (decay != 0) a *= std::exp(-decay * d);
    }
    target.velocity += direction * a;
}

// ---- Deflection -------------------------------------------------------------------

void DeflectEffector::load(Archive& archive, ReferenceMap& references)
{
    Object3D::load(archive, references);
    elasticity = read_value<float>(archive);
    friction = read_value<float>(archive);
    width = read_value<float>(archive);
    height = read_value<float>(archive);
    randomness = read_value<float>(archive);
}

void DeflectEffector::save(Archive& archive, ReferenceMap& references) const
{
    Object3D::save(archive, references);
    write_value(archive, elasticity);
    write_value(archive, friction);
    write_value(archive, width);
    write_value(archive, height);
    write_value(archive, randomness);
}

void DeflectEffector::update_transforms()
{
    Object3D::update_transforms();
    evaluate_finite(*this, 2, elasticity);
    evaluate_finite(*this, 3, friction);
    evaluate_finite(*this, 4, width);
    evaluate_finite(*this, 5, height);
    evaluate_finite(*this, 6, randomness);
    inverse_ = object_to_world();
    inverse_.invert();
    elasticity = std::max(elasticity, 0.0f);
    friction = std::clamp(friction, 0.0f, 1.0f);
    randomness = std::clamp(randomness, 0.0f, 1.0f);
}

void DeflectEffector::collide(const Particle& source, Particle& target, float dt)
{
    const Vector3 p = inverse_.transform_point(source.position);
    const Vector3 u = inverse_.transform_direction(source.velocity);
    const float half_width = width / 2;
    const float half_height = height / 2;
    const float keep = 1 - friction;
    Vector3 local;
    if (std::fabs(p.z) < 0.00001f) {
        // On the plane: inside the rectangle the particle slides.
        if (!(std::fabs(p.x) <= half_width && std::fabs(p.y) <= half_height)) return;
        local = {u.x * keep, u.y * keep, 0};
    } else {
        if (u.z == 0) return;
        const float t = -p.z / u.z;
        if (t < 0 || t > dt) return;
        if (std::fabs(p.x + t * u.x) > half_width || std::fabs(p.y + t * u.y) > half_height) return;
        float bounce = elasticity * u.z;
        if (randomness != 0) bounce *= 1 - static_cast<float>(win32::rand()) * randomness / 32767.0f;
        local = {u.x * keep, u.y * keep, -bounce};
    }
    target.velocity = object_to_world().transform_direction(local);
}

}  // namespace qrn
