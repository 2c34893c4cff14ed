#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/mesh/topology.h"
#include "engine/scene/model.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"
#include "tests/menu/menu_support.h"
#include "tools/lib/model_file.h"
#include "tools/lib/scene_description.h"
#include "tools/lib/zml_source.h"

namespace menu_test {
namespace {

using context_test::call;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

qrn::ValueHandle text(const std::string& value) { return qrn::String::create(value); }
qrn::ValueHandle number(float value) { return qrn::Float::create(value); }

// A pickable quad (node text "mouse_object") of side `size` facing the camera.
std::string pick_quad(const std::string& name, const std::string& position, float size = 2.0f,
                      const std::string& extra = "")
{
    const std::string side = std::to_string(size);
    return "  <model name=\"" + name + "\" materials=\"paint\" primitive=\"quad\" size=\"" + side + " " + side +
           "\" position=\"" + position + "\" " + extra + "><text>mouse_object</text></model>\n";
}

std::string scene_of(const std::string& models) { return "<scene>\n" + kCamera + kPaint + models + "</scene>\n"; }

class MenuScript : public ::testing::Test, public MenuFixture {
protected:
    // Writes a menu whose model `name` draws with its own index list `indices`
    // (its shading still uses the model's own triangles), then builds it.
    std::unique_ptr<MenuWorld> make_menu_with_indices(const std::string& scene, const std::string& name,
                                                      const std::vector<std::uint16_t>& indices)
    {
        qrn::tools::SceneObjects objects = qrn::tools::build_scene(qrn::tools::ZmlSource("menu.scene", scene));
        std::vector<const qrn::PersistentObject*> order = objects.file_order();
        auto own = std::make_unique<qrn::Topology>();
        own->set_name(name + "_own_indices");
        own->ptype = qrn::IndexProducer::TRIANGLE_LIST;
        own->indices = indices;
        for (const auto& object : objects.objects)
            if (object->name() == name + "_indices") static_cast<qrn::TopologyIP&>(*object).topology = own.get();
        order.insert(order.begin(), own.get());
        folder.write("Data/Menu/m/m.quorin", qrn::tools::model_file(order));
        folder.write("Data/Menu/m/m.qsf", "");
        auto menu = std::make_unique<MenuWorld>("m");
        name_items(*menu);
        return menu;
    }

