#include <gtest/gtest.h>

#include <exception>

#include "scene_support.h"
#include "tests/render/mutator.h"

// Damaged or hostile model files must load or fail with an exception, never
// crash or run away: small valid files of scene nodes, channels and animation
// lists are mutated deterministically, and the sanitizer build checks each run.
namespace qrn {
namespace {

using corvane_test::record;
using corvane_test::u32_bytes;
using namespace qrn::testing;

constexpr int kMutationsPerRecordSeed = 1500;

std::vector<std::string> record_seeds()
{
    Matrix offset;
    offset.set_translation({1, 2, 3});
    const std::string entries = channel_entry(2, AnimationChannel::kRotation, Object3D::type_id) +
                                channel_entry(1, AnimationChannel::kVector, Object3D::type_id) +
                                channel_entry(3, AnimationChannel::kFloat, Object3D::type_id);
    return {
        u32_bytes(5) + record(FixedVector().class_id(), 1, std::string("A\0", 2)) +
            record(FixedRotation().class_id(), 2, std::string("B\0", 2)) +
            record(FixedFloat().class_id(), 3, std::string("C\0", 2)) +
            record(Object3D::type_id, 4, node_data("root", 3, entries, offset, Matrix(), {1, 2, 3}, 0)) +
            record(Object3D::type_id, 5,
                   node_data("leaf", 1, channel_entry(1, 4, Object3D::type_id), Matrix(), Matrix(), {0, 0, 1}, 4)),
        u32_bytes(3) + record(Object3D::type_id, 1, plain_node_data("a", 3)) +
            record(
                AnimationData::type_id, 2,
                std::string("anim\0", 5) + u32_bytes(1) + u32_bytes(2) + u32_bytes(2) + u32_bytes(1) + u32_bytes(3)) +
            record(Object3D::type_id, 3, plain_node_data("b", 0, {4, 5, 6})),
        // Every controller kind, referring to each other and to the node.
        u32_bytes(9) + record(Object3D::type_id, 1, plain_node_data("owner", 0)) +
            record(LinearFloatController::type_id, 2,
                   std::string("lf\0", 3) + u32_bytes(2) + f32_bytes(0) + f32_bytes(2) + u32_bytes(2) + f32_bytes(0) +
                       f32_bytes(1) + f32_bytes(2) + f32_bytes(3)) +
            record(BezierVector3Controller::type_id, 3,
                   std::string("bv\0", 3) + u32_bytes(0) + f32_bytes(0) + f32_bytes(1) + u32_bytes(1) +
                       std::string(40, '\x3f')) +
            record(QuatBezRotationController::type_id, 4,
                   std::string("qb\0", 3) + u32_bytes(2) + f32_bytes(0) + f32_bytes(1) + u32_bytes(1) +
                       std::string(52, '\x3e')) +
            record(EulerRotationController::type_id, 5,
                   std::string("eu\0", 3) + u32_bytes(2) + u32_bytes(2) + u32_bytes(2)) +
            record(LookAtRotationController::type_id, 6,
                   std::string("la\0", 3) + u32_bytes(2) + u32_bytes(1) + u32_bytes(1)) +
            record(LookAtConstrRotationController::type_id, 7,
                   std::string("lc\0", 3) + u32_bytes(0xFF) + u32_bytes(1) + u32_bytes(1) + u32_bytes(1)) +
            record(ConstRotationController::type_id, 8, std::string("cr\0", 3) + std::string(16, '\x01')) +
            record(Object3D::type_id, 9,
                   node_data("driven", 2,
                             channel_entry(6, AnimationChannel::kRotation, Object3D::type_id) +
                                 channel_entry(3, AnimationChannel::kVector, Object3D::type_id),
                             Matrix(), Matrix(), {}, 1)),
        // A Bezier group and a partition.
        u32_bytes(2) +
            record(BezierGroup::type_id, 1,
                   plain_node_data("paths", 0) + u32_bytes(2) + u32_bytes(4) + std::string(48, '\x40') + u32_bytes(3) +
                       std::string(36, '\x41')) +
            record(ScenePartition::type_id, 2,
                   plain_node_data("part", 1) + std::string(32, '\0') + u32_bytes(2) + u32_bytes(0) + u32_bytes(1)),
    };
}

TEST(MutatedSceneRecords, EveryMutationLoadsOrThrows)
{
    register_scene_test_classes();
    SetApplicationClock clock(1, 0.1f);
    int loaded = 0, refused = 0;
    std::uint32_t seed_number = 0;
    for (const std::string& seed : record_seeds()) {
        ASSERT_NO_THROW(load_file(seed));
        Mutator mutator(++seed_number);
        for (int k = 0; k < kMutationsPerRecordSeed; ++k) {
            const std::string file = mutator.mutate(seed);
            try {
                const auto database = load_file(file);
                // What loaded must also work: update, evaluate and save.
                const TimeRamp ramp = at_time(0.75f);
                for (const auto& object : database->objects()) {
                    if (auto* node = dynamic_cast<Object3D*>(object.get())) node->update_transforms();
                    if (auto* rotation = dynamic_cast<RotationController*>(object.get())) {
                        Matrix m;
                        rotation->matrix_at(&ramp, &m);
                        GQuat q;
                        rotation->value_at(&ramp, &q);
                    }
                    if (auto* curves = dynamic_cast<BezierGroup*>(object.get())) {
                        for (const auto& curve : curves->curves) curve.point_at(-1.25f);
                    }
                }
                save_file(*database);
                ++loaded;
            } catch (const std::exception&) {
                ++refused;
            }
        }
    }
    // Both outcomes occur, so the mutations reach past the first checks.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace qrn
