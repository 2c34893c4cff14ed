#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "scene_support.h"

namespace qrn {
namespace {

using corvane_test::record;
using corvane_test::u32_bytes;
using namespace qrn::testing;

float float_at(const FloatController& track, float t, float start_value = -99)
{
    const TimeRamp ramp = at_time(t);
    float value = start_value;
    track.value_at(&ramp, &value);
    return value;
}

void expect_near(const Vector3& actual, const Vector3& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// q and -q are the same rotation.
void expect_same_rotation(const GQuat& actual, const GQuat& expected, const std::string& what)
{
    EXPECT_NEAR(std::abs(dot(actual, expected)) / (actual.length() * expected.length()), 1.0f, 1e-5f) << what;
}

// A rotation track without a value leaves both its outputs as they were.
void expect_no_rotation(const RotationController& track, const std::string& what)
{
    Matrix m(2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2);
    const Matrix before = m;
    const TimeRamp ramp = at_time(0);
    track.matrix_at(&ramp, &m);
    EXPECT_EQ(m, before) << what;
    GQuat q(1, 2, 3, 4);
    track.value_at(&ramp, &q);
    EXPECT_EQ(q, GQuat(1, 2, 3, 4)) << what;
}

TEST(KeySearch, ClampsCyclesAndInterpolates)
{
    const struct {
        const char* what;
        std::vector<std::pair<float, float>> keys;
        bool cycle;
        float start, end;
        float t;
        float expected;
    } cases[] = {
        {"before the first key clamps", {{0, 10}, {2, 30}}, false, 0, 2, -1, 10},
        {"between keys", {{0, 10}, {2, 30}}, false, 0, 2, 1, 20},
        {"on the last key", {{0, 10}, {2, 30}}, false, 0, 2, 2, 30},
        {"after the last key clamps", {{0, 10}, {2, 30}}, false, 0, 2, 5, 30},
        {"a cycle wraps a late time", {{0, 10}, {2, 30}}, true, 0, 2, 3, 20},
        {"a cycle wraps to a half", {{0, 10}, {2, 30}}, true, 0, 2, 2.5f, 15},
        {"fmod keeps the sign, then the clamp", {{0, 10}, {2, 30}}, true, 0, 2, -1, 10},
        {"a cycle runs on towards the first key", {{0, 10}, {1, 30}}, true, 0, 2, 1.5f, 20},
        {"and wraps there too", {{0, 10}, {1, 30}}, true, 0, 2, 3.75f, 15},
        {"three keys", {{0, 0}, {1, 10}, {3, 50}}, false, 0, 3, 2, 30},
        {"one key", {{4, 7}}, false, 4, 4, 100, 7},
        {"a cycle without length is no cycle", {{0, 10}, {2, 30}}, true, 1, 1, 5, 30},
        {"a cycle ending before its start is no cycle", {{0, 10}, {2, 30}}, true, 2, 0, -3, 10},
        {"no room before the first key's copy holds the last key", {{-1, 10}, {1, 30}}, false, 0, 2, 1.5f, 30},
        {"the same with cycle", {{-1, 10}, {1, 30}}, true, 0, 2, 1.5f, 30},
    };
    for (const auto& c : cases) {
        LinearFloatController track;
        for (auto [time, value] : c.keys) track.set_key(time, value);
        track.range_unset = false;
        track.cycle = c.cycle;
        track.start = c.start;
        track.end = c.end;
        EXPECT_FLOAT_EQ(float_at(track, c.t), c.expected) << c.what;

        // The vector and quaternion tracks share the search.
        LinearVector3Controller vectors;
        for (auto [time, value] : c.keys) vectors.set_key(time, {value, 2 * value, 0});
        vectors.range_unset = false;
        vectors.cycle = c.cycle;
        vectors.start = c.start;
        vectors.end = c.end;
        const TimeRamp ramp = at_time(c.t);
        Vector3 v;
        vectors.value_at(&ramp, &v);
        expect_near(v, {c.expected, 2 * c.expected, 0}, 1e-4f, c.what);
    }
}

TEST(KeySearch, WithoutKeysOrWithTheRangeUnsetTheOutputStays)
{
    LinearFloatController fresh;
    EXPECT_EQ(float_at(fresh, 1), -99.0f);
    LinearFloatController unset;
    unset.set_key(0, 5);  // a key, but the range is still unset
    EXPECT_EQ(float_at(unset, 0), -99.0f);
    QuatBezRotationController rotation;
    rotation.range_unset = false;  // a range, but no keys
    expect_no_rotation(rotation, "bezier quaternion without keys");
    QuatLinearRotationController linear;
    linear.set_key(1, GQuat());
    expect_no_rotation(linear, "linear quaternion with its range unset");
}

TEST(AddKey, TheFirstKeySetsTheRangeAndLaterOnesWidenIt)
{
    LinearFloatController track;
    track.add_key(5, 50);
    EXPECT_FALSE(track.range_unset);
    EXPECT_EQ(track.start, 5.0f);
    EXPECT_EQ(track.end, 5.0f);
    track.add_key(3, 30);
    EXPECT_EQ(track.start, 3.0f);
    EXPECT_EQ(track.end, 5.0f);
    track.add_key(3, 33);  // replaces the key at 3
    ASSERT_EQ(track.keys().size(), 2u);
    EXPECT_EQ(track.keys()[0].payload, 33.0f);
    EXPECT_EQ(float_at(track, 4), 41.5f);
    track.add_key(9, 90);
    EXPECT_EQ(track.end, 9.0f);

    LinearVector3Controller vectors;
    vectors.add_key(2, {1, 1, 1});
    vectors.add_key(-2, {0, 0, 0});
    EXPECT_EQ(vectors.start, -2.0f);
    EXPECT_EQ(vectors.end, 2.0f);
    const TimeRamp ramp = at_time(0);
    Vector3 v;
    vectors.value_at(&ramp, &v);
    EXPECT_EQ(v, Vector3(0.5f, 0.5f, 0.5f));
}

TEST(BezierTracks, ZeroTangentsEaseAndTangentsAreSlopesPerUnitOfTime)
{
    BezierFloatController flat;
    flat.set_key(0, {10, 0, 0});
    flat.set_key(2, {30, 0, 0});
    flat.range_unset = false;
    EXPECT_FLOAT_EQ(float_at(flat, 1), 20.0f);  // the mean at x = 0.5
    EXPECT_LT(float_at(flat, 0.5f), 15.0f);     // eased in: below the straight line
    EXPECT_GT(float_at(flat, 1.5f), 25.0f);     // eased out: above it

    // Leaving the first key at slope 4 and arriving at the second at slope -2.
    BezierFloatController sloped;
    sloped.set_key(0, {10, 0, 4});
    sloped.set_key(3, {10, -2, 0});
    sloped.range_unset = false;
    const float e = 1e-3f;
    EXPECT_NEAR((float_at(sloped, e) - 10.0f) / e, 4.0f, 0.05f);
    EXPECT_NEAR((10.0f - float_at(sloped, 3 - e)) / e, -2.0f, 0.05f);

    BezierVector3Controller path;
    path.set_key(0, {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}});
    path.set_key(1, {{1, 1, 0}, {0, 1, 0}, {0, 0, 0}});
    path.range_unset = false;
    const TimeRamp near_start = at_time(e);
    Vector3 v;
    path.value_at(&near_start, &v);
    expect_near(v * (1.0f / e), {1, 0, 0}, 0.01f, "slope leaving the first key");
    const TimeRamp middle = at_time(0.5f);
    path.value_at(&middle, &v);
    // u = x = 0.5, h = 1/3: c1 = (1/3, 0, 0), c2 = (1, 2/3, 0); weights 1/8, 3/8, 3/8, 1/8.
    expect_near(v, {0.625f, 0.375f, 0}, 1e-5f, "middle");
}

TEST(QuaternionTracks, InterpolateSphericallyBetweenTheirKeys)
{
    const GQuat identity;
    const GQuat quarter = GQuat::from_axis_angle({0, 0, 1}, 1.5707964f);
    QuatLinearRotationController linear;
    linear.set_key(0, identity);
    linear.set_key(2, quarter);
    linear.range_unset = false;
    const TimeRamp half = at_time(1);
    GQuat q;
    linear.value_at(&half, &q);
    expect_same_rotation(q, GQuat::from_axis_angle({0, 0, 1}, 0.7853982f), "halfway");
    Matrix m;
    linear.matrix_at(&half, &m);
    EXPECT_EQ(m, q.to_matrix());

    const GQuat tilt = GQuat::from_axis_angle({1, 0, 0}, 0.5f);
    QuatBezRotationController bez;
    bez.set_key(0, {identity, tilt, tilt});
    bez.set_key(1, {quarter, tilt, quarter});
    bez.range_unset = false;
    const TimeRamp just_after = at_time(1e-6f);
    bez.value_at(&just_after, &q);
    expect_same_rotation(q, identity, "x near 0 gives the previous key");
    const TimeRamp at_next = at_time(1);
    bez.value_at(&at_next, &q);
    expect_same_rotation(q, quarter, "x = 1 gives the next key");
}

TEST(ConstantTracks, AnswerTheirValueAtAnyTime)
{
    const ConstFloatController f(2.5f);
    const ConstVector3Controller v(Vector3(1, 2, 3));
    const GQuat q = GQuat::from_axis_angle({0, 1, 0}, 0.3f);
    const ConstRotationController r(q);
    EXPECT_EQ(float_at(f, -1000), 2.5f);
    const TimeRamp ramp = at_time(77);
    Vector3 vector;
    v.value_at(&ramp, &vector);
    EXPECT_EQ(vector, Vector3(1, 2, 3));
    Matrix m;
    r.matrix_at(&ramp, &m);
    EXPECT_EQ(m, q.to_matrix());
    for (const Controller* c : std::initializer_list<const Controller*>{&f, &v, &r}) {
        EXPECT_EQ(c->start_time(), 0.0f);
        EXPECT_EQ(c->end_time(), 0.0f);
    }
    EXPECT_EQ(ConstRotationController().value, GQuat(0, 0, 0, 1));
}

TEST(EulerRotation, NeedsAllThreeTracks)
{
    ConstFloatController a(0.25f), b(-0.5f), c(1.0f);
    LinearFloatController ranged;
    ranged.add_key(-3, 0.25f);
    ranged.add_key(4, 0.25f);
    EulerRotationController euler;
    euler.x = &ranged;
    euler.z = &c;
    expect_no_rotation(euler, "euler with two tracks");
    EXPECT_EQ(euler.start_time(), -3.0f);  // the smaller of the two starts
    EXPECT_EQ(euler.end_time(), 4.0f);
    EXPECT_EQ(EulerRotationController().start_time(), 0.0f);

    euler.y = &b;
    const TimeRamp ramp = at_time(0);
    Matrix m;
    GQuat q;
    euler.matrix_at(&ramp, &m);
    Matrix expected;
    expected.set_rotation(0.25f, -0.5f, 1.0f);
    EXPECT_EQ(m, expected);
    euler.value_at(&ramp, &q);
    GQuat from_matrix;
    from_matrix.from_matrix(expected);
    EXPECT_EQ(q, from_matrix);
}

TEST(LookAtRotation, AimsMinusZAtTheTargetAndRollsAboutIt)
{
    Object3D owner, target;
    target.set_position({0, -10, 0});
    target.update_world_transform();
    ConstFloatController roll(1.5707964f);
    LookAtRotationController look;
    look.target = &target;
    expect_no_rotation(look, "look-at without owner");
    LookAtConstrRotationController constraint;
    constraint.owner = &owner;
    expect_no_rotation(constraint, "constraint without target");
    Matrix m(2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2);
    const TimeRamp ramp = at_time(0);

    look.owner = &owner;
    look.matrix_at(&ramp, &m);
    expect_near(m.row(0), {-1, 0, 0}, 1e-6f, "x");
    expect_near(m.row(1), {0, 0, 1}, 1e-6f, "y");
    expect_near(m.row(2), {0, 1, 0}, 1e-6f, "z points away from the target");
    EXPECT_EQ(m.m[0][3], 2.0f);  // without a parent, column 3 and row 3 stay
    EXPECT_EQ(m.m[3][0], 2.0f);

    look.roll = &roll;
    look.matrix_at(&ramp, &m);
    expect_near(m.row(0), {0, 0, 1}, 1e-6f, "rolled x");
    expect_near(m.row(1), {1, 0, 0}, 1e-6f, "rolled y");

    // Under a parent the rows come out in the parent's frame.
    Object3D parent;
    Matrix turn;
    turn.set_rotation(0, 0, 0.7f);
    parent.set_local_orientation(turn);
    parent.set_position({5, 0, 0});
    parent.update_world_transform();
    owner.set_parent(&parent);
    look.roll = nullptr;
    look.matrix_at(&ramp, &m);
    const Vector3 z_world = parent.object_to_world().transform_direction(m.row(2));
    const Vector3 expected_z = (Vector3(5, 0, 0) - Vector3(0, -10, 0)) * (1.0f / Vector3(5, 10, 0).length());
    expect_near(z_world, expected_z, 1e-5f, "z in the world");
    EXPECT_EQ(m.m[0][3], 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);

    std::vector<Object3D*> list;
    LookAtRotationController unaimed;
    unaimed.collect_dependencies(list);
    look.collect_dependencies(list);
    EXPECT_EQ(list, (std::vector<Object3D*>{nullptr, &target}));
    EXPECT_EQ(look.start_time(), 0.0f);
    EXPECT_EQ(look.up, Vector3(0, 0, 1));
}

Matrix constrained(std::uint32_t flags, const Vector3& target_position, Object3D* up_node = nullptr,
                   Object3D* parent = nullptr)
{
    Object3D owner, target;
    if (parent) owner.set_parent(parent);
    target.set_position(target_position);
    target.update_world_transform();
    LookAtConstrRotationController look;
    look.flags = flags;
    look.target = &target;
    look.owner = &owner;
    look.up_node = up_node;
    Matrix m;
    const TimeRamp ramp = at_time(0);
    look.matrix_at(&ramp, &m);
    return m;
}

TEST(LookAtConstraint, TheTableCaseAndDegenerateAims)
{
    const Matrix m = constrained(0x2A, {1, 0, 0});
    EXPECT_EQ(m.row(2), Vector3(1, 0, 0));
    EXPECT_EQ(m.row(0), Vector3(0, 1, 0));
    EXPECT_EQ(m.row(1), Vector3(0, 0, 1));
    EXPECT_EQ(m.row(3), Vector3(0, 0, 0));
    // A target on the owner, or an up vector along the look axis, give the identity.
    EXPECT_EQ(constrained(0x2A, {0, 0, 0}), Matrix());
    EXPECT_EQ(constrained(0x2A, {0, 0, 4}), Matrix());
    EXPECT_EQ(constrained(0x2B, {1, 0, 0}), Matrix());  // no up vector
    // Without a look axis the rows stay as they were (here the identity's).
    EXPECT_EQ(constrained(0x2E, {1, 0, 0}), Matrix());
}

TEST(LookAtConstraint, EveryAxisChoiceGivesARightHandedFrameAimedAndAligned)
{
    const Vector3 target(3, 4, 1);
    const Vector3 towards = target * (1.0f / target.length());
    const Vector3 up(0, 0, 1);
    for (std::uint32_t look = 0; look < 3; ++look) {
        for (std::uint32_t aligned : {0x00u, 0x20u, 0x40u}) {
            for (std::uint32_t flips : {0x00u, 0x10u, 0x80u, 0x90u}) {
                const std::uint32_t flags = 2u | (look << 2) | aligned | flips;
                const std::string what = "flags " + std::to_string(flags);
                const Matrix m = constrained(flags, target);
                const Vector3 rows[3] = {m.row(0), m.row(1), m.row(2)};
                expect_near(rows[look], (flips & 0x10u) ? -1.0f * towards : towards, 1e-5f, what + " look");
                for (int r = 0; r < 3; ++r) EXPECT_NEAR(rows[r].length(), 1.0f, 1e-5f) << what;
                expect_near(cross(rows[0], rows[1]), rows[2], 1e-5f, what + " right-handed");
                // The aligned axis: X looks keep Z for 0x40 else Y; Y and Z looks keep X for 0.
                int kept;
                if (look == 0)
                    kept = aligned == 0x40u ? 2 : 1;
                else if (look == 1)
                    kept = aligned != 0 ? 2 : 0;
                else
                    kept = aligned != 0 ? 1 : 0;
                const float along_up = dot(rows[kept], up);
                if (flips & 0x80u) {
                    EXPECT_LT(along_up, 0.0f) << what;
                } else {
                    EXPECT_GT(along_up, 0.0f) << what;
                }
                EXPECT_NEAR(dot(rows[kept], cross(rows[look], up)), 0.0f, 1e-5f) << what << " in the plane";
            }
        }
    }
}

TEST(LookAtConstraint, UpNodesAndParents)
{
    // An up node whose y row is the world's -x: up axis Y (1) from the node.
    Object3D up_node;
    Matrix turn;
    turn.set_rotation(0, 0, 1.5707964f);
    up_node.set_local_orientation(turn);
    up_node.update_world_transform();
    const Matrix with_node = constrained(0x29, {0, 0, -1}, &up_node);
    expect_near(with_node.row(2), {0, 0, -1}, 1e-6f, "look");
    expect_near(with_node.row(1), up_node.world_matrix().row(1), 1e-6f, "aligned with the node's y");

    Object3D parent;
    Matrix tilt;
    tilt.set_rotation(0.3f, 0, 0.4f);
    parent.set_local_orientation(tilt);
    parent.set_position({2, 0, 0});
    parent.update_world_transform();
    const Matrix local = constrained(0x2A, {2, 5, 0}, nullptr, &parent);
    const Matrix world = constrained(0x2A, {0, 5, 0});  // the same aim from the world's origin
    for (int r = 0; r < 3; ++r) {
        expect_near(parent.world_matrix().transform_direction(local.row(r)), world.row(r), 1e-5f,
                    "row " + std::to_string(r));
    }

    std::vector<Object3D*> list;
    Object3D target;
    LookAtConstrRotationController look;
    look.collect_dependencies(list);
    look.target = &target;
    look.up_node = &up_node;
    look.collect_dependencies(list);
    EXPECT_EQ(list, (std::vector<Object3D*>{nullptr, &target, &up_node}));
}

class ControllerRecords : public ::testing::Test {
protected:
    void SetUp() override { register_scene_test_classes(); }
};

std::string f32(float v) { return f32_bytes(v); }

std::string keyed(std::uint32_t flags, float start, float end, const std::vector<std::string>& keys)
{
    std::string data = std::string("k\0", 2) + u32_bytes(flags) + f32(start) + f32(end) +
                       u32_bytes(static_cast<std::uint32_t>(keys.size()));
    for (const std::string& key : keys) data += key;
    return data;
}

std::string floats(std::initializer_list<float> values)
{
    std::string bytes;
    for (float v : values) bytes += f32(v);
    return bytes;
}

TEST_F(ControllerRecords, EveryClassRoundTripsWithItsKeySize)
{
    // Each file: a node and a float track that references can name (ids 1, 2),
    // then the controller (id 3).
    const std::string head = record(Object3D::type_id, 1, plain_node_data("node", 0)) +
                             record(ConstFloatController::type_id, 2, std::string("f\0", 2) + f32(0.5f));
    const struct {
        const char* what;
        std::uint32_t class_id;
        std::string data;
        std::size_t key_bytes;  // 0 for the classes without keys
    } cases[] = {
        {"const float", ConstFloatController::type_id, std::string("c\0", 2) + f32(3), 0},
        {"const vector", ConstVector3Controller::type_id, std::string("c\0", 2) + floats({1, 2, 3}), 0},
        {"const rotation", ConstRotationController::type_id, std::string("c\0", 2) + floats({0, 0, 0.6f, 0.8f}), 0},
        {"linear float", LinearFloatController::type_id, keyed(2, -1, 7, {floats({0, 10}), floats({2, 30})}), 8},
        {"bezier float", BezierFloatController::type_id, keyed(0, 0, 2, {floats({0, 10, 1, 2}), floats({2, 30, 3, 4})}),
         16},
        {"linear vector", LinearVector3Controller::type_id,
         keyed(3, 0, 2, {floats({0, 1, 2, 3}), floats({2, 4, 5, 6})}), 16},
        {"bezier vector", BezierVector3Controller::type_id,
         keyed(0, 0, 2, {floats({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), floats({2, 1, 2, 3, 4, 5, 6, 7, 8, 9})}), 40},
        {"quat linear", QuatLinearRotationController::type_id,
         keyed(0, 0, 2, {floats({0, 0, 0, 0, 1}), floats({2, 0, 0, 1, 0})}), 20},
        {"quat bez", QuatBezRotationController::type_id,
         keyed(0, 0, 2,
               {floats({0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}), floats({2, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0})}),
         52},
        {"euler", EulerRotationController::type_id, std::string("e\0", 2) + u32_bytes(2) + u32_bytes(0) + u32_bytes(2),
         0},
        {"look-at", LookAtRotationController::type_id,
         std::string("l\0", 2) + u32_bytes(2) + u32_bytes(1) + u32_bytes(1), 0},
        {"look-at constraint", LookAtConstrRotationController::type_id,
         std::string("l\0", 2) + u32_bytes(0x2A) + u32_bytes(1) + u32_bytes(1) + u32_bytes(0), 0},
    };
    for (const auto& c : cases) {
        if (c.key_bytes) {
            EXPECT_EQ(c.data.size(), 2 + 16 + 2 * c.key_bytes) << c.what;
        }
        const std::string file = u32_bytes(3) + head + record(c.class_id, 3, c.data);
        const auto database = load_file(file);
        ASSERT_EQ(database->objects()[2]->class_id(), c.class_id) << c.what;
        EXPECT_TRUE(database->objects()[2]->is_a(Controller::type_id)) << c.what;
        EXPECT_EQ(save_file(*database), file) << c.what;
    }
}

TEST_F(ControllerRecords, LoadKeepsTheStoredRangeAndFlagsKeepTwoBits)
{
    const std::string data = keyed(0xFFFFFFFE, -4, 9, {floats({0, 10}), floats({2, 30}), floats({0, 11})});
    const auto database = load_file(u32_bytes(1) + record(LinearFloatController::type_id, 1, data));
    const auto& track = dynamic_cast<LinearFloatController&>(*database->objects()[0]);
    EXPECT_EQ(track.start, -4.0f);
    EXPECT_EQ(track.end, 9.0f);
    EXPECT_TRUE(track.cycle);
    EXPECT_FALSE(track.range_unset);
    ASSERT_EQ(track.keys().size(), 2u);  // the repeated time replaced the first payload
    EXPECT_EQ(track.keys()[0].payload, 11.0f);
    const std::string saved = save_file(*database);
    EXPECT_EQ(saved.substr(4 + 12 + 2, 4), u32_bytes(2));  // only the cycle bit of the stored flags
}

TEST_F(ControllerRecords, KeyCountsBeyondTheRecordAreRefused)
{
    for (const std::uint32_t count : {3u, 0x20000000u, 0xFFFFFFFFu}) {
        std::string data = keyed(0, 0, 2, {floats({0, 10}), floats({2, 30})});
        data.replace(2 + 12, 4, u32_bytes(count));
        EXPECT_THROW(load_file(u32_bytes(1) + record(LinearFloatController::type_id, 1, data)), std::runtime_error)
            << count;
    }
}

TEST_F(ControllerRecords, ReferencesToTheWrongClassResolveToNull)
{
    const std::string file = u32_bytes(5) + record(Object3D::type_id, 1, plain_node_data("node", 0)) +
                             record(ConstVector3Controller::type_id, 2, std::string("v\0", 2) + floats({1, 2, 3})) +
                             record(EulerRotationController::type_id, 3,
                                    std::string("e\0", 2) + u32_bytes(2) + u32_bytes(1) + u32_bytes(2)) +
                             record(LookAtRotationController::type_id, 4,
                                    std::string("l\0", 2) + u32_bytes(1) + u32_bytes(2) + u32_bytes(1)) +
                             record(LookAtConstrRotationController::type_id, 5,
                                    std::string("c\0", 2) + u32_bytes(0) + u32_bytes(2) + u32_bytes(1) + u32_bytes(2));
    const auto database = load_file(file);
    const auto* node = dynamic_cast<Object3D*>(database->objects()[0].get());
    const auto& euler = dynamic_cast<EulerRotationController&>(*database->objects()[2]);
    EXPECT_EQ(euler.x, nullptr);
    EXPECT_EQ(euler.y, nullptr);
    EXPECT_EQ(euler.z, nullptr);
    const auto& look = dynamic_cast<LookAtRotationController&>(*database->objects()[3]);
    EXPECT_EQ(look.roll, nullptr);
    EXPECT_EQ(look.target, nullptr);
    EXPECT_EQ(look.owner, node);
    const auto& constraint = dynamic_cast<LookAtConstrRotationController&>(*database->objects()[4]);
    EXPECT_EQ(constraint.target, nullptr);
    EXPECT_EQ(constraint.owner, node);
    EXPECT_EQ(constraint.up_node, nullptr);
}

}  // namespace
}  // namespace qrn
