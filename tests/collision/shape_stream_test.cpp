#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "Source/Physics/Collision/collision_cylinder.h"
#include "Source/Physics/Collision/collision_sphere.h"
#include "tests/collision/collision_support.h"

namespace {

using qrn::Vector3;

// A temporary file, removed when closed.
struct TempFile {
    std::FILE* file = std::tmpfile();
    ~TempFile()
    {
        if (file != nullptr) std::fclose(file);
    }
    std::vector<unsigned char> bytes() const
    {
        std::rewind(file);
        std::vector<unsigned char> out;
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) out.push_back(static_cast<unsigned char>(c));
        std::rewind(file);
        return out;
    }
    void replace(const std::vector<unsigned char>& content)
    {
        std::fclose(file);
        file = std::tmpfile();
        if (!content.empty()) std::fwrite(content.data(), 1, content.size(), file);
        std::rewind(file);
    }
};

std::vector<unsigned char> le_word(std::uint32_t w)
{
    return {static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8), static_cast<unsigned char>(w >> 16),
            static_cast<unsigned char>(w >> 24)};
}

std::vector<unsigned char> le_float(float f) { return le_word(std::bit_cast<std::uint32_t>(f)); }

TEST(ShapeStream, BoxIsWrittenAsKindFrictionAndCornersInLittleEndianWords)
{
    const CollisionBox box(corners_of_bounds({-1, -2, -3}, {1, 2, 3}), 0.25f);
    TempFile stream;
    ASSERT_NE(stream.file, nullptr);
    ASSERT_TRUE(box.write(stream.file));
    const std::vector<unsigned char> bytes = stream.bytes();
    ASSERT_EQ(bytes.size(), 104u);
    std::vector<unsigned char> expected = le_word(2);
    for (const auto& word : {le_float(0.25f), le_float(-1), le_float(-2), le_float(3), le_float(-1)}) {
        expected.insert(expected.end(), word.begin(), word.end());
    }
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin()));
}

TEST(ShapeStream, RecordSizesFollowTheKind)
{
    const CollisionCylinder cylinder({-30, 0, 0}, {1, 0, 0}, 60, 40, 0.75f);
    const CollisionSphere sphere({1, 2, 3}, 4, 2.5f);
    TempFile a, b;
    ASSERT_TRUE(cylinder.write(a.file));
    ASSERT_TRUE(sphere.write(b.file));
    const auto cylinder_bytes = a.bytes();
    const auto sphere_bytes = b.bytes();
    ASSERT_EQ(cylinder_bytes.size(), 40u);
    ASSERT_EQ(sphere_bytes.size(), 24u);
    EXPECT_EQ(cylinder_bytes[0], 4);
    EXPECT_EQ(sphere_bytes[0], 3);
}

TEST(ShapeStream, BoxReadBackKeepsKindFrictionDefinitionHalfSizeAndPlacement)
{
    const CollisionBox written(corners_of_bounds({-1, -2, -3}, {1, 2, 3}), 0.25f);
    TempFile stream;
    ASSERT_TRUE(written.write(stream.file));
    std::rewind(stream.file);

    auto fresh = make_box({5, 5, 5}, translation({10, 0, 0}), 0.9f);
    fresh->set_half_size({7, 8, 9});
    ASSERT_TRUE(fresh->read(stream.file));
    EXPECT_EQ(fresh->kind(), ShapeKind::box);
    EXPECT_EQ(fresh->friction(), 0.25f);
    EXPECT_EQ(fresh->local_corners(), written.local_corners());
    for (int f = 0; f < 6; ++f) EXPECT_EQ(fresh->local_planes()[f].n, written.local_planes()[f].n) << f;
    EXPECT_EQ(fresh->half_size(), (Vector3{7, 8, 9}));
    EXPECT_THAT(fresh->world_corners()[2], Near({11, 2, 3}));
}

TEST(ShapeStream, CylinderAndSphereReadBackWithTheirDefinitions)
{
    const CollisionCylinder cylinder({-30, 1, 2}, {1, 0, 0}, 60, 40, 0.75f);
    const CollisionSphere sphere({1, 2, 3}, 4, 2.5f);
    TempFile stream;
    ASSERT_TRUE(cylinder.write(stream.file));
    ASSERT_TRUE(sphere.write(stream.file));
    std::rewind(stream.file);

    CollisionCylinder cylinder_back({0, 0, 0}, {0, 0, 1}, 1, 1, 0.1f);
    CollisionSphere sphere_back({}, 1, 0.1f);
    ASSERT_TRUE(cylinder_back.read(stream.file));
    ASSERT_TRUE(sphere_back.read(stream.file));
    EXPECT_EQ(cylinder_back.base(), cylinder.base());
    EXPECT_EQ(cylinder_back.axis(), cylinder.axis());
    EXPECT_EQ(cylinder_back.length(), 60.0f);
    EXPECT_EQ(cylinder_back.radius(), 40.0f);
    EXPECT_EQ(cylinder_back.friction(), 0.75f);
    EXPECT_EQ(cylinder_back.bounding_radius(), cylinder.bounding_radius());
    EXPECT_EQ(cylinder_back.world_top(), cylinder.world_top());
    EXPECT_EQ(sphere_back.centre(), (Vector3{1, 2, 3}));
    EXPECT_EQ(sphere_back.radius(), 4.0f);
    EXPECT_EQ(sphere_back.friction(), 2.5f);
    EXPECT_EQ(sphere_back.kind(), ShapeKind::sphere);
}

TEST(ShapeStream, BrokenRecordsAreRefusedAndLeaveTheShapeAsItWas)
{
    const CollisionSphere sphere({1, 2, 3}, 4, 2.5f);
    TempFile stream;
    ASSERT_TRUE(sphere.write(stream.file));
    const std::vector<unsigned char> good = stream.bytes();

    std::vector<unsigned char> wrong_kind = good;
    wrong_kind[0] = 2;
    std::vector<unsigned char> short_record(good.begin(), good.end() - 1);
    std::vector<unsigned char> not_finite = good;
    const auto nan = le_float(std::numeric_limits<float>::quiet_NaN());
    std::copy(nan.begin(), nan.end(), not_finite.begin() + 20);  // the radius
    std::vector<unsigned char> infinite_friction = good;
    const auto inf = le_float(std::numeric_limits<float>::infinity());
    std::copy(inf.begin(), inf.end(), infinite_friction.begin() + 4);

    for (const auto* broken : {&wrong_kind, &short_record, &not_finite, &infinite_friction}) {
        stream.replace(*broken);
        CollisionSphere target({7, 8, 9}, 6, 0.5f);
        EXPECT_FALSE(target.read(stream.file));
        EXPECT_EQ(target.centre(), (Vector3{7, 8, 9}));
        EXPECT_EQ(target.radius(), 6.0f);
        EXPECT_EQ(target.friction(), 0.5f);
    }
    // A box record does not fit a cylinder either.
    stream.replace({});
    ASSERT_TRUE(make_box({1, 1, 1})->write(stream.file));
    std::rewind(stream.file);
    CollisionCylinder cylinder({0, 0, 0}, {1, 0, 0}, 2, 1, 0.75f);
    EXPECT_FALSE(cylinder.read(stream.file));
    EXPECT_EQ(cylinder.length(), 2.0f);
}

}  // namespace
