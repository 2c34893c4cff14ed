#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/render/renderable.h"
#include "engine/scene/object3d.h"
#include "engine/scene/renderable_object3d.h"
#include "engine/script/script.h"
#include "engine/script/string_value.h"
#include "scene_support.h"

namespace qrn {
namespace {

using corvane_test::record;
using corvane_test::u32_bytes;
using namespace qrn::testing;

// Remembers the nodes it visits, in order.
class Recorder final : public HierarchyVisitor {
public:
    void visit(Object3D& node) override { visited.push_back(node.name()); }
    std::vector<std::string> visited;
};

// A controller whose track depends on two nodes.
class DependentFloat final : public FloatController {
public:
    std::uint32_t class_id() const override { return 0x7E572010; }
    void value_at(const TimeRamp*, float* out) const override { *out = 1; }
    void collect_dependencies(std::vector<Object3D*>& list) const override { list.insert(list.end(), {a, b}); }
    Object3D* a = nullptr;
    Object3D* b = nullptr;
};

ValueList numbers(std::initializer_list<float> values)
{
    ValueList list;
    for (float v : values) list.push_back(Float::create(v));
    return list;
}

TEST(Object3DScript, MembersAreListedInTheirOrder)
{
    Object3D node;
    EXPECT_EQ(member_names(node),
              (std::vector<std::string>{"name", "set_position", "position", "set_rotation", "rotation"}));
    Drawable drawable;
    EXPECT_EQ(member_names(drawable), (std::vector<std::string>{"name", "set_position", "position", "set_rotation",
                                                                "rotation", "set_visibility", "visibility"}));
}

TEST(Object3DScript, SetPositionTakesNumbersInOrderOrOneVector)
{
    const Vector3 start(7, 8, 9);
    const struct {
        const char* what;
        ValueList arguments;
        const char* outcome;
        Vector3 position;
    } cases[] = {
        {"no argument moves to the origin", {}, "Void", {0, 0, 0}},
        {"one number is x", numbers({1}), "Void", {1, 0, 0}},
        {"two numbers", numbers({1, 2}), "Void", {1, 2, 0}},
        {"three numbers", numbers({1, 2, 3}), "Void", {1, 2, 3}},
        {"a fourth number is ignored", numbers({1, 2, 3, 4}), "Void", {1, 2, 3}},
        {"integers count as numbers", {Integer::create(4), Integer::create(-5)}, "Void", {4, -5, 0}},
        {"a vector and further numbers ignore the numbers",
         {ScriptMath::VectorValue::create({5, 6, 7}), Float::create(1), Float::create(2)},
         "Void",
         {5, 6, 7}},
        {"a string first", {String::create("a")}, "ScriptError: X value not a number", start},
        {"a string second", {Float::create(1), String::create("a")}, "ScriptError: Y value not a number", start},
        {"a string third",
         {Float::create(1), Float::create(2), String::create("a")},
         "ScriptError: Z value not a number",
         start},
        {"a vector second",
         {Float::create(1), ScriptMath::VectorValue::create({1, 1, 1})},
         "ScriptError: Y value not a number",
         start},
        {"Void first", {Void::instance()}, "ScriptError: X value not a number", start},
    };
    for (const auto& c : cases) {
        Object3D node;
        node.set_position(start);
        node.update_world_transform();
        EXPECT_EQ(call_member(node, "set_position", ValueList(c.arguments)), c.outcome) << c.what;
        EXPECT_EQ(node.position(), c.position) << c.what;
        // A move marks the transforms stale; a refused one leaves them current.
        EXPECT_EQ(node.cache_flags() & Object3D::kTransformStale, c.position == start ? 0u : 1u) << c.what;
    }
}

TEST(Object3DScript, SetRotationTakesOneRotationOrThreeAnglesInDegrees)
{
    Matrix turned;
    turned.set_rotation(0.5f, 0, 0);
    Matrix quarter_z;
    quarter_z.set_rotation(0 * (3.1415927f * 0.0055555557f), 0 * (3.1415927f * 0.0055555557f),
                           90 * (3.1415927f * 0.0055555557f));
    Matrix mixed;
    mixed.set_rotation(10 * (3.1415927f * 0.0055555557f), 20 * (3.1415927f * 0.0055555557f),
                       30 * (3.1415927f * 0.0055555557f));
    const GQuat q = GQuat::from_axis_angle({0, 1, 0}, 1.0f);
    const struct {
        const char* what;
        ValueList arguments;
        const char* outcome;
        Matrix orientation;
    } cases[] = {
        {"yaw, pitch and roll in degrees", numbers({0, 0, 90}), "Void", quarter_z},
        {"in argument order", numbers({10, 20, 30}), "Void", mixed},
        {"one rotation value", {ScriptMath::RotationValue::create(q)}, "Void", q.to_matrix()},
        {"no argument does nothing", {}, "Void", turned},
        {"one number does nothing", numbers({90}), "Void", turned},
        {"two numbers do nothing", numbers({90, 0}), "Void", turned},
        {"four numbers do nothing", numbers({90, 0, 0, 0}), "Void", turned},
        {"a string yaw",
         {String::create("a"), Float::create(0), Float::create(0)},
         "runtime_error: Yaw is not a number",
         turned},
        {"a string pitch",
         {Float::create(0), String::create("a"), Float::create(0)},
         "runtime_error: Pitch as not a number",
         turned},
        {"a string roll",
         {Float::create(0), Float::create(0), String::create("a")},
         "runtime_error: Roll is not a number",
         turned},
        {"a rotation among three",
         {ScriptMath::RotationValue::create(q), Float::create(0), Float::create(0)},
         "runtime_error: Yaw is not a number",
         turned},
    };
    for (const auto& c : cases) {
        Object3D node;
        node.set_local_orientation(turned);
        EXPECT_EQ(call_member(node, "set_rotation", ValueList(c.arguments)), c.outcome) << c.what;
        EXPECT_EQ(node.local_orientation(), c.orientation) << c.what;
    }
}

TEST(Object3DScript, WrongAngleKindsThrowAPlainRuntimeErrorNotAScriptError)
{
    Object3D node;
    MemberList members;
    node.bind(ScopeHandle(), members);
    ValueList arguments{Float::create(0), String::create("a"), Float::create(0)};
    for (auto& [name, value] : members) {
        if (name != "set_rotation") continue;
        try {
            value->call(arguments, value);
            ADD_FAILURE() << "no exception";
        } catch (const ScriptError&) {
            ADD_FAILURE() << "a script error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Pitch as not a number");
        }
    }
}

TEST(Object3DScript, PositionRotationAndVisibilityAnswers)
{
    Drawable node;
    node.set_name("lamp");
    node.set_position({1, -2, 3});
    Matrix turned;
    turned.set_rotation(0, 0, 1.5707964f);
    node.set_local_orientation(turned);
    GQuat expected;
    expected.from_matrix(turned);
    const std::string rotation = "Rotation " + std::to_string(expected.x) + " " + std::to_string(expected.y) + " " +
                                 std::to_string(expected.z) + " " + std::to_string(expected.w);
    const struct {
        const char* method;
        ValueList arguments;
        const char* outcome;
        bool visible_after;
    } cases[] = {
        {"position", numbers({5}), "Vector 1.000000 -2.000000 3.000000", true},
        {"visibility", {}, "Boolean true", true},
        {"set_visibility", {Integer::create(0)}, "Void", false},
        {"visibility", {}, "Boolean false", false},
        {"set_visibility", {}, "Void", false},  // no argument changes nothing
        {"set_visibility", {Boolean::instance(true), Boolean::instance(false)}, "Void", true},
        {"visibility", numbers({1}), "Boolean true", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call_member(node, c.method, ValueList(c.arguments)), c.outcome) << c.method;
        EXPECT_EQ(node.is_visible(), c.visible_after) << c.method;
    }
    EXPECT_EQ(call_member(node, "rotation", {}), rotation);
    EXPECT_EQ(node.name(), "lamp");
    EXPECT_EQ(node.cast(Object3D::type_id), static_cast<Object3D*>(&node));
    EXPECT_EQ(node.cast(RenderableObject3D::type_id), nullptr);
    EXPECT_TRUE(node.is_a(RenderableObject3D::type_id));
    EXPECT_TRUE(node.is_a(Object3D::type_id));
    EXPECT_TRUE(node.is_a(Animatable::type_id));
    EXPECT_EQ(node.class_id(), Object3D::type_id);
}

void load_script(Script& script, const std::string& text)
{
    Archive archive = corvane_test::fixed_archive("nodes.qsf", text);
    script.load(archive);
}

TEST(Object3DUpdate, TheScriptUpdateGetsTheRampTimeAndTheScaledDelta)
{
    SetApplicationClock clock(10, 0);
    TimeRamp ramp;
    ramp.rate = 2;
    ramp.set_value(5);
    Object3D node;
    node.set_name("Crane");
    node.set_time_ramp(&ramp);
    Object3D plain;
    plain.set_name("Plain");
    {
        Script script;
        script.add_scriptable(&node);
        script.add_scriptable(&plain);
        load_script(script, R"(
            import Crane as Animated, Plain;
            declare seen_t, seen_dt, calls;
            interface Animated { update(t, dt) { seen_t := t; seen_dt := dt; calls := calls + 1; set_position(t, dt, 0); } }
            init() { calls := 0; }
        )");
        const ValueHandle init = script.context()->lookup("init", true);
        ValueList none;
        init->call(none, init);
        ASSERT_TRUE(node.update_callback());
        EXPECT_FALSE(plain.update_callback());  // its scope defines no "update"

        clock.set(12, 0.25f);
        node.update_transforms();
        const auto number = [&](const char* name) {
            const ValueHandle value = script.context()->lookup(name, true)->value(ValueHandle());
            return static_cast<const NumberValue&>(*value).float_value();
        };
        EXPECT_EQ(number("seen_t"), 9.0f);
        EXPECT_EQ(number("seen_dt"), 0.5f);
        EXPECT_EQ(number("calls"), 1.0f);
        // What the callback moved is in the world matrix of the same update.
        EXPECT_EQ(node.world_matrix().translation(), Vector3(9, 0.5f, 0));
    }
    // The script's end detaches the node.
    EXPECT_FALSE(node.update_callback());
    node.update_transforms();
}

TEST(Object3DTransforms, AChildRecomputesOnlyAtItsOwnUpdate)
{
    Object3D parent, child;
    child.set_parent(&parent);
    child.set_position({1, 0, 0});
    parent.update_transforms();
    child.update_transforms();
    EXPECT_EQ(child.cache_flags(), 2u);  // bit 1 belongs to others and stays
    const Matrix before = child.world_matrix();

    Matrix turn;
    turn.set_rotation(0, 0, 1.5707964f);
    parent.set_local_orientation(turn);
    parent.set_position({10, 0, 0});
    parent.update_transforms();
    EXPECT_EQ(child.world_matrix(), before);
    EXPECT_EQ(child.cache_flags(), 3u);
    child.update_transforms();
    EXPECT_NEAR(child.world_matrix().translation().x, 10.0f, 1e-5f);
    EXPECT_NEAR(child.world_matrix().translation().y, 1.0f, 1e-5f);
    EXPECT_NEAR(child.world_matrix().m[0][1], 1.0f, 1e-6f);  // the child's x axis turned with the parent
    EXPECT_EQ(child.world_matrix().m[0][3], 0.0f);
    EXPECT_EQ(child.world_matrix().m[3][3], 1.0f);
    // Without a change, a second update leaves the matrices alone.
    child.update_transforms();
    EXPECT_EQ(child.cache_flags(), 2u);
}

TEST(Object3DTransforms, TheOffsetMatrixComesBeforeTheWorldMatrix)
{
    Object3D node;
    Matrix turn;
    turn.set_rotation(0, 0, 1.5707964f);
    node.set_local_orientation(turn);
    node.set_position({5, 0, 0});
    Matrix offset;
    offset.set_translation({1, 0, 0});
    node.set_offset_matrix(offset);
    node.update_world_transform();
    EXPECT_EQ(node.world_matrix().translation(), Vector3(5, 0, 0));
    EXPECT_NEAR(node.object_to_world().translation().x, 5.0f, 1e-6f);
    EXPECT_NEAR(node.object_to_world().translation().y, 1.0f, 1e-6f);
}

TEST(Object3DTransforms, PrunedNodesAndTheirSubtreesAreNotVisited)
{
    Object3D root, a, b, a1, a2, b1;
    const std::pair<Object3D*, const char*> names[] = {{&root, "root"}, {&a, "a"},   {&b, "b"},
                                                       {&a1, "a1"},     {&a2, "a2"}, {&b1, "b1"}};
    for (auto [node, name] : names) node->set_name(name);
    a.set_parent(&root);
    b.set_parent(&root);
    a1.set_parent(&a);
    a2.set_parent(&a);
    b1.set_parent(&b);
    Recorder all;
    root.accept(all);
    EXPECT_EQ(all.visited, (std::vector<std::string>{"root", "a", "a1", "a2", "b", "b1"}));
    a.prune = true;
    Recorder some;
    root.accept(some);
    EXPECT_EQ(some.visited, (std::vector<std::string>{"root", "b", "b1"}));
    root.prune = true;
    Recorder none;
    root.accept(none);
    EXPECT_TRUE(none.visited.empty());
}

TEST(Object3DTransforms, LookAtTurnsMinusZToTheTargetWithAFallbackAxis)
{
    const struct {
        const char* what;
        Vector3 target, up, x, y, z;
    } cases[] = {
        {"target straight below, up z", {0, 0, -5}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {"target on the x axis, up x", {3, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {-1, 0, 0}},
        {"target on the y axis, up y", {0, 4, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"target at the node, up z", {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}},
        // A target at the node gives no view direction: x comes from up's components alone.
        {"x smallest, z not", {0, 0, 0}, {0.1f, 0.2f, 1}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"x below y, z smallest", {0, 0, 0}, {1, 2, 0.5f}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}},
        {"y below x, z smallest", {0, 0, 0}, {2, 1, 0.5f}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}},
        {"y below x and z", {0, 0, 0}, {2, 1, 3}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}},
        {"an ordinary view", {0, -10, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        Object3D node;
        Matrix before(1, 2, 3, 11, 4, 5, 6, 12, 7, 8, 9, 13, 14, 15, 16, 17);
        node.set_local_orientation(before);
        node.update_world_transform();
        node.look_at(c.target, c.up);
        const Matrix& m = node.local_orientation();
        const Vector3 rows[3] = {c.x, c.y, c.z};
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR(m.m[r][0], rows[r].x, 1e-6f) << c.what << " row " << r;
            EXPECT_NEAR(m.m[r][1], rows[r].y, 1e-6f) << c.what << " row " << r;
            EXPECT_NEAR(m.m[r][2], rows[r].z, 1e-6f) << c.what << " row " << r;
            EXPECT_EQ(m.m[r][3], before.m[r][3]) << c.what;  // the fourth column stays
        }
        for (int k = 0; k < 4; ++k) EXPECT_EQ(m.m[3][k], before.m[3][k]) << c.what;  // and so does row 3
        EXPECT_EQ(node.cache_flags() & Object3D::kTransformStale, 0u) << c.what;     // no dirty flag
    }
}

TEST(Object3DHierarchy, ANodeNeverBecomesItsOwnAncestor)
{
    Object3D root, child, grandchild, other;
    child.set_parent(&root);
    grandchild.set_parent(&child);
    const struct {
        const char* what;
        Object3D* node;
        Object3D* parent;
    } refused[] = {
        {"itself", &root, &root},
        {"its child", &root, &child},
        {"its grandchild", &root, &grandchild},
        {"a child under its own child", &child, &grandchild},
    };
    for (const auto& c : refused) {
        EXPECT_THROW(c.node->set_parent(c.parent), std::invalid_argument) << c.what;
    }
    EXPECT_EQ(root.parent(), nullptr);
    EXPECT_EQ(root.children(), std::vector<Object3D*>{&child});
    EXPECT_EQ(child.parent(), &root);
    EXPECT_EQ(child.children(), std::vector<Object3D*>{&grandchild});
    // A null parent keeps the old one; a new parent moves the node to the end of its children.
    grandchild.set_parent(nullptr);
    EXPECT_EQ(grandchild.parent(), &child);
    other.set_parent(&root);
    grandchild.set_parent(&root);
    EXPECT_EQ(root.children(), (std::vector<Object3D*>{&child, &other, &grandchild}));
    EXPECT_TRUE(child.children().empty());
    grandchild.remove_from_parent();
    EXPECT_EQ(grandchild.parent(), nullptr);
    EXPECT_EQ(root.children(), (std::vector<Object3D*>{&child, &other}));
    grandchild.remove_from_parent();  // no parent: nothing happens
}

TEST(Object3DHierarchy, DeletingAParentLeavesRootsAndDeletingAChildUnlinksIt)
{
    auto parent = std::make_unique<Object3D>();
    Object3D first, last;
    first.set_parent(parent.get());
    {
        Object3D middle;
        middle.set_parent(parent.get());
        last.set_parent(parent.get());
    }
    EXPECT_EQ(parent->children(), (std::vector<Object3D*>{&first, &last}));
    parent.reset();
    EXPECT_EQ(first.parent(), nullptr);
    EXPECT_EQ(last.parent(), nullptr);
}

TEST(Object3DHierarchy, DependenciesAreTheChannelsThenTheParent)
{
    Object3D parent, a, b, node;
    DependentFloat track;
    track.a = &a;
    track.b = &b;
    FixedVector plain;
    node.assign_channels({{&plain, AnimationChannel::kVector, Object3D::type_id},
                          {nullptr, AnimationChannel::kEmpty, 0},
                          {&track, AnimationChannel::kFloat, Object3D::type_id}});
    node.set_parent(&parent);
    std::vector<Object3D*> list;
    node.collect_dependencies(list);
    EXPECT_EQ(list, (std::vector<Object3D*>{&a, &b, &parent}));
}

TEST(Object3DCopy, KeepsTransformsAndFlagsButNotTheLinks)
{
    SetApplicationClock clock(1, 0.1f);
    FixedVector move({1, 1, 1});
    TimeRamp ramp;
    Object3D parent, original, child;
    original.set_name("original");
    original.assign_channels({{&move, AnimationChannel::kVector, Object3D::type_id},
                              {&move, AnimationChannel::kVector, 0x46BF31A7}});  // a camera channel
    original.set_time_ramp(&ramp);
    original.set_parent(&parent);
    child.set_parent(&original);
    original.prune = true;
    parent.set_position({0, 5, 0});
    parent.update_world_transform();
    original.update_world_transform();
    original.set_position({2, 0, 0});  // stale again: the copy must take the flags over

    const Object3D copy(original);
    EXPECT_EQ(copy.name(), "original");
    EXPECT_EQ(copy.parent(), nullptr);
    EXPECT_TRUE(copy.children().empty());
    EXPECT_EQ(copy.channels().size(), 1u);
    EXPECT_EQ(copy.time_ramp(), &TimeRamp::identity());
    EXPECT_TRUE(copy.prune);
    EXPECT_EQ(copy.cache_flags(), original.cache_flags());
    EXPECT_EQ(copy.world_matrix(), original.world_matrix());
    EXPECT_EQ(copy.position(), Vector3(2, 0, 0));
    EXPECT_FALSE(copy.update_callback());
    EXPECT_EQ(parent.children(), std::vector<Object3D*>{&original});

    Object3D settled(original);
    settled.replace_cache_flags(0);
    settled.update_world_transform();  // nothing stale: the copied world matrix stays
    EXPECT_EQ(settled.world_matrix().translation(), Vector3(0, 5, 0));
}

class Object3DRecords : public ::testing::Test {
protected:
    void SetUp() override { register_scene_test_classes(); }
};

TEST_F(Object3DRecords, ANodeRecordRoundTripsByteForByte)
{
    Matrix offset(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 3, 4, 5, 1);
    Matrix orientation;
    orientation.set_rotation(0.1f, 0.2f, 0.3f);
    orientation.m[0][3] = 0.5f;  // a fourth column as an exporter may leave it
    const std::string file = u32_bytes(3) + record(FixedVector().class_id(), 1, std::string("track\0", 6)) +
                             record(Object3D::type_id, 2, plain_node_data("root", 0, {9, 8, 7})) +
                             record(Object3D::type_id, 3,
                                    node_data("arm", 1, channel_entry(1, AnimationChannel::kVector, Object3D::type_id),
                                              offset, orientation, {1.5f, -2, 1e-3f}, 2));
    const auto database = load_file(file);
    const auto& arm = dynamic_cast<Object3D&>(*database->objects()[2]);
    EXPECT_EQ(arm.offset_matrix(), offset);
    EXPECT_EQ(arm.local_orientation(), orientation);
    EXPECT_EQ(arm.position(), Vector3(1.5f, -2, 1e-3f));
    EXPECT_EQ(arm.parent(), database->objects()[1].get());
    EXPECT_EQ(save_file(*database), file);
}

TEST_F(Object3DRecords, ChildrenJoinTheirParentInTheOrderTheDatabaseListsThem)
{
    const std::string file = u32_bytes(4) + record(Object3D::type_id, 4, plain_node_data("second", 2, {0, 1, 0})) +
                             record(Object3D::type_id, 2, plain_node_data("parent", 0, {10, 0, 0})) +
                             record(Object3D::type_id, 1, plain_node_data("first", 2)) +
                             record(Object3D::type_id, 3, plain_node_data("third", 2));
    const auto database = load_file(file);
    auto node = [&](std::size_t k) { return dynamic_cast<Object3D*>(database->objects()[k].get()); };
    EXPECT_EQ(node(1)->children(), (std::vector<Object3D*>{node(0), node(2), node(3)}));
    // post_load computed each world matrix from the parent's as it stood then.
    EXPECT_EQ(node(0)->world_matrix().translation(), Vector3(0, 1, 0));
    EXPECT_EQ(node(1)->world_matrix().translation(), Vector3(10, 0, 0));
    EXPECT_EQ(node(2)->world_matrix().translation(), Vector3(10, 0, 0));
    EXPECT_EQ(node(3)->cache_flags() & Object3D::kTransformStale, 0u);
}

TEST_F(Object3DRecords, ParentReferencesThatFormALoopFailToLoad)
{
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"a node its own parent", u32_bytes(1) + record(Object3D::type_id, 1, plain_node_data("self", 1))},
        {"two nodes each the other's parent", u32_bytes(2) + record(Object3D::type_id, 1, plain_node_data("a", 2)) +
                                                  record(Object3D::type_id, 2, plain_node_data("b", 1))},
        {"a loop of three under a root", u32_bytes(4) + record(Object3D::type_id, 1, plain_node_data("a", 3)) +
                                             record(Object3D::type_id, 2, plain_node_data("b", 1)) +
                                             record(Object3D::type_id, 3, plain_node_data("c", 2)) +
                                             record(Object3D::type_id, 4, plain_node_data("root", 0))},
    };
    for (const auto& c : cases) {
        try {
            load_file(c.file);
            ADD_FAILURE() << c.what << " loaded";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("form a loop"), std::string::npos) << c.what;
        }
    }
}

TEST_F(Object3DRecords, AParentOfAnotherClassResolvesToNull)
{
    const std::string file = u32_bytes(2) + record(FixedFloat().class_id(), 1, std::string("f\0", 2)) +
                             record(Object3D::type_id, 2, plain_node_data("n", 1));
    const auto database = load_file(file);
    EXPECT_EQ(dynamic_cast<Object3D&>(*database->objects()[1]).parent(), nullptr);
}

}  // namespace
}  // namespace qrn
