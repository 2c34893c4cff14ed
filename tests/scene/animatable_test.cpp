#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/scene/animatable.h"
#include "engine/scene/animation_data.h"
#include "engine/scene/time_ramp.h"
#include "scene_support.h"

namespace qrn {
namespace {

using corvane_test::record;
using corvane_test::u32_bytes;
using namespace qrn::testing;

class AnimatableTest : public ::testing::Test {
protected:
    void SetUp() override { register_scene_test_classes(); }
};

// A file of two controllers, A (vector, id 1) and B (rotation, id 2), and a node
// whose two channels are stored from the last to the first: B's entry, then A's.
std::string two_channel_file()
{
    const std::string entries = channel_entry(2, AnimationChannel::kRotation, Object3D::type_id) +
                                channel_entry(1, AnimationChannel::kVector, Object3D::type_id);
    Matrix offset;
    offset.set_translation({0, 0, 2});
    return u32_bytes(3) + record(FixedVector().class_id(), 1, std::string("A\0", 2)) +
           record(FixedRotation().class_id(), 2, std::string("B\0", 2)) +
           record(Object3D::type_id, 3, node_data("node", 2, entries, offset, Matrix(), {1, 2, 3}, 0));
}

TEST_F(AnimatableTest, ChannelsStoredLastFirstLoadInOrderAndSaveBackByteForByte)
{
    const std::string file = two_channel_file();
    const auto database = load_file(file);
    const auto& a = dynamic_cast<FixedVector&>(*database->objects()[0]);
    const auto& b = dynamic_cast<FixedRotation&>(*database->objects()[1]);
    const auto& node = dynamic_cast<Object3D&>(*database->objects()[2]);
    ASSERT_EQ(node.channels().size(), 2u);
    EXPECT_EQ(node.channels()[0],
              (AnimationChannel{const_cast<FixedVector*>(&a), AnimationChannel::kVector, Object3D::type_id}));
    EXPECT_EQ(node.channels()[1],
              (AnimationChannel{const_cast<FixedRotation*>(&b), AnimationChannel::kRotation, Object3D::type_id}));
    EXPECT_EQ(save_file(*database), file);
}

TEST_F(AnimatableTest, ChannelCountsBeyondTheRecordAreRefusedBeforeAnythingGrows)
{
    // Two entries and the node part leave room for 14 entries of 12 bytes.
    for (const std::uint32_t count : {15u, 0x10000000u, 0xFFFFFFFFu}) {
        const std::string entries = channel_entry(0, 0, 0) + channel_entry(0, 0, 0);
        const std::string file =
            u32_bytes(1) + record(Object3D::type_id, 1, node_data("n", count, entries, {}, {}, {}, 0));
        try {
            load_file(file);
            ADD_FAILURE() << count << " loaded";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("channel count exceeds"), std::string::npos) << error.what();
        }
    }
}

TEST_F(AnimatableTest, AChannelIsEvaluatedOnlyByAControllerOfItsKindsValueType)
{
    FixedFloat number(0.5f);
    FixedVector vector({1, 2, 3});
    Matrix turned;
    turned.set_rotation(0.25f, 0, 0);
    FixedRotation rotation(turned);
    Object3D node;
    // Channels that pair each kind with each controller; the ones that do not
    // fit must leave the output as it was.
    node.assign_channels({
        {&number, AnimationChannel::kFloat, Object3D::type_id},       // 0 fits
        {&vector, AnimationChannel::kFloat, Object3D::type_id},       // 1 a vector behind a float kind
        {&rotation, AnimationChannel::kFloat, Object3D::type_id},     // 2
        {&vector, AnimationChannel::kVector, Object3D::type_id},      // 3 fits
        {&number, AnimationChannel::kVector, Object3D::type_id},      // 4
        {&rotation, AnimationChannel::kRotation, Object3D::type_id},  // 5 fits
        {&vector, AnimationChannel::kRotation, Object3D::type_id},    // 6
        {nullptr, AnimationChannel::kFloat, Object3D::type_id},       // 7 no controller
    });
    const struct {
        std::size_t channel;
        bool writes_float, writes_vector, writes_matrix;
    } cases[] = {
        {0, true, false, false},  {1, false, false, false},    {2, false, false, false}, {3, false, true, false},
        {4, false, false, false}, {5, false, false, true},     {6, false, false, false}, {7, false, false, false},
        {8, false, false, false}, {1000, false, false, false},
    };
    for (const auto& c : cases) {
        float f = -7;
        Vector3 v(-7, -7, -7);
        Matrix m(-7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7);
        const Matrix untouched = m;
        node.evaluate_float(c.channel, &f);
        node.evaluate_vector3(c.channel, &v);
        node.evaluate_rotation(c.channel, &m);
        EXPECT_EQ(f, c.writes_float ? 0.5f : -7.0f) << c.channel;
        EXPECT_EQ(v, c.writes_vector ? Vector3(1, 2, 3) : Vector3(-7, -7, -7)) << c.channel;
        EXPECT_EQ(m, c.writes_matrix ? turned : untouched) << c.channel;
    }
    EXPECT_TRUE(node.has_controller(1));
    EXPECT_FALSE(node.has_controller(7));
    EXPECT_FALSE(node.has_controller(8));
}

TEST_F(AnimatableTest, CopiedChannelsTheOwnerRejectsBecomeEmptyOrAreDropped)
{
    FixedVector v;
    constexpr std::uint32_t kCameraOnly = 0x46BF31A7;  // a class id a plain node does not accept
    const AnimationChannel accepted{&v, AnimationChannel::kVector, Object3D::type_id};
    const AnimationChannel by_base{&v, AnimationChannel::kVector, Animatable::type_id};
    const AnimationChannel rejected{&v, AnimationChannel::kVector, kCameraOnly};
    const struct {
        const char* what;
        std::vector<AnimationChannel> source;
        std::vector<AnimationChannel> expected;
    } cases[] = {
        {"a rejected middle channel stays as an empty one",
         {accepted, rejected, by_base},
         {accepted, AnimationChannel{}, by_base}},
        {"a rejected last channel is dropped", {accepted, by_base, rejected}, {accepted, by_base}},
        {"trailing empty channels go with it", {accepted, rejected, AnimationChannel{}, rejected}, {accepted}},
        {"all rejected leaves none", {rejected, rejected}, {}},
        {"nothing copies to nothing", {}, {}},
    };
    for (const auto& c : cases) {
        Object3D node;
        node.assign_channels({accepted, accepted, accepted, accepted, accepted});  // replaced entirely
        node.assign_channels(c.source);
        EXPECT_EQ(node.channels(), c.expected) << c.what;
    }
}

TEST_F(AnimatableTest, AssignTakesTheNameAndChannelsButKeepsTheTimeRamp)
{
    FixedFloat f;
    TimeRamp own_ramp, other_ramp;
    Object3D source, target;
    source.set_name("wheel");
    source.assign_channels({{&f, AnimationChannel::kFloat, Object3D::type_id}});
    source.set_time_ramp(&other_ramp);
    target.set_time_ramp(&own_ramp);
    target.assign(source);
    EXPECT_EQ(target.name(), "wheel");
    EXPECT_EQ(target.channels(), source.channels());
    EXPECT_EQ(target.time_ramp(), &own_ramp);
    target.assign(target);  // assigning to itself keeps everything
    EXPECT_EQ(target.channels(), source.channels());
    target.set_time_ramp(nullptr);
    EXPECT_EQ(target.time_ramp(), &TimeRamp::identity());
}

TEST(TimeRamp, RunsAtItsRateFromTheLastChange)
{
    SetApplicationClock clock(10);
    TimeRamp ramp;
    ramp.rate = 2;
    ramp.set_value(5);
    clock.set(12, 0.25f);
    EXPECT_EQ(ramp.time(), 9.0f);
    EXPECT_EQ(ramp.delta(), 0.5f);
    ramp.set_rate(0);
    clock.set(20);
    EXPECT_EQ(ramp.time(), 9.0f);
    ramp.set_rate(-1);  // runs backwards from where it stood
    clock.set(21);
    EXPECT_EQ(ramp.time(), 8.0f);
    EXPECT_EQ(TimeRamp::identity().time(), 21.0f);
    const TimeRamp fresh;
    EXPECT_EQ(fresh.start, 0.0f);
    EXPECT_EQ(fresh.value, 0.0f);
    EXPECT_EQ(fresh.rate, 1.0f);
}

TEST(TimeRamp, WithoutAnApplicationClockTimeStandsAtZero)
{
    ASSERT_EQ(ApplicationClock::installed(), nullptr);
    TimeRamp ramp{3, 1, 2};
    EXPECT_EQ(ramp.time(), -5.0f);
    EXPECT_EQ(ramp.delta(), 0.0f);
}

TEST_F(AnimatableTest, AnimationDataKeepsItsBlockAndResolvesItsObjects)
{
    std::string block = u32_bytes(0xDEADBEEF) + u32_bytes(7);
    const std::string data =
        std::string("anim\0", 5) + block + u32_bytes(4) + u32_bytes(2) + u32_bytes(0) + u32_bytes(3) + u32_bytes(2);
    const std::string file = u32_bytes(3) + record(AnimationData::type_id, 1, data) +
                             record(Object3D::type_id, 2, plain_node_data("n", 0)) +
                             record(FixedFloat().class_id(), 3, std::string("f\0", 2));
    const auto database = load_file(file);
    const auto& anim = dynamic_cast<AnimationData&>(*database->objects()[0]);
    auto* node = dynamic_cast<Object3D*>(database->objects()[1].get());
    EXPECT_EQ(anim.stored_block, (std::array<std::uint32_t, 2>{0xDEADBEEF, 7}));
    // The controller is no animatable: its reference resolves to null.
    EXPECT_EQ(anim.objects, (std::vector<Animatable*>{node, nullptr, nullptr, node}));
    EXPECT_TRUE(anim.is_a(AnimationData::type_id));
    EXPECT_TRUE(anim.is_a(PersistentObject::type_id));
    EXPECT_FALSE(anim.is_a(Animatable::type_id));
}

TEST_F(AnimatableTest, AnimationDataRoundTripsAndRefusesCountsBeyondItsRecord)
{
    // Numbered as a writer numbers them: the node gets its id when the list names it.
    const std::string good = u32_bytes(2) +
                             record(AnimationData::type_id, 2,
                                    std::string("a\0", 2) + u32_bytes(1) + u32_bytes(2) + u32_bytes(1) + u32_bytes(1)) +
                             record(Object3D::type_id, 1, plain_node_data("n", 0));
    EXPECT_EQ(save_file(*load_file(good)), good);
    for (const std::uint32_t count : {2u, 0x40000000u, 0xFFFFFFFFu}) {
        const std::string bad = u32_bytes(1) + record(AnimationData::type_id, 1,
                                                      std::string("a\0", 2) + u32_bytes(1) + u32_bytes(2) +
                                                          u32_bytes(count) + u32_bytes(0));
        EXPECT_THROW(load_file(bad), std::runtime_error) << count;
    }
}

}  // namespace
}  // namespace qrn
