#include "Source/Physics/Collision/collision_object.h"

#include <array>
#include <bit>
#include <cmath>

#include "Source/Physics/Collision/collision_box.h"
#include "Source/Physics/Collision/collision_cylinder.h"

namespace {

bool write_word(std::FILE* stream, std::uint32_t word)
{
    const std::array<unsigned char, 4> bytes{static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                                             static_cast<unsigned char>(word >> 16),
                                             static_cast<unsigned char>(word >> 24)};
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

bool read_word(std::FILE* stream, std::uint32_t& word)
{
    std::array<unsigned char, 4> bytes{};
    if (std::fread(bytes.data(), 1, bytes.size(), stream) != bytes.size()) return false;
    word = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return true;
}

}  // namespace

CollisionObject::CollisionObject(ShapeKind kind, float friction)
    : kind_(kind), transform_changed_(true), friction_(friction)
{
}

void CollisionObject::set_transform(const qrn::Matrix& matrix)
{
    transform_changed_ = true;
    movement_ = matrix.translation() - transform_.translation();
    transform_ = matrix;
}

bool CollisionObject::write(std::FILE* stream) const
{
    const float friction = friction_;
    return write_word(stream, static_cast<std::uint32_t>(kind_)) && write_floats(stream, {&friction, 1});
}

bool CollisionObject::read_header(std::FILE* stream, float& friction) const
{
    std::uint32_t kind = 0;
    if (!read_word(stream, kind) || kind != static_cast<std::uint32_t>(kind_)) return false;
    return read_floats(stream, {&friction, 1});
}

bool CollisionObject::write_floats(std::FILE* stream, std::span<const float> values)
{
    for (const float value : values) {
        if (!write_word(stream, std::bit_cast<std::uint32_t>(value))) return false;
    }
    return true;
}

bool CollisionObject::read_floats(std::FILE* stream, std::span<float> values)
{
    for (float& value : values) {
        std::uint32_t word = 0;
        if (!read_word(stream, word)) return false;
        value = std::bit_cast<float>(word);
        if (!std::isfinite(value)) return false;
    }
    return true;
}

bool collide_shapes(const CollisionObject& shape, const CollisionObject& other, ContactList& list)
{
    switch (other.kind()) {
        case ShapeKind::box:
            return shape.collide_box(static_cast<const CollisionBox&>(other), list);
        case ShapeKind::cylinder:
            return shape.collide_cylinder(static_cast<const CollisionCylinder&>(other), list);
        default:
            return false;
    }
}
