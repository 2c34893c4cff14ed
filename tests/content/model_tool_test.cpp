// Scene descriptions made into model files: the objects they build, the file
// framing, the built renderer cube, and the errors of bad descriptions.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <cstring>

#include "engine/image/general_image_parser.h"
#include "engine/io/archive_values.h"
#include "engine/math/vector3.h"
#include "engine/mesh/geometry.h"
#include "engine/mesh/topology.h"
#include "engine/persist/object_database.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/scene/bezier_group.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/halo.h"
#include "engine/scene/key_controllers.h"
#include "engine/scene/look_at_controllers.h"
#include "engine/scene/model.h"
#include "engine/scene/particle_effectors.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/scene_partition.h"
#include "engine/scene/sound.h"
#include "engine/scene/sound_object3d.h"
#include "tools/lib/memory_store.h"
#include "tools/lib/model_file.h"
#include "tools/lib/output_file.h"
#include "tools/lib/scene_description.h"

namespace qrn::tools::testing {
namespace {

using ::testing::HasSubstr;

class ModelTool : public ::testing::Test {
protected:
    SceneObjects build(const std::string& text) { return build_scene(ZmlSource("t.scene", text)); }

    std::unique_ptr<ObjectDatabase> load(const std::string& bytes)
    {
        auto database = std::make_unique<ObjectDatabase>();
        Archive archive = reading_archive("t.quorin", bytes);
        database->load_content(archive);
        return database;
    }

