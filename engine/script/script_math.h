#pragma once

#include "engine/core/small_blocks.h"
#include "engine/math/gquat.h"
#include "engine/math/vector3.h"
#include "engine/script/scriptable.h"

namespace qrn {

// The "Math" object every script can import: elementary functions, a bounded
// random integer, string-to-integer conversion, and 3-vectors and rotations.
// One instance serves the whole program.
class ScriptMath final : public Scriptable {
public:
    // The program's instance, made on first use and destroyed at exit.
    static ScriptMath& shared();

    std::string name() const override { return "Math"; }
    void bind(const ScopeHandle& scope, MemberList& members) override;

    // A 3-vector: "+" and "-" with a vector, "*" with a number or a rotation
    // (the vector rotated), "/" by a number; members "x", "y", "z", "length",
    // "normalized".
    class VectorValue final : public Value {
    public:
        static constexpr std::uint32_t type_id = 0x2cde4e3e;

        // A vector comes with every position read and every vector sum: blocks are recycled.
        static void* operator new(std::size_t size) { return SmallBlocks::allocate(size); }
        static void operator delete(void* block, std::size_t size) noexcept { SmallBlocks::release(block, size); }

        static ValueHandle create(const Vector3& vector) { return make_handle<VectorValue>(vector); }
        explicit VectorValue(const Vector3& vector) : vector_(vector) {}

        bool is_a(std::uint32_t id) const override { return id == type_id || Value::is_a(id); }
        ValueHandle plus(const ValueHandle& other) override;
        ValueHandle minus(const ValueHandle& other) override;
        ValueHandle multiply(const ValueHandle& other) override;
        ValueHandle divide(const ValueHandle& other) override;
        ValueHandle member(const std::string& name, const ValueHandle& self) override;
        ValueHandle value(const ValueHandle& self) override { return self; }

        const Vector3& vector() const noexcept { return vector_; }

    private:
        Vector3 vector_;
    };

    // A rotation as a quaternion: "*" with a rotation composes (this one on the
    // left); members "x", "y", "z" are the rotated axes.
    class RotationValue final : public Value {
    public:
        static constexpr std::uint32_t type_id = 0x50c56489;

        static void* operator new(std::size_t size) { return SmallBlocks::allocate(size); }
        static void operator delete(void* block, std::size_t size) noexcept { SmallBlocks::release(block, size); }

        static ValueHandle create(const GQuat& rotation) { return make_handle<RotationValue>(rotation); }
        explicit RotationValue(const GQuat& rotation) : rotation_(rotation) {}

        bool is_a(std::uint32_t id) const override { return id == type_id || Value::is_a(id); }
        ValueHandle multiply(const ValueHandle& other) override;
        ValueHandle member(const std::string& name, const ValueHandle& self) override;
        ValueHandle value(const ValueHandle& self) override { return self; }

        const GQuat& rotation() const noexcept { return rotation_; }

    private:
        GQuat rotation_;
    };

private:
    ScriptMath() = default;

    ValueHandle vector(ValueList& arguments);
    ValueHandle rotation(ValueList& arguments);
    ValueHandle cos(ValueList& arguments);
    ValueHandle sin(ValueList& arguments);
    ValueHandle acos(ValueList& arguments);
    ValueHandle asin(ValueList& arguments);
    ValueHandle sqrt(ValueList& arguments);
    ValueHandle exp(ValueList& arguments);
    ValueHandle ln(ValueList& arguments);
    ValueHandle random(ValueList& arguments);
    ValueHandle atol(ValueList& arguments);
};

}  // namespace qrn