    std::string object_at(MenuWorld& menu, qrn::ValueList arguments)
    {
        return text_of(call(menu, "object_at", std::move(arguments)));
    }
};

TEST_F(MenuScript, MenuAnswersItsNameAndBindsTwentyFiveMembersInTableOrder)
{
    auto menu = make_menu("m", scene_of(""));
    EXPECT_EQ(text_of(call(*menu, "name")), "Menu");
    qrn::MemberList members;
    menu->bind(qrn::ScopeHandle(), members);
    std::vector<std::string> names;
    for (const auto& [name, value] : members) names.push_back(name);
    EXPECT_THAT(names,
                ElementsAre("name", "object_at", "link", "add_text_box", "text_box_print", "text_box_clear",
                            "text_box_scroll_down", "text_box_scroll_up", "text_box_scroll_top", "text_box_color",
                            "text_box_size", "text_box_alignment", "text_box_text", "text_box_font",
                            "set_input_focus", "set_input_max_length", "input_return", "input_escape",
                            "set_ip_text_box", "set_psw_text_box", "set_hostname_text_box", "find_multiplayer_maps",
                            "new_list_box", "delete_list_box", "get_list_box"));
    for (std::uint32_t id : {0u, MenuWorld::kFirstTypeId, 0x62212D88u}) EXPECT_EQ(menu->cast(id), nullptr);
}

TEST_F(MenuScript, TheMenuScriptSeesMenuAndTheSceneObjectsByName)
{
    const std::string scene = scene_of(pick_quad("target", "0 0 0"));
    auto menu = make_menu("m", scene,
                          "import Menu, target;\n"
                          "init() { if (Menu.name() = \"Menu\") { target.set_position(1, 0, 0); } }\n");
    const auto& target = dynamic_cast<const qrn::Object3D&>(*menu->objects().objects().back());
    EXPECT_EQ(target.name(), "target");
    EXPECT_EQ(target.position().x, 1.0f);
}

TEST_F(MenuScript, PickEntriesComeFromMouseObjectModelsTriangleByTriangle)
{
    struct Case {
        const char* what;
        std::vector<std::uint16_t> indices;
        std::size_t triangles;
    };
    // The quad has 4 vertices.
    const Case cases[] = {
        {"seven indices: the last is left over", {0, 1, 2, 0, 2, 3, 1}, 2},
        {"an index past the vertices drops its triangle", {0, 1, 2, 0, 2, 4}, 1},
        {"every index past the vertices", {4, 5, 6, 7, 8, 9}, 0},
    };
    for (const Case& c : cases) {
        auto menu = make_menu_with_indices(scene_of(pick_quad("target", "0 0 0")), "target", c.indices);
        ASSERT_EQ(menu->pick_list().size(), 1u) << c.what;
        EXPECT_EQ(menu->pick_list()[0].name, "target");
        EXPECT_EQ(menu->pick_list()[0].triangles.size(), c.triangles) << c.what;
        // The corners are the model's own, in index order.
        if (c.triangles > 0) {
            const auto& model = dynamic_cast<const qrn::Model&>(*menu->objects().objects().back());
            EXPECT_EQ(menu->pick_list()[0].model, &model);
            const auto& first = menu->pick_list()[0].triangles[0];
            EXPECT_NE(first.vertices[0], first.vertices[1]) << c.what;
        }
    }
    // A model without the node text is no pick entry.
    auto plain = make_menu("m", scene_of("  <model name=\"plain\" materials=\"paint\" primitive=\"quad\" size=\"1 1\"/>\n"));
    EXPECT_THAT(plain->pick_list(), IsEmpty());
}

TEST_F(MenuScript, APickModelWithoutTrianglesToReadIsLeftOutWithALogLine)
{
    qrn::tools::SceneObjects objects =
        qrn::tools::build_scene(qrn::tools::ZmlSource("menu.scene", scene_of(pick_quad("button", "0 0 0"))));
    std::vector<const qrn::PersistentObject*> order = objects.file_order();
    qrn::Model bare;
    bare.set_name("bare");
    bare.set_text("mouse_object");
    order.push_back(&bare);
    folder.write("Data/Menu/m/m.quorin", qrn::tools::model_file(order));
    folder.write("Data/Menu/m/m.qsf", "");
    ::testing::internal::CaptureStderr();
    MenuWorld menu("m");
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(menu.pick_list().size(), 1u);
    EXPECT_EQ(menu.pick_list()[0].name, "button");
    EXPECT_NE(log.find("pick model bare is left out"), std::string::npos) << log;
}

TEST_F(MenuScript, ObjectAtNamesTheNearestCoveringEntryAfterAFrame)
{
    struct Case {
        const char* what;
        std::string models;
        std::string expected;
    };
    const Case cases[] = {
        {"one entry covers", pick_quad("only", "0 0 0"), "only"},
        {"the nearer of two wins, listed second", pick_quad("far", "0 0 0") + pick_quad("near", "0 0 2"), "near"},
        {"the nearer of two wins, listed first", pick_quad("near", "0 0 2") + pick_quad("far", "0 0 0"), "near"},
        {"equal depth: the earlier entry", pick_quad("first", "0 0 0") + pick_quad("second", "0 0 0"), "first"},
        {"nothing covers the point", pick_quad("aside", "3 0 0", 1.0f), ""},
        {"a triangle reaching behind the camera never matches",
         pick_quad("wall", "0 0 9.5", 8.0f, "rotation=\"90 0 0\""), ""},
    };
    for (const Case& c : cases) {
        auto menu = make_menu("m", scene_of(c.models));
        // Nothing is projected before the first frame.
        EXPECT_EQ(object_at(*menu, {number(0), number(0), number(0)}), "") << c.what;
        menu->frame();
        EXPECT_EQ(object_at(*menu, {number(0), number(0), number(0)}), c.expected) << c.what;
    }
}

TEST_F(MenuScript, ATriangleWithACornerBehindTheCameraCollapsesToMinusOne)
{
    auto menu = make_menu("m", scene_of(pick_quad("wall", "0 0 9.5", 8.0f, "rotation=\"90 0 0\"")));
    menu->frame();
    ASSERT_EQ(menu->pick_list().size(), 1u);
    ASSERT_FALSE(menu->pick_list()[0].triangles.empty());
    for (const auto& triangle : menu->pick_list()[0].triangles)
        for (const auto& corner : triangle.projected) {
            EXPECT_EQ(corner[0], -1.0f);
            EXPECT_EQ(corner[1], -1.0f);
        }
    // A triangle wholly in front keeps its projection.
    auto front = make_menu("n", scene_of(pick_quad("front", "0 0 0")));
    front->frame();
    const auto& corner = front->pick_list()[0].triangles[0].projected[0];
    EXPECT_GT(corner[0], 0.0f);
    EXPECT_GT(corner[2], 0.0f);
}

TEST_F(MenuScript, ObjectAtWithoutThreeNumbersReportsAndAnswersEmpty)
{
    auto menu = make_menu("m", scene_of(pick_quad("only", "0 0 0")));
    menu->frame();
    const qrn::ValueList calls[] = {{}, {number(0), number(0)}, {number(0), text("0"), number(0)}};
    for (const qrn::ValueList& arguments : calls) {
        boxes.shown.clear();
        EXPECT_EQ(object_at(*menu, arguments), "");
        EXPECT_THAT(boxes.shown, ElementsAre("An error I am: object_at must have 3 params"));
    }
}

TEST_F(MenuScript, LinkHangsTheChildUnderTheParentOrReportsWhyNot)
{
    struct Case {
        const char* what;
        qrn::ValueList arguments;
        std::vector<std::string> boxes;
        std::string parent_of_a;  // afterwards; "-" for none
    };
    const std::string refused = "An error I am: Couldn\xB4t link ";
    const Case cases[] = {
        {"A under B", {text("A"), text("B")}, {}, "B"},
        {"one argument", {text("A")}, {"An error I am: link must have 2 params"}, "-"},
        {"no such child, names as text", {text("%s%n"), text("B")}, {refused + "%s%n to B"}, "-"},
        {"no such parent: nothing", {text("A"), text("nobody")}, {}, "-"},
        {"A under itself", {text("A"), text("A")}, {refused + "A to A"}, "-"},
        {"A under its own child", {text("A"), text("C")}, {refused + "A to C"}, "-"},
    };
    for (const Case& c : cases) {
        auto menu = make_menu("m", scene_of(pick_quad("A", "0 0 0") + pick_quad("B", "1 0 0") +
                                            pick_quad("C", "0 1 0", 2.0f, "parent=\"A\"")));
        boxes.shown.clear();
        call(*menu, "link", c.arguments);
        EXPECT_EQ(boxes.shown, c.boxes) << c.what;
        for (const auto& object : menu->objects().objects()) {
            if (object->name() != "A") continue;
            const qrn::Object3D* parent = dynamic_cast<const qrn::Object3D&>(*object).parent();
            EXPECT_EQ(parent != nullptr ? parent->name() : "-", c.parent_of_a) << c.what;
        }
    }
}

}  // namespace
}  // namespace menu_test
