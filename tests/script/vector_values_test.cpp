// Scripts read positions and add vectors on every frame: the vector and rotation
// values they make must stay independent values while their blocks are recycled.
#include <gtest/gtest.h>

#include "engine/core/sanitizer.h"
#include "engine/script/number_values.h"
#include "engine/script/script.h"
#include "engine/math/matrix.h"
#include "engine/script/script_math.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/memory_data_store.h"

namespace qrn {
namespace {

// Under AddressSanitizer every block goes back to the heap, so freed values are caught.
constexpr bool kPooled = !QRN_ADDRESS_SANITIZER;

const char* const kVectors = R"qsf(import Math;
declare kept;
make(x) { return Math.Vector(x, 2, 3); }
turn(x) { return Math.Vector(x, 0, 0) * Math.Rotation(0, 0, 90) + Math.Vector(0, 0, x); }
keep(x) { kept := Math.Vector(x, x, x); }
spin(x) { return Math.Rotation(0, 0, x); }
)qsf";

class VectorValues : public ::testing::Test {
protected:
    VectorValues()
    {
        Archive archive = corvane_test::fixed_archive("vectors.qsf", kVectors);
        script_.load(archive);
    }

    ValueHandle call(const char* name, int x)
    {
        const ValueHandle method = script_.context()->lookup(name, true);
        ValueList arguments{Integer::create(x)};
        return method->call(arguments, method);
    }

    static Vector3 vector(const ValueHandle& value)
    {
        EXPECT_TRUE(value->is_a(ScriptMath::VectorValue::type_id));
        return static_cast<const ScriptMath::VectorValue&>(*value).vector();
    }

    Vector3 kept() const
    {
        const ValueHandle variable = script_.context()->lookup("kept", true);
        return vector(variable->value(variable));
    }

    Script script_;
};

void expect_vector(const Vector3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST_F(VectorValues, EachCallGivesAValueOfItsOwnThatOutlivesTheCallAndTheValuesAfterIt)
{
    ValueHandle first = call("make", 1);
    const ValueHandle second = call("make", 2);
    ASSERT_NE(first.get(), second.get());
    expect_vector(vector(first), 1, 2, 3);
    expect_vector(vector(second), 2, 2, 3);

    // A dropped value's block may serve the next value; the others keep theirs.
    first = ValueHandle();
    const ValueHandle third = call("make", 5);
    const ValueHandle turned = call("turn", 4);
    const ValueHandle rotation = call("spin", 90);
    expect_vector(vector(second), 2, 2, 3);
    expect_vector(vector(third), 5, 2, 3);
    expect_vector(vector(turned), 0, 4, 4);
    ASSERT_TRUE(rotation->is_a(ScriptMath::RotationValue::type_id));

    // A value the script keeps in a variable stays after many more come and go.
    call("keep", 7);
    for (int i = 0; i < 100; ++i) call("turn", i);
    expect_vector(kept(), 7, 7, 7);
    call("keep", 8);
    expect_vector(kept(), 8, 8, 8);
    expect_vector(vector(second), 2, 2, 3);
    const GQuat& q = static_cast<const ScriptMath::RotationValue&>(*rotation).rotation();
    expect_vector(q.to_matrix().transform_point({1, 0, 0}), 0, 1, 0);
}

TEST_F(VectorValues, SteadyCallsMakingVectorsAndRotationsAllocateNothing)
{
    const ValueHandle make = script_.context()->lookup("make", true);
    const ValueHandle turn = script_.context()->lookup("turn", true);
    const ValueHandle keep = script_.context()->lookup("keep", true);
    ValueList arguments{Integer::create(3)};
    float sum = 0.0f;
    const auto round = [&] {
        sum += vector(make->call(arguments, make)).x;
        sum += vector(turn->call(arguments, turn)).y;
        keep->call(arguments, keep);
    };
    for (int i = 0; i < 10; ++i) round();

    corvane_test::allocations = 0;
    corvane_test::counting_allocations = true;
    for (int i = 0; i < 1000; ++i) round();
    corvane_test::counting_allocations = false;

    if (kPooled) {
        EXPECT_EQ(corvane_test::allocations, 0);
    }
    EXPECT_FLOAT_EQ(sum, 1010.0f * 6.0f);
    expect_vector(kept(), 3, 3, 3);
}

}  // namespace
}  // namespace qrn