    EngineContext context_{""};
};

// The object id of each record of a model file, in file order.
std::vector<std::uint32_t> object_ids(const std::string& bytes)
{
    std::vector<std::uint32_t> ids;
    Archive file = reading_archive("ids", bytes);
    const auto count = read_value<std::uint32_t>(file);
    for (std::uint32_t i = 0; i < count; ++i) {
        read_value<std::uint32_t>(file);
        ids.push_back(read_value<std::uint32_t>(file));
        file.set_position(read_value<std::uint32_t>(file), Archive::kRelative);
    }
    return ids;
}

const std::string kCube = std::string(CORVANE_TESTDATA_DIR) + "/renderer/cube.quorin";

TEST_F(ModelTool, TheBuiltCubeLoadsResolvesItsReferencesAndSavesBackByteForByte)
{
    const std::string bytes = read_file(kCube);
    const auto database = load(bytes);
    const auto& objects = database->objects();
    std::vector<const PersistentObject*> order;
    for (const auto& object : objects) order.push_back(object.get());
    EXPECT_EQ(model_file(order), bytes);
    // Ids count from 1 in file order: every object comes after those it names.
    std::vector<std::uint32_t> expected(objects.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = std::uint32_t(i + 1);
    EXPECT_EQ(object_ids(bytes), expected);

    const Model* cube = nullptr;
    for (const auto& object : objects) {
        if (object->is_a(Model::type_id)) cube = dynamic_cast<const Model*>(object.get());
    }
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->name(), "cube");
    ASSERT_NE(cube->material_group(), nullptr);
    ASSERT_EQ(cube->material_group()->materials.size(), 2u);
    const Material* mapped = cube->material_group()->materials[1];
    EXPECT_EQ(mapped->flags & Material::kTwoSided, Material::kTwoSided);
    const auto* texture = dynamic_cast<const SimpleTexture*>(mapped->maps[Material::kDiffuse]);
    ASSERT_NE(texture, nullptr);
    const auto* image = dynamic_cast<const GeneralImageParser*>(texture->image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->file_name(), "probe");
    EXPECT_EQ(image->name(), "probe");
    ASSERT_NE(cube->light_set(), nullptr);
    // Five painted faces in one batch, the mapped one in another.
    ASSERT_EQ(cube->batches().size(), 2u);
    EXPECT_EQ(cube->batches()[0].primitive_count, 10u);
    EXPECT_EQ(cube->batches()[1].primitive_count, 2u);
    EXPECT_EQ(cube->batches()[1].first_index, 30u);
    EXPECT_EQ(cube->material_indices(), (std::vector<std::uint32_t>{0, 1}));
}

TEST_F(ModelTool, FacesTakeTheirColoursAndMaterialsAndTextsKeepTheirEscapedLineEnds)
{
    const SceneObjects scene = build(
        "<scene>\n"
        "  <material name=\"a\"/>\n  <material name=\"b\"/>\n"
        "  <dummy name=\"root\" position=\"1 2 3\"/>\n"
        "  <model name=\"panel\" parent=\"root\" primitive=\"quad\" size=\"4 2\" colours=\"102030\" materials=\"a b\" faces=\"1\">\n"
        "    <text>sound\\r\\nvolume: 1\\\\2</text>\n"
        "  </model>\n"
        "</scene>\n");
    const std::string bytes = model_file(scene.file_order());
    ASSERT_NO_THROW(check_model_file("t.quorin", bytes, scene.file_order()));
    const auto database = load(bytes);
    const auto& objects = database->objects();
    const auto& model = dynamic_cast<const Model&>(*objects.back());
    EXPECT_EQ(model.text(), "sound\r\nvolume: 1\\2");
    EXPECT_EQ(model.parent()->name(), "root");
    EXPECT_EQ(model.material_indices(), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(model.bounds()->max[0], 2.0f);
    EXPECT_EQ(model.bounds()->min[1], -1.0f);
    const auto& geometry = dynamic_cast<const Geometry&>(*objects[3]);
    ASSERT_EQ(geometry.size(), 4u);
    std::uint32_t colour = 0;
    std::memcpy(&colour, geometry.channel_data(1), 4);
    EXPECT_EQ(colour, 0xFF102030u);
}

// Builds the description, writes it, checks it, loads it back and saves the
// loaded objects again: the file must come back byte for byte.
std::unique_ptr<ObjectDatabase> round_trip(const SceneObjects& scene);

// y of (v1 - v0) x (v2 - v0): above zero where a triangle faces up.
float facing_up(const Vector3* v)
{
    return (v[1].z - v[0].z) * (v[2].x - v[0].x) - (v[1].x - v[0].x) * (v[2].z - v[0].z);
}

TEST_F(ModelTool, GridsAndCylindersMakeTheirFacesAndDrawEachMaterialsRunOnce)
{
    const SceneObjects scene = build(
        "<scene>\n  <material name=\"a\"/>\n  <material name=\"b\"/>\n"
        "  <model name=\"ground\" primitive=\"grid\" size=\"4 6\" columns=\"2\" rows=\"3\" colours=\"808080\" materials=\"a\"/>\n"
        "  <model name=\"post\" primitive=\"cylinder\" size=\"1 2\" sides=\"8\" materials=\"a b\"\n"
        "         faces=\"0 0 0 0 0 0 0 0 1 1\"/>\n"
        "  <model name=\"hoop\" primitive=\"ring\" size=\"2 1.5\" sides=\"6\" materials=\"b\"/>\n"
        "</scene>\n");
    const std::string bytes = model_file(scene.file_order());
    ASSERT_NO_THROW(check_model_file("t.quorin", bytes, scene.file_order()));
    const auto database = load(bytes);
    const Model* ground = nullptr;
    const Model* post = nullptr;
    for (const auto& object : database->objects()) {
        if (object->name() == "ground") ground = dynamic_cast<const Model*>(object.get());
        if (object->name() == "post") post = dynamic_cast<const Model*>(object.get());
    }
    ASSERT_TRUE(ground && post);
    ASSERT_EQ(ground->batches().size(), 1u);
    EXPECT_EQ(ground->batches()[0].primitive_count, 12u);  // six cells of two triangles
    EXPECT_EQ(ground->batches()[0].vertex_count, 24u);
    EXPECT_EQ(ground->bounds()->max[2], 3.0f);
    EXPECT_EQ(ground->bounds()->max[1], 0.0f);
    // Eight side quads, then the two octagonal caps as fans of six triangles.
    ASSERT_EQ(post->batches().size(), 2u);
    EXPECT_EQ(post->batches()[0].primitive_count, 16u);
    EXPECT_EQ(post->batches()[1].first_index, 48u);
    EXPECT_EQ(post->batches()[1].primitive_count, 12u);
    EXPECT_EQ(post->batches()[1].vertex_count, 48u);
    EXPECT_NEAR(post->bounds()->radius, std::sqrt(2.0f), 1e-5f);
    // Six flat segments between radius 1.5 and 2, loaded back and saved byte for byte.
    std::vector<const PersistentObject*> order;
    const Model* hoop = nullptr;
    for (const auto& object : database->objects()) {
        order.push_back(object.get());
        if (object->name() == "hoop") hoop = dynamic_cast<const Model*>(object.get());
    }
    EXPECT_EQ(model_file(order), bytes);
    ASSERT_NE(hoop, nullptr);
    ASSERT_EQ(hoop->batches().size(), 1u);
    EXPECT_EQ(hoop->batches()[0].primitive_count, 12u);
    EXPECT_EQ(hoop->batches()[0].vertex_count, 24u);
    EXPECT_NEAR(hoop->bounds()->radius, 2.0f, 1e-5f);
    EXPECT_EQ(hoop->bounds()->max[1], 0.0f);
    EXPECT_EQ(hoop->bounds()->min[1], 0.0f);
    // Like the grid's cells, its triangles turn so that their normal points up.
    const auto* geometry = dynamic_cast<const Geometry*>(database->objects()[order.size() - 6].get());
    ASSERT_NE(geometry, nullptr);
    const auto* p = reinterpret_cast<const Vector3*>(geometry->channel_data(0));
    const auto* ground_cells = dynamic_cast<const Geometry*>(database->objects()[2].get());
    ASSERT_NE(ground_cells, nullptr);
    const auto* g = reinterpret_cast<const Vector3*>(ground_cells->channel_data(0));
    EXPECT_GT(facing_up(p) * facing_up(g), 0.0f);
}

TEST_F(ModelTool, DomesAndArrowsMakeTheirFacesFacingOutAndSaveBackByteForByte)
{
    const SceneObjects scene = build(
        "<scene>\n  <material name=\"a\"/>\n"
        "  <model name=\"sky\" primitive=\"dome\" size=\"3 2\" sides=\"8\" rows=\"3\" materials=\"a\"/>\n"
        "  <model name=\"pointer\" primitive=\"arrow\" size=\"4 1.5\" materials=\"a\"/>\n"
        "</scene>\n");
    const auto database = round_trip(scene);
    const auto& objects = database->objects();
    ASSERT_EQ(objects.size(), 13u);
    const auto& sky = dynamic_cast<const Model&>(*objects[6]);
    const auto& pointer = dynamic_cast<const Model&>(*objects[12]);
    ASSERT_EQ(sky.name(), "sky");
    ASSERT_EQ(pointer.name(), "pointer");

    // Two bands of eight quads, then eight triangles meeting at the pole.
    ASSERT_EQ(sky.batches().size(), 1u);
    EXPECT_EQ(sky.batches()[0].primitive_count, 2u * 8u * 2u + 8u);
    EXPECT_EQ(sky.batches()[0].vertex_count, 2u * 8u * 4u + 8u * 3u);
    EXPECT_EQ(sky.bounds()->min[1], 0.0f);
    EXPECT_NEAR(sky.bounds()->max[1], 2.0f, 1e-5f);
    EXPECT_NEAR(sky.bounds()->max[0], 3.0f, 1e-5f);
    EXPECT_NEAR(sky.bounds()->radius, 3.0f, 1e-5f);
    // Every triangle faces away from the centre, and none lies below the rim.
    const auto& dome = dynamic_cast<const Geometry&>(*objects[1]);
    const auto& dome_indices = dynamic_cast<const Topology&>(*objects[2]).indices;
    const auto* p = reinterpret_cast<const Vector3*>(dome.channel_data(0));
    ASSERT_EQ(dome_indices.size(), 3u * sky.batches()[0].primitive_count);
    for (std::size_t t = 0; t < dome_indices.size(); t += 3) {
        const Vector3 a = p[dome_indices[t]], b = p[dome_indices[t + 1]], c = p[dome_indices[t + 2]];
        const Vector3 u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
        const Vector3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const Vector3 m{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
        EXPECT_GT(n.x * m.x + n.y * m.y + n.z * m.z, 0.0f) << "triangle " << t / 3;
        EXPECT_GE(std::min({a.y, b.y, c.y}), 0.0f);
    }

    // A shaft quad and a head triangle, flat, pointing to +z with the tip at the origin.
    ASSERT_EQ(pointer.batches().size(), 1u);
    EXPECT_EQ(pointer.batches()[0].primitive_count, 3u);
    EXPECT_EQ(pointer.batches()[0].vertex_count, 7u);
    EXPECT_EQ(pointer.bounds()->max[2], 0.0f);
    EXPECT_EQ(pointer.bounds()->min[2], -4.0f);
    EXPECT_EQ(pointer.bounds()->max[0], 0.75f);
    EXPECT_EQ(pointer.bounds()->min[1], 0.0f);
    EXPECT_EQ(pointer.bounds()->max[1], 0.0f);
    const auto& arrow = dynamic_cast<const Geometry&>(*objects[7]);
    const auto& arrow_indices = dynamic_cast<const Topology&>(*objects[8]).indices;
    const auto* q = reinterpret_cast<const Vector3*>(arrow.channel_data(0));
    ASSERT_EQ(arrow_indices.size(), 9u);
    for (std::size_t t = 0; t < arrow_indices.size(); t += 3) {
        const Vector3 v[3] = {q[arrow_indices[t]], q[arrow_indices[t + 1]], q[arrow_indices[t + 2]]};
        EXPECT_GT(facing_up(v), 0.0f) << "triangle " << t / 3;
    }
    // The head spans the full width where the shaft ends, a width before the tip.
    EXPECT_EQ(q[4].z, -1.5f);
    EXPECT_EQ(q[4].x, -0.75f);
    EXPECT_EQ(q[5].z, 0.0f);
    EXPECT_EQ(q[5].x, 0.0f);
}

TEST_F(ModelTool, BezierTracksKeepTheirSlopesAndControlRotationsAndSaveBackByteForByte)
{
    const SceneObjects scene = build(
        "<scene>\n"
        "  <dummy name=\"swing\"/>\n"
        "  <camera name=\"eye\" fov=\"60\"/>\n"
        "  <controller name=\"path\" target=\"swing\" channel=\"position\" interpolation=\"bezier\" cycle=\"yes\">\n"
        "    <key t=\"0\" value=\"0 0 0\" out=\"1 2 3\"/>\n    <key t=\"2\" value=\"4 0 0\" in=\"-1 0 0\"/>\n"
        "  </controller>\n"
        "  <controller name=\"sway\" target=\"swing\" channel=\"rotation\" interpolation=\"bezier\">\n"
        "    <key t=\"0\" value=\"0 0 0\" out=\"0 30 0\"/>\n    <key t=\"1\" value=\"0 90 0\"/>\n"
        "  </controller>\n"
        "  <controller name=\"zoom\" target=\"eye\" channel=\"fov\" interpolation=\"bezier\">\n"
        "    <key t=\"0\" value=\"60\" in=\"-10\" out=\"20\"/>\n    <key t=\"1\" value=\"30\"/>\n"
        "  </controller>\n"
        "</scene>\n");
    const auto database = round_trip(scene);
    const auto& objects = database->objects();
    ASSERT_EQ(objects.size(), 5u);
    const auto& swing = dynamic_cast<const Object3D&>(*objects[0]);
    ASSERT_EQ(swing.channels().size(), 2u);
    EXPECT_EQ(swing.channels()[0].controller, objects[2].get());
    EXPECT_EQ(swing.channels()[1].controller, objects[3].get());
    const auto& eye = dynamic_cast<const Object3D&>(*objects[1]);
    ASSERT_EQ(eye.channels().size(), 3u);
    EXPECT_EQ(eye.channels()[2].controller, objects[4].get());

    const auto& path = dynamic_cast<const BezierVector3Controller&>(*objects[2]);
    ASSERT_EQ(path.keys().size(), 2u);
    EXPECT_TRUE(path.cycle);
    EXPECT_EQ(path.end_time(), 2.0f);
    EXPECT_EQ(path.keys()[0].payload.out.z, 3.0f);
    EXPECT_EQ(path.keys()[0].payload.in.x, 0.0f);  // left out: flat
    EXPECT_EQ(path.keys()[1].payload.in.x, -1.0f);
    EXPECT_EQ(path.keys()[1].payload.value.x, 4.0f);

    // Control rotations in degrees become rotations; one left out is the key's value.
    const auto& sway = dynamic_cast<const QuatBezRotationController&>(*objects[3]);
    ASSERT_EQ(sway.keys().size(), 2u);
    const float sin15 = std::sin(15.0f * std::numbers::pi_v<float> / 180), cos15 = std::cos(15.0f * std::numbers::pi_v<float> / 180);
    EXPECT_NEAR(std::fabs(sway.keys()[0].payload.out.y), sin15, 1e-5f);
    EXPECT_NEAR(sway.keys()[0].payload.out.w, cos15, 1e-5f);
    EXPECT_NEAR(sway.keys()[0].payload.in.w, 1.0f, 1e-6f);
    EXPECT_NEAR(sway.keys()[1].payload.in.w, sway.keys()[1].payload.value.w, 1e-6f);
    EXPECT_NEAR(sway.keys()[1].payload.out.y, sway.keys()[1].payload.value.y, 1e-6f);

    // Angles and slopes of a field of view are in degrees and become radians.
    const auto& zoom = dynamic_cast<const BezierFloatController&>(*objects[4]);
    ASSERT_EQ(zoom.keys().size(), 2u);
    const float degree = std::numbers::pi_v<float> / 180;
    EXPECT_NEAR(zoom.keys()[0].payload.value, 60 * degree, 1e-6f);
    EXPECT_NEAR(zoom.keys()[0].payload.in, -10 * degree, 1e-6f);
    EXPECT_NEAR(zoom.keys()[0].payload.out, 20 * degree, 1e-6f);
    EXPECT_EQ(zoom.keys()[1].payload.out, 0.0f);
}

TEST_F(ModelTool, PartitionsNameTheirDrawablesAndVolumeAndSaveBackByteForByte)
{
    const SceneObjects scene = build(
        "<scene>\n  <material name=\"a\"/>\n"
        "  <model name=\"rock\" primitive=\"box\" materials=\"a\"/>\n"
        "  <halo name=\"glow\" position=\"0 2 0\"/>\n"
        "  <partition name=\"north\" members=\"glow rock\" bounds=\"-1 -2 -3 4 2 0\" position=\"0 0 5\"/>\n"
        "  <partition name=\"empty\" members=\"\" bounds=\"0 0 0 0 0 0\"/>\n"
        "</scene>\n");
    const auto database = round_trip(scene);
    const auto& objects = database->objects();
    ASSERT_EQ(objects.size(), 10u);
    const auto& north = dynamic_cast<const ScenePartition&>(*objects[8]);
    EXPECT_EQ(north.name(), "north");
    ASSERT_EQ(north.members.size(), 2u);
    EXPECT_EQ(north.members[0], objects[7].get());  // in the order named
    EXPECT_EQ(north.members[1], objects[6].get());
    const Bounds& bounds = north.partition_bounds;
    EXPECT_EQ(bounds.min[0], -1.0f);
    EXPECT_EQ(bounds.min[2], -3.0f);
    EXPECT_EQ(bounds.max[0], 4.0f);
    EXPECT_EQ(bounds.max[1], 2.0f);
    EXPECT_NEAR(bounds.radius, std::sqrt(16.0f + 4.0f + 9.0f), 1e-5f);  // the farthest corner
    const auto& empty = dynamic_cast<const ScenePartition&>(*objects[9]);
    EXPECT_TRUE(empty.members.empty());
    EXPECT_EQ(empty.partition_bounds.radius, 0.0f);
}

TEST_F(ModelTool, BezierGroupsKeepTheirCurvesAndLoadMeasuredAndSaveBackByteForByte)
{
    const SceneObjects scene = build(
        "<scene>\n  <dummy name=\"track\"/>\n"
        "  <bezier name=\"route\" parent=\"track\" position=\"1 0 0\">\n"
        "    <curve points=\"0 0 0  1 0 0  2 0 0  3 0 0\"/>\n"
        "    <curve points=\"0 0 0  0 1 0  0 2 0  0 3 0  0 4 0  0 5 0  0 6 0\"/>\n"
        "  </bezier>\n"
        "</scene>\n");
    const auto database = round_trip(scene);
    const auto& objects = database->objects();
    ASSERT_EQ(objects.size(), 2u);
    const auto& route = dynamic_cast<const BezierGroup&>(*objects[1]);
    EXPECT_EQ(route.parent(), objects[0].get());
    ASSERT_EQ(route.curves.size(), 2u);
    ASSERT_EQ(route.curves[0].points.size(), 4u);
    EXPECT_EQ(route.curves[0].points[3].x, 3.0f);
    ASSERT_EQ(route.curves[1].points.size(), 7u);
    EXPECT_EQ(route.curves[1].segment_count(), 2u);
    EXPECT_EQ(route.curves[1].points[6].y, 6.0f);
    // Straight evenly spaced controls: the loaded curves measure their own length.
    EXPECT_NEAR(route.curves[0].total_length, 3.0f, 1e-3f);
    EXPECT_NEAR(route.curves[1].total_length, 6.0f, 1e-3f);
}

TEST_F(ModelTool, HalosAndPositionTracksLoadWithTheirTexturesKeysAndChannels)
{
    const SceneObjects scene = build(
        "<scene>\n"
        "  <texture name=\"flare\"/>\n"
        "  <dummy name=\"beacon\"/>\n"
        "  <halo name=\"glow\" parent=\"beacon\" texture=\"flare\" size=\"2.5\" position=\"0 1 0\"/>\n"
        "  <controller name=\"bob\" target=\"beacon\" channel=\"position\" cycle=\"yes\">\n"
        "    <key t=\"0\" value=\"0 0 0\"/>\n    <key t=\"2\" value=\"0 3 0\"/>\n"
        "  </controller>\n"
        "</scene>\n");
    const std::string bytes = model_file(scene.file_order());
    ASSERT_NO_THROW(check_model_file("t.quorin", bytes, scene.file_order()));
    const auto database = load(bytes);
    const auto& objects = database->objects();
    ASSERT_EQ(objects.size(), 5u);
    const auto& halo = dynamic_cast<const Halo&>(*objects[3]);
    EXPECT_EQ(halo.texture, objects[1].get());
    EXPECT_EQ(halo.size, 2.5f);
    EXPECT_EQ(halo.parent(), objects[2].get());
    const auto& beacon = dynamic_cast<const Object3D&>(*objects[2]);
    ASSERT_EQ(beacon.channels().size(), 1u);
    EXPECT_EQ(beacon.channels()[0].controller, objects[4].get());
    EXPECT_EQ(beacon.channels()[0].kind, AnimationChannel::kVector);
    const auto& track = dynamic_cast<const LinearVector3Controller&>(*objects[4]);
    ASSERT_EQ(track.keys().size(), 2u);
    EXPECT_EQ(track.keys()[1].time, 2.0f);
    EXPECT_EQ(track.keys()[1].payload.y, 3.0f);
    EXPECT_TRUE(track.cycle);
    EXPECT_EQ(track.end_time(), 2.0f);
}

TEST_F(ModelTool, RotationAndFloatTracksDriveTheirChannelsAndSaveBackByteForByte)
{
    const SceneObjects scene = build(
        "<scene>\n"
        "  <dummy name=\"spinner\"/>\n"
        "  <camera name=\"eye\" fov=\"60\"/>\n"
        "  <light name=\"lamp\"/>\n"
        "  <controller name=\"turn\" target=\"spinner\" channel=\"rotation\" cycle=\"yes\">\n"
        "    <key t=\"0\" value=\"0 0 0\"/>\n    <key t=\"4\" value=\"0 90 0\"/>\n"
        "  </controller>\n"
        "  <controller name=\"zoom\" target=\"eye\" channel=\"fov\">\n"
        "    <key t=\"0\" value=\"60\"/>\n    <key t=\"1\" value=\"30\"/>\n"
        "  </controller>\n"
        "  <controller name=\"reach\" target=\"eye\" channel=\"far\"><key t=\"0\" value=\"500\"/></controller>\n"
        "  <controller name=\"dim\" target=\"lamp\" channel=\"intensity\"><key t=\"0\" value=\"0.5\"/></controller>\n"
        "  <controller name=\"tint\" target=\"lamp\" channel=\"colour\"><key t=\"0\" value=\"255 0 0\"/></controller>\n"
        "</scene>\n");
    const auto database = round_trip(scene);
    const auto& objects = database->objects();
    ASSERT_EQ(objects.size(), 8u);
    const auto& spinner = dynamic_cast<const Object3D&>(*objects[0]);
    ASSERT_EQ(spinner.channels().size(), 2u);
    EXPECT_EQ(spinner.channels()[0].controller, nullptr);
    EXPECT_EQ(spinner.channels()[1].controller, objects[3].get());
    EXPECT_EQ(spinner.channels()[1].kind, AnimationChannel::kRotation);
    const auto& turn = dynamic_cast<const QuatLinearRotationController&>(*objects[3]);
    ASSERT_EQ(turn.keys().size(), 2u);
    EXPECT_TRUE(turn.cycle);
    // A quarter turn about y: y and w are sin and cos of 45 degrees, written
    // with w >= 0 (q and -q are the same rotation).
    EXPECT_NEAR(std::fabs(turn.keys()[1].payload.y), std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(turn.keys()[1].payload.w, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(turn.keys()[0].payload.w, 1.0f, 1e-6f);

    struct Expected {
        std::size_t owner, channel, controller;
        std::uint32_t kind, class_id;
    };
    const Expected expected[] = {
        {1, 2, 4, AnimationChannel::kFloat, Camera::type_id},   // fov
        {1, 3, 5, AnimationChannel::kFloat, Camera::type_id},   // far
        {2, 3, 6, AnimationChannel::kFloat, Light::type_id},    // intensity
        {2, 2, 7, AnimationChannel::kVector, Light::type_id},   // colour
    };
    for (const Expected& e : expected) {
        const auto& owner = dynamic_cast<const Object3D&>(*objects[e.owner]);
        ASSERT_GT(owner.channels().size(), e.channel) << owner.name();
        EXPECT_EQ(owner.channels()[e.channel].controller, objects[e.controller].get()) << objects[e.controller]->name();
        EXPECT_EQ(owner.channels()[e.channel].kind, e.kind) << objects[e.controller]->name();
        EXPECT_EQ(owner.channels()[e.channel].class_id, e.class_id) << objects[e.controller]->name();
    }
    const auto& zoom = dynamic_cast<const LinearFloatController&>(*objects[4]);
    ASSERT_EQ(zoom.keys().size(), 2u);
    EXPECT_NEAR(zoom.keys()[1].payload, 30.0f * std::numbers::pi_v<float> / 180.0f, 1e-6f);
    EXPECT_EQ(dynamic_cast<const LinearFloatController&>(*objects[5]).keys()[0].payload, 500.0f);
    EXPECT_EQ(dynamic_cast<const LinearVector3Controller&>(*objects[7]).keys()[0].payload.x, 255.0f);
}

TEST_F(ModelTool, LookAtTracksAimAtTheirNodeAndTextsMayComeAsValues)
{
    const SceneObjects scene = build(
        "<scene>\n"
        "  <material name=\"m\"/>\n"
        "  <model name=\"spot\" primitive=\"box\" materials=\"m\"><text>special</text></model>\n"
        "  <camera name=\"eye\" fov=\"60\" position=\"0 -10 5\"/>\n"
        "  <controller name=\"aim\" target=\"eye\" channel=\"rotation\" look_at=\"spot\"/>\n"
        "  <model name=\"place\" primitive=\"box\" materials=\"m\"><text value='<pickup><spawn type=\"health\"/></pickup>'/></model>\n"
        "</scene>\n");
    const auto database = round_trip(scene);
    const auto& objects = database->objects();
    const Model* spot = nullptr;
    const Model* place = nullptr;
    const Camera* eye = nullptr;
    const LookAtRotationController* aim = nullptr;
    for (const auto& object : objects) {
        if (object->name() == "spot") spot = dynamic_cast<const Model*>(object.get());
        if (object->name() == "place") place = dynamic_cast<const Model*>(object.get());
        if (object->name() == "eye") eye = dynamic_cast<const Camera*>(object.get());
        if (object->name() == "aim") aim = dynamic_cast<const LookAtRotationController*>(object.get());
    }
    ASSERT_TRUE(spot && place && eye && aim);
    EXPECT_EQ(aim->target, spot);
    EXPECT_EQ(aim->owner, eye);
    ASSERT_GE(eye->channels().size(), 2u);
    EXPECT_EQ(eye->channels()[1].controller, aim);
    EXPECT_EQ(eye->channels()[1].kind, AnimationChannel::kRotation);
    EXPECT_EQ(place->text(), "<pickup><spawn type=\"health\"/></pickup>");

    const auto refused = [&](const std::string& body) {
        try {
            build("<scene>\n  <material name=\"m\"/>\n  <dummy name=\"d\"/>\n" + body + "</scene>\n");
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_THAT(refused("  <controller name=\"c\" target=\"d\" channel=\"position\" look_at=\"d\"/>\n"),
                HasSubstr("t.scene(4): <controller>: a look-at controller drives the rotation channel"));
    EXPECT_THAT(refused("  <controller name=\"c\" target=\"d\" channel=\"rotation\" look_at=\"d\"><key t=\"0\" value=\"0 0 0\"/></controller>\n"),
                HasSubstr("t.scene(4): <controller>: a look-at controller has no keys"));
    EXPECT_THAT(refused("  <controller name=\"c\" target=\"d\" channel=\"rotation\" look_at=\"later\"/>\n"),
                HasSubstr("t.scene(4): <controller>"));
    EXPECT_THAT(refused("  <model name=\"q\" primitive=\"box\" materials=\"m\"><text value=\"a\">b</text></model>\n"),
                HasSubstr("gives its text both as 'value' and as content"));
}

TEST_F(ModelTool, SnowWithItsEffectorsLoadsResolvesAndSavesBackByteForByte)
{
    const SceneObjects scene = build(
        "<scene>\n"
        "  <texture name=\"flake\"/>\n"
        "  <gravity name=\"pull\" strength=\"9.5\" decay=\"0.25\" position=\"0 -10 0\"/>\n"
        "  <deflect name=\"floor\" elasticity=\"0.5\" friction=\"0.1\" width=\"20\" height=\"30\" randomness=\"0.2\"/>\n"
        "  <particles name=\"snow\" texture=\"flake\" blend=\"additive\" effectors=\"pull floor\" pool=\"128\"\n"
        "             lifetime=\"3\" birth_rate=\"40\" size_scale=\"0.5\" width=\"8\" depth=\"6\" spread=\"0.3\"\n"
        "             speed=\"2\" spin_rate=\"1.5\" spin_probability=\"0.75\" position=\"0 5 0\"/>\n"
        "</scene>\n");
    const auto database = round_trip(scene);
    const auto& objects = database->objects();
    ASSERT_EQ(objects.size(), 5u);
    const auto& pull = dynamic_cast<const GravityEffector&>(*objects[2]);
    EXPECT_EQ(pull.strength, 9.5f);
    EXPECT_EQ(pull.decay, 0.25f);
    const auto& floor = dynamic_cast<const DeflectEffector&>(*objects[3]);
    EXPECT_EQ(floor.elasticity, 0.5f);
    EXPECT_EQ(floor.friction, 0.1f);
    EXPECT_EQ(floor.width, 20.0f);
    EXPECT_EQ(floor.height, 30.0f);
    EXPECT_EQ(floor.randomness, 0.2f);
    const auto& snow = dynamic_cast<const SnowParticleSystem&>(*objects[4]);
    EXPECT_EQ(snow.name(), "snow");
    EXPECT_EQ(snow.texture, objects[1].get());
    EXPECT_EQ(snow.blend_mode(), 2u);
    ASSERT_EQ(snow.effectors.size(), 2u);
    EXPECT_EQ(snow.effectors[0], objects[2].get());
    EXPECT_EQ(snow.effectors[1], objects[3].get());
    EXPECT_EQ(snow.pool_size(), 128u);
    const std::pair<float, float> fields[] = {{snow.lifetime, 3},   {snow.birth_rate, 40}, {snow.size_scale, 0.5f},
                                              {snow.width, 8},      {snow.depth, 6},       {snow.spread, 0.3f},
                                              {snow.speed, 2},      {snow.spin_rate, 1.5f},
                                              {snow.positive_spin_probability, 0.75f}};
    for (std::size_t i = 0; i < std::size(fields); ++i) EXPECT_EQ(fields[i].first, fields[i].second) << "field " << i;
    EXPECT_EQ(snow.vertex_animation, nullptr);
}

TEST_F(ModelTool, SnowKeepsItsVertexAnimationKeysThroughANamelessRecord)
{
    const SceneObjects scene = build(
        "<scene>\n"
        "  <animation name=\"fade\">\n"
        "    <key colour=\"1 0.5 0.25\" alpha=\"0.75\" size=\"2\" rect=\"0 0 0.5 0.5\"/>\n"
        "    <key/>\n"
        "    <key colour=\"0 0 1\" alpha=\"0\" size=\"0\" rect=\"0.5 0.25 0.5 0.75\"/>\n"
        "  </animation>\n"
        "  <particles name=\"snow\" animation=\"fade\" lifetime=\"2\"/>\n"
        "</scene>\n");
    const auto database = round_trip(scene);
    const auto& objects = database->objects();
    ASSERT_EQ(objects.size(), 2u);
    const auto& fade = dynamic_cast<const VertexAnimationData&>(*objects[0]);
    EXPECT_EQ(fade.name(), "");  // the record holds no name
    ASSERT_EQ(fade.keys.size(), 3u);
    const auto expect_key = [](const VertexAnimationData::Key& key, const std::array<float, 10>& want) {
        const std::array<float, 10> got{key.spare, key.red, key.green, key.blue, key.alpha,
                                        key.size,  key.u,   key.v,     key.width, key.height};
        EXPECT_EQ(got, want);
    };
    expect_key(fade.keys[0], {0, 1, 0.5f, 0.25f, 0.75f, 2, 0, 0, 0.5f, 0.5f});
    expect_key(fade.keys[1], {0, 1, 1, 1, 1, 1, 0, 0, 1, 1});  // the defaults: white, whole texture
    expect_key(fade.keys[2], {0, 0, 0, 1, 0, 0, 0.5f, 0.25f, 0.5f, 0.75f});
    const auto& snow = dynamic_cast<const SnowParticleSystem&>(*objects[1]);
    EXPECT_EQ(snow.vertex_animation, &fade);
}

TEST_F(ModelTool, SoundsAndTheirEmittersLoadResolvedAndSaveBackByteForByte)
{
    const SceneObjects scene = build(
        "<scene>\n"
        "  <sound name=\"engine\" file=\"engine_loop.wav\"/>\n"
        "  <dummy name=\"car\"/>\n"
        "  <emitter name=\"exhaust\" sound=\"engine\" parent=\"car\" position=\"0 1 -2\"/>\n"
        "  <emitter name=\"hood\" sound=\"engine\"/>\n"
        "</scene>\n");
    const auto database = round_trip(scene);
    const auto& objects = database->objects();
    ASSERT_EQ(objects.size(), 5u);
    const auto& parser = dynamic_cast<const GeneralSoundParser&>(*objects[0]);
    EXPECT_EQ(parser.name(), "engine");
    EXPECT_EQ(parser.file_name(), "engine_loop.wav");
    const auto& sound = dynamic_cast<const Sound&>(*objects[1]);
    EXPECT_EQ(sound.name(), "engine");
    EXPECT_EQ(sound.producer(), &parser);
    const auto& exhaust = dynamic_cast<const SoundObject3D&>(*objects[3]);
    EXPECT_EQ(exhaust.name(), "exhaust");
    EXPECT_EQ(exhaust.sound(), &sound);
    EXPECT_EQ(exhaust.settings(), SoundObject3D::Settings{});
    EXPECT_EQ(exhaust.parent(), objects[2].get());
    EXPECT_EQ(exhaust.position().z, -2.0f);
    EXPECT_EQ(dynamic_cast<const SoundObject3D&>(*objects[4]).sound(), &sound);
}

TEST_F(ModelTool, ACheckFindsAFileThatDoesNotMatchItsObjects)
{
    const SceneObjects scene = build("<scene><material name=\"a\"/><material name=\"b\"/></scene>");
    const std::string bytes = model_file(scene.file_order());
    EXPECT_NO_THROW(check_model_file("t.quorin", bytes, scene.file_order()));
    const std::vector<const PersistentObject*> fewer{scene.objects[0].get()};
    EXPECT_THROW(check_model_file("t.quorin", bytes, fewer), std::runtime_error);
    const std::vector<const PersistentObject*> swapped{scene.objects[1].get(), scene.objects[0].get()};
    EXPECT_THROW(check_model_file("t.quorin", bytes, swapped), std::runtime_error);
    EXPECT_THROW(check_model_file("t.quorin", bytes.substr(0, bytes.size() - 3), scene.file_order()),
                 std::runtime_error);
}

struct BadScene {
    const char* what;
    const char* body;  // inside <scene>, from line 2
    const char* message;
};

const BadScene kBadScenes[] = {
    {"UnknownClass", "  <teapot name=\"t\"/>\n", "t.scene(2): <teapot>: is no class of scene descriptions"},
    {"ClassNotWritten", "  <material name=\"m\"/>\n  <billboards name=\"b\"/>\n",
     "t.scene(3): <billboards>: this tool does not write the class 'billboards'"},
    {"KeysOutOfOrder", "  <dummy name=\"d\"/>\n  <controller name=\"c\" target=\"d\" channel=\"position\">\n"
     "    <key t=\"1\" value=\"0 0 0\"/>\n    <key t=\"1\" value=\"0 1 0\"/>\n  </controller>\n",
     "t.scene(5): <key>: keys must come in rising time"},
    {"ControllerWithoutKeys", "  <dummy name=\"d\"/>\n  <controller name=\"c\" target=\"d\" channel=\"position\"/>\n",
     "t.scene(3): <controller>: has no <key>"},
    {"ChannelNotWritten", "  <dummy name=\"d\"/>\n  <controller name=\"c\" target=\"d\" channel=\"colour\"/>\n",
     "t.scene(3): <controller>: 'channel' must be position"},
    {"ChannelOfAnotherClass", "  <dummy name=\"d\"/>\n  <controller name=\"c\" target=\"d\" channel=\"fov\"><key t=\"0\" value=\"1\"/></controller>\n",
     "t.scene(3): <controller>: 'channel' must be position or rotation"},
    {"SecondTrackOnAChannel", "  <dummy name=\"d\"/>\n  <controller name=\"a\" target=\"d\" channel=\"rotation\"><key t=\"0\" value=\"0 0 0\"/></controller>\n"
     "  <controller name=\"b\" target=\"d\" channel=\"rotation\"><key t=\"0\" value=\"0 0 0\"/></controller>\n",
     "t.scene(4): <controller>: the rotation of 'd' already has a controller"},
    {"FloatKeyOfThreeNumbers", "  <camera name=\"c\"/>\n  <controller name=\"z\" target=\"c\" channel=\"near\">\n    <key t=\"0\" value=\"1 2 3\"/>\n  </controller>\n",
     "t.scene(4): <key>: 'value' needs 1 numbers"},
    {"BadInterpolation", "  <dummy name=\"d\"/>\n  <controller name=\"c\" target=\"d\" channel=\"position\" interpolation=\"spline\">\n    <key t=\"0\" value=\"0 0 0\"/>\n  </controller>\n",
     "t.scene(3): <controller>: 'interpolation' must be linear or bezier, not 'spline'"},
    {"SlopeOnLinearKey", "  <dummy name=\"d\"/>\n  <controller name=\"c\" target=\"d\" channel=\"position\">\n    <key t=\"0\" value=\"0 0 0\" out=\"1 0 0\"/>\n  </controller>\n",
     "t.scene(4): <key>: has no attribute 'out'"},
    {"BezierSlopeOfTwoNumbers", "  <dummy name=\"d\"/>\n  <controller name=\"c\" target=\"d\" channel=\"position\" interpolation=\"bezier\">\n    <key t=\"0\" value=\"0 0 0\" in=\"1 0\"/>\n  </controller>\n",
     "t.scene(4): <key>: 'in' needs 3 numbers"},
    {"BezierControlRotationNoNumber", "  <dummy name=\"d\"/>\n  <controller name=\"c\" target=\"d\" channel=\"rotation\" interpolation=\"bezier\">\n    <key t=\"0\" value=\"0 0 0\" out=\"0 x 0\"/>\n  </controller>\n",
     "t.scene(4): <key>: 'out' holds no number: 'x'"},
    {"BezierKeysOutOfOrder", "  <camera name=\"e\"/>\n  <controller name=\"c\" target=\"e\" channel=\"near\" interpolation=\"bezier\">\n    <key t=\"1\" value=\"1\"/>\n    <key t=\"1\" value=\"2\"/>\n  </controller>\n",
     "t.scene(5): <key>: keys must come in rising time"},
    {"PartitionOfANonDrawable", "  <dummy name=\"d\"/>\n  <partition name=\"p\" members=\"d\" bounds=\"0 0 0 1 1 1\"/>\n",
     "t.scene(3): <partition>: 'members' names 'd', which is of another kind"},
    {"PartitionMemberTwice", "  <halo name=\"h\"/>\n  <partition name=\"p\" members=\"h h\" bounds=\"0 0 0 1 1 1\"/>\n",
     "t.scene(3): <partition>: 'members' names 'h' twice"},
    {"PartitionBeforeItsMember", "  <partition name=\"p\" members=\"h\" bounds=\"0 0 0 1 1 1\"/>\n  <halo name=\"h\"/>\n",
     "t.scene(2): <partition>: 'members' names 'h' before it is defined"},
    {"PartitionWithoutBounds", "  <halo name=\"h\"/>\n  <partition name=\"p\" members=\"h\"/>\n",
     "t.scene(3): <partition>: needs the attribute 'bounds'"},
    {"PartitionBoundsReversed", "  <halo name=\"h\"/>\n  <partition name=\"p\" members=\"h\" bounds=\"0 2 0 1 1 1\"/>\n",
     "t.scene(3): <partition>: 'bounds' must give the least corner first"},
    {"PartitionWithoutMembers", "  <partition name=\"p\" bounds=\"0 0 0 1 1 1\"/>\n",
     "t.scene(2): <partition>: needs the attribute 'members'"},
    {"BezierWithoutCurves", "  <bezier name=\"b\"/>\n", "t.scene(2): <bezier>: has no <curve>"},
    {"CurveOfThreePoints", "  <bezier name=\"b\">\n    <curve points=\"0 0 0 1 1 1 2 2 2\"/>\n  </bezier>\n",
     "t.scene(3): <curve>: 'points' needs 3n + 1 points of x y z (n >= 1), not 9 numbers"},
    {"CurveWithSurplusPoints", "  <bezier name=\"b\">\n    <curve points=\"0 0 0 1 1 1 2 2 2 3 3 3 4 4 4\"/>\n  </bezier>\n",
     "t.scene(3): <curve>: 'points' needs 3n + 1 points of x y z (n >= 1), not 15 numbers"},
    {"CurveWithHalfAPoint", "  <bezier name=\"b\">\n    <curve points=\"0 0 0 1 1 1 2 2 2 3 3 3 4\"/>\n  </bezier>\n",
     "t.scene(3): <curve>: 'points' needs 3n + 1 points of x y z (n >= 1), not 13 numbers"},
    {"CurveWithAWord", "  <bezier name=\"b\">\n    <curve points=\"0 0 0 1 1 1 2 2 2 3 3 up\"/>\n  </bezier>\n",
     "t.scene(3): <curve>: 'points' holds no number: 'up'"},
    {"BezierHoldsAKey", "  <bezier name=\"b\">\n    <key t=\"0\"/>\n  </bezier>\n",
     "t.scene(3): <key>: a bezier holds only <curve> elements"},
    {"KeyWithoutValue", "  <dummy name=\"d\"/>\n  <controller name=\"c\" target=\"d\" channel=\"rotation\">\n    <key t=\"0\"/>\n  </controller>\n",
     "t.scene(4): <key>: needs the attribute 'value'"},
    {"EffectorOfAnotherKind", "  <dummy name=\"d\"/>\n  <particles name=\"p\" effectors=\"d\"/>\n",
     "t.scene(3): <particles>: 'effectors' names 'd', which is of another kind"},
    {"ParticlePoolTooLarge", "  <particles name=\"p\" pool=\"70000\"/>\n", "t.scene(2): <particles>: 'pool' is 70000, outside 1 to 65536"},
    {"ParticleBlend", "  <particles name=\"p\" blend=\"opaque\"/>\n", "t.scene(2): <particles>: 'blend' must be alpha or additive"},
    {"ParticleLifetime", "  <particles name=\"p\" lifetime=\"0\"/>\n", "t.scene(2): <particles>: needs a positive lifetime"},
    {"AnimationWithoutKeys", "  <animation name=\"a\"/>\n", "t.scene(2): <animation>: has no <key>"},
    {"AnimationHoldsACurve", "  <animation name=\"a\">\n    <curve points=\"0 0 0\"/>\n  </animation>\n",
     "t.scene(3): <curve>: an animation holds only <key> elements"},
    {"AnimationKeyFieldItHasNot", "  <animation name=\"a\">\n    <key t=\"0\"/>\n  </animation>\n",
     "t.scene(3): <key>: has no attribute 't'"},
    {"AnimationColourAboveOne", "  <animation name=\"a\">\n    <key colour=\"1 2 0\"/>\n  </animation>\n",
     "t.scene(3): <key>: 'colour' and 'alpha' must lie between 0 and 1"},
    {"AnimationNegativeAlpha", "  <animation name=\"a\">\n    <key/>\n    <key alpha=\"-0.5\"/>\n  </animation>\n",
     "t.scene(4): <key>: 'colour' and 'alpha' must lie between 0 and 1"},
    {"AnimationNegativeSize", "  <animation name=\"a\">\n    <key size=\"-1\"/>\n  </animation>\n",
     "t.scene(3): <key>: 'size' must not be negative"},
    {"AnimationRectOfThreeNumbers", "  <animation name=\"a\">\n    <key rect=\"0 0 1\"/>\n  </animation>\n",
     "t.scene(3): <key>: 'rect' needs 4 numbers"},
    {"AnimationOfAnotherKind", "  <texture name=\"t\"/>\n  <particles name=\"p\" animation=\"t\"/>\n",
     "t.scene(3): <particles>: 'animation' names 't', which is of another kind"},
    {"AnimationDefinedLater", "  <particles name=\"p\" animation=\"a\"/>\n  <animation name=\"a\"><key/></animation>\n",
     "t.scene(2): <particles>: 'animation' names 'a' before it is defined"},
    {"SoundWithoutFile", "  <sound name=\"s\"/>\n", "t.scene(2): <sound>: needs the attribute 'file'"},
    {"SoundWithEmptyFile", "  <sound name=\"s\" file=\"\"/>\n", "t.scene(2): <sound>: has an empty 'file'"},
    {"SoundIsNoNode", "  <sound name=\"s\" file=\"a.wav\" position=\"0 0 0\"/>\n",
     "t.scene(2): <sound>: has no attribute 'position'"},
    {"EmitterWithoutSound", "  <emitter name=\"e\"/>\n", "t.scene(2): <emitter>: needs the attribute 'sound'"},
    {"EmitterOfATexture", "  <texture name=\"t\"/>\n  <emitter name=\"e\" sound=\"t\"/>\n",
     "t.scene(3): <emitter>: 'sound' names 't', which is of another kind"},
    {"EmitterBeforeItsSound", "  <emitter name=\"e\" sound=\"s\"/>\n  <sound name=\"s\" file=\"a.wav\"/>\n",
     "t.scene(2): <emitter>: 'sound' names 's' before it is defined"},
    {"EmitterOfAnUndefinedSound", "  <emitter name=\"e\" sound=\"horn\"/>\n",
     "t.scene(2): <emitter>: 'sound' names 'horn', which the description does not define"},
    {"EmitterFieldItHasNot", "  <sound name=\"s\" file=\"a.wav\"/>\n  <emitter name=\"e\" sound=\"s\" file=\"b.wav\"/>\n",
     "t.scene(3): <emitter>: has no attribute 'file'"},
    {"DeflectSize", "  <deflect name=\"f\" width=\"0\"/>\n", "t.scene(2): <deflect>: needs a positive width and height"},
    {"GravityFieldItHasNot", "  <gravity name=\"g\" elasticity=\"1\"/>\n", "t.scene(2): <gravity>: has no attribute 'elasticity'"},
    {"HaloBlendIsNotStored", "  <halo name=\"h\" blend=\"alpha\"/>\n", "t.scene(2): <halo>: has no attribute 'blend'"},
    {"HaloSize", "  <halo name=\"h\" size=\"-1\"/>\n", "t.scene(2): <halo>: 'size' must not be negative"},
    {"UndefinedName", "  <material name=\"m\" diffuse=\"rock\"/>\n",
     "t.scene(2): <material>: 'diffuse' names 'rock', which the description does not define"},
    {"DefinedLater", "  <material name=\"m\" diffuse=\"rock\"/>\n  <texture name=\"rock\"/>\n",
     "t.scene(2): <material>: 'diffuse' names 'rock' before it is defined"},
    {"WrongKind", "  <material name=\"m\"/>\n  <lightset name=\"l\" lights=\"m\"/>\n",
     "t.scene(3): <lightset>: 'lights' names 'm', which is of another kind"},
    {"DuplicateName", "  <material name=\"m\"/>\n  <texture name=\"m\"/>\n", "t.scene(3): <texture>: the name 'm' is used twice"},
    {"MissingName", "  <dummy position=\"0 0 0\"/>\n", "t.scene(2): <dummy>: needs the attribute 'name'"},
    {"FieldTheClassHasNot", "  <material name=\"m\"\n            shininess=\"3\"/>\n",
     "t.scene(2): <material>: has no attribute 'shininess'"},
    {"NodeFieldTheClassHasNot", "  <camera name=\"c\" range=\"3\"/>\n", "t.scene(2): <camera>: has no attribute 'range'"},
    {"RawLineBreak", "  <material name=\"m\"/>\n  <model name=\"q\" primitive=\"quad\" materials=\"m\">\n    <text>sound\n</text>\n  </model>\n",
     "t.scene(4): <text>: holds a raw line break"},
    {"UnknownEscape", "  <material name=\"m\"/>\n  <model name=\"q\" primitive=\"quad\" materials=\"m\"><text>a\\tb</text></model>\n",
     "t.scene(3): <text>: holds the unknown escape '\\t'"},
    {"BadPrimitive", "  <material name=\"m\"/>\n  <model name=\"q\" primitive=\"teapot\" materials=\"m\"/>\n",
     "t.scene(3): <model>: 'primitive' must be box, quad, grid, cylinder, dome, arrow or ring"},
    {"ArrowShorterThanWide", "  <material name=\"m\"/>\n  <model name=\"q\" primitive=\"arrow\" size=\"1 1\" materials=\"m\"/>\n",
     "t.scene(3): <model>: 'size' of an arrow needs length > width > 0"},
    {"ArrowWithoutWidth", "  <material name=\"m\"/>\n  <model name=\"q\" primitive=\"arrow\" size=\"1 0\" materials=\"m\"/>\n",
     "t.scene(3): <model>: 'size' of an arrow needs length > width > 0"},
    {"DomeWithoutRows", "  <material name=\"m\"/>\n  <model name=\"q\" primitive=\"dome\" rows=\"0\" materials=\"m\"/>\n",
     "t.scene(3): <model>: 'rows' is 0, outside 1 to 32"},
    {"DomeSizeOfOneNumber", "  <material name=\"m\"/>\n  <model name=\"q\" primitive=\"dome\" size=\"2\" materials=\"m\"/>\n",
     "t.scene(3): <model>: 'size' needs 2 numbers"},
    {"RingRadii", "  <material name=\"m\"/>\n  <model name=\"q\" primitive=\"ring\" size=\"1 2\" materials=\"m\"/>\n",
     "t.scene(3): <model>: 'size' of a ring needs outer > inner >= 0"},
    {"TooFewSides", "  <material name=\"m\"/>\n  <model name=\"q\" primitive=\"cylinder\" sides=\"2\" materials=\"m\"/>\n",
     "t.scene(3): <model>: 'sides' is 2, outside 3 to 64"},
    {"FaceMaterialOutOfRange", "  <material name=\"m\"/>\n  <model name=\"q\" primitive=\"quad\" materials=\"m\" faces=\"1\"/>\n",
     "t.scene(3): <model>: 'faces' holds no material number of 'materials': '1'"},
    {"ColourCount", "  <material name=\"m\"/>\n  <model name=\"q\" primitive=\"box\" materials=\"m\" colours=\"ffffff 000000\"/>\n",
     "t.scene(3): <model>: 'colours' needs 1 or 6 colours"},
    {"BadPosition", "  <dummy name=\"d\" position=\"1 2\"/>\n", "t.scene(2): <dummy>: 'position' needs 3 numbers"},
    {"BadLens", "  <camera name=\"c\" near=\"5\" far=\"1\"/>\n", "t.scene(2): <camera>: needs 0 < near < far"},
};

class BadScenes : public ModelTool, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadScenes, NameFileElementAndLine)
{
    try {
        build(std::string("<scene>\n") + GetParam().body + "</scene>\n");
        FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, BadScenes, ::testing::ValuesIn(kBadScenes),
                         [](const auto& info) { return std::string(info.param.what); });

std::unique_ptr<ObjectDatabase> round_trip(const SceneObjects& scene)
{
    const std::string bytes = model_file(scene.file_order());
    EXPECT_NO_THROW(check_model_file("t.quorin", bytes, scene.file_order()));
    auto database = std::make_unique<ObjectDatabase>();
    Archive archive = reading_archive("t.quorin", bytes);
    database->load_content(archive);
    std::vector<const PersistentObject*> order;
    for (const auto& object : database->objects()) order.push_back(object.get());
    EXPECT_EQ(model_file(order), bytes);
    return database;
}

}  // namespace
}  // namespace qrn::tools::testing
