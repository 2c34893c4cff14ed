#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Source/Shell/clock.h"
#include "Source/Shell/text_console.h"
#include "engine/scene/camera.h"
#include "engine/scene/model.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"
#include "tests/menu/menu_support.h"
#include "tools/lib/model_file.h"
#include "tools/lib/scene_description.h"
#include "tools/lib/zml_source.h"

namespace menu_test {
namespace {

using ::testing::ElementsAre;
using context_test::call;

// A marker quad the scripts move to show what ran.
const std::string kMarkerScene = "<scene>\n" + kCamera + kPaint +
                                 "  <model name=\"marker\" materials=\"paint\" primitive=\"quad\" size=\"1 1\" position=\"0 0 -5\"/>\n"
                                 "</scene>\n";

std::string init_moves_marker_to(int x)
{
    return "import marker;\ninit() { marker.set_position(" + std::to_string(x) + ", 0, 0); }\n";
}

const qrn::Object3D& marker_of(const MenuWorld& menu)
{
    for (const auto& object : menu.objects().objects())
        if (object->name() == "marker") return dynamic_cast<const qrn::Object3D&>(*object);
    throw std::out_of_range("no marker");
}

class MenuConstruction : public ::testing::Test, public MenuFixture {};

TEST_F(MenuConstruction, FindsTheSceneAndThePlainScriptBeforeTheEncipheredOne)
{
    struct Case {
        const char* what;
        std::string scene;
        bool plain, enciphered;
        std::string error;  // empty: the menu is built
        float marker_x;     // where "init" left the marker
    };
    const std::string kNoCamera =
        "<scene>\n" + kPaint + "  <model name=\"marker\" materials=\"paint\" primitive=\"quad\" size=\"1 1\"/>\n</scene>\n";
    const Case cases[] = {
        {"both scripts: the plain one", kMarkerScene, true, true, "", 1.0f},
        {"only the enciphered script, deciphered", kMarkerScene, false, true, "", 2.0f},
        {"no script", kMarkerScene, false, false, "Could not find script for menu m", 0.0f},
        {"no model file", "", true, false, "Unable to load file Data\\Menu\\m\\m.quorin", 0.0f},
        {"no camera", kNoCamera, true, false, "Menu m has no camera", 0.0f},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder / "Data");
        // The plain script moves the marker to x = 1, the enciphered one to x = 2.
        write_menu("m", c.scene, init_moves_marker_to(1), c.plain, false);
        if (c.enciphered) write_menu("m", "", init_moves_marker_to(2), false, true);
        try {
            MenuWorld menu("m");
            EXPECT_EQ(c.error, "") << c.what;
            EXPECT_EQ(marker_of(menu).position().x, c.marker_x) << c.what;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.error) << c.what;
        }
        // A failed menu leaves no camera behind.
        if (!c.error.empty()) {
            EXPECT_EQ(environment.camera, nullptr) << c.what;
        }
    }
}

TEST_F(MenuConstruction, AScriptWithoutInitOrLoopRunsAndLoopReceivesTheClock)
{
    Clock clock(Clock::Role::application);
    const char* scripts[] = {
        "",
        "import marker;\ninit() { marker.set_position(3, 0, 0); }\n",
        "import marker;\nloop_cb(t, dt) { marker.set_position(t, dt, 1); }\n",
    };
    for (const char* script : scripts) {
        auto menu = make_menu("m", kMarkerScene, script);
        pass(0.5);
        clock.update();
        ASSERT_NO_THROW(menu->frame()) << script;
        const qrn::Vector3 at = marker_of(*menu).position();
        if (std::string(script).find("loop_cb") != std::string::npos) {
            EXPECT_GT(clock.seconds(), 0.0f);
            EXPECT_EQ(at, (qrn::Vector3{clock.seconds(), clock.delta(), 1.0f}));
        } else {
            EXPECT_EQ(at.x, std::string(script).empty() ? 0.0f : 3.0f) << script;
        }
    }
}

TEST_F(MenuConstruction, AScriptErrorInInitLeavesNothingBehind)
{
    write_menu("m", kMarkerScene, "import Menu;\ninit() { Menu.no_such_member(); }\n");
    EXPECT_THROW(MenuWorld("m"), std::exception);
    EXPECT_EQ(environment.camera, nullptr);
    EXPECT_EQ(context->callback_object().context(), nullptr);
}

TEST_F(MenuConstruction, AMenuNameLeadingOutOfTheMenuFolderIsRefused)
{
    // A complete menu one folder above the menus: the name must not reach it.
    folder.write("Data/m/m.quorin", model_bytes(kMarkerScene));
    folder.write("Data/m/m.qsf", init_moves_marker_to(1));
    write_menu("m", kMarkerScene, init_moves_marker_to(2));
    try {
        MenuWorld menu("..\\m");
        ADD_FAILURE() << "the menu was built";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("leads out of its folder"));
    }
    EXPECT_EQ(environment.camera, nullptr);
}

TEST_F(MenuConstruction, TypeIdsCountUpFrom32498AndAnswerNothingElse)
{
    // Run in a process of its own, so its menus are the first of that run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto first = make_menu("m", kMarkerScene);
            auto second = make_menu("n", kMarkerScene);
            const bool ok = first->type_id() == 32498 && second->type_id() == 32499 && first->is_a(32498) &&
                            !first->is_a(32499) && second->is_a(32499) && !first->is_a(World::kTypeId) &&
                            !second->is_a(World::kTypeId);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(MenuConstruction, EnterOnlyMarksTheWorldEntered)
{
    auto menu = make_menu("m", kMarkerScene);
    EXPECT_FALSE(menu->entered());
    menu->leave();
    menu->enter();
    EXPECT_TRUE(menu->entered());
    menu->leave();
    EXPECT_TRUE(menu->entered());
}

TEST_F(MenuConstruction, AnimatedObjectsFollowTheObjectsTheyDependOn)
{
    // The child comes before its parent in the file.
    const std::string scene = "<scene>\n" + kCamera + kPaint +
                              "  <model name=\"parent\" materials=\"paint\" primitive=\"quad\" size=\"1 1\"/>\n"
                              "  <model name=\"child\" parent=\"parent\" materials=\"paint\" primitive=\"quad\" "
                              "size=\"1 1\"/>\n</scene>\n";
    qrn::tools::SceneObjects objects = qrn::tools::build_scene(qrn::tools::ZmlSource("menu.scene", scene));
    std::vector<const qrn::PersistentObject*> order = objects.file_order();
    const auto named = [&](const std::string& name) {
        return std::find_if(order.begin(), order.end(), [&](const auto* object) { return object->name() == name; });
    };
    const qrn::PersistentObject* child = *named("child");
    order.erase(named("child"));
    order.insert(named("parent"), child);
    folder.write("Data/Menu/m/m.quorin", qrn::tools::model_file(order));
    folder.write("Data/Menu/m/m.qsf", "");
    MenuWorld menu("m");
    std::vector<std::string> names;
    for (const qrn::Animatable* object : menu.animated_objects()) names.push_back(object->name());
    const auto at = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    ASSERT_LT(at("child"), static_cast<std::ptrdiff_t>(names.size()));
    EXPECT_LT(at("parent"), at("child"));
}

class MenuDrawing : public ::testing::Test, public MenuFixture {};

const std::string kThreeQuads = "<scene>\n" + kCamera + kPaint +
                                "  <model name=\"A\" materials=\"paint\" primitive=\"quad\" size=\"1 1\" position=\"0 0 5\"/>\n"
                                "  <model name=\"B\" materials=\"paint\" primitive=\"quad\" size=\"1 1\" position=\"1 0 1\"/>\n"
                                "  <model name=\"C\" materials=\"paint\" primitive=\"quad\" size=\"1 1\" position=\"-1 0 5\"/>\n"
                                "  <model name=\"mouse\" materials=\"paint\" primitive=\"quad\" size=\"1 1\" position=\"0 0 8\"/>\n"
                                "</scene>\n";

TEST_F(MenuDrawing, SceneByRisingZThenTheBoxesThenThePointerInTheCentredBand)
{
    NamedDrawable servers("ServerList", device.log), players("PlayerList", device.log);
    fake(connection).list_boxes = {&servers, &players};
    context->aspect_width = 1.25f;
    auto menu = make_menu("m", kThreeQuads, "import BindingsListBox;\n");
    LabelledFont box_font, bindings_font, list_font;
    device.texture_names = {{box_font.texture(), "text box"},
                            {bindings_font.texture(), "bindings"},
                            {list_font.texture(), "list box"}};
    call(*menu, "add_text_box", {qrn::String::create("box"), qrn::String::create("none"), qrn::String::create("none"),
                                 qrn::Float::create(0.05f)});
    menu->text_boxes().back()->console->font = &box_font;
    call(*menu, "text_box_print", {qrn::String::create("box"), qrn::String::create("hello")});
    ASSERT_TRUE(menu->bindings_list_box().attached());
    menu->bindings_list_box().setFont(&bindings_font);
    menu->bindings_list_box().setSize(1.0f, 1.0f);
    auto* list = dynamic_cast<ScriptListBox*>(
        qrn::scriptable_of(call(*menu, "new_list_box", {qrn::String::create("list")})));
    ASSERT_NE(list, nullptr);
    list->setFont(&list_font);
    list->setSize(1.0f, 1.0f);
    list->addLine({"line"}, 0, 0);

    device.log.clear();
    menu->frame();
    EXPECT_THAT(device.log, ElementsAre("clear", "viewport 0.100 0.000 0.800 1.000", "begin", "draw B", "draw A",
                                       "draw C", "draw ServerList", "draw PlayerList", "draw text box",
                                       "draw bindings", "draw list box", "draw mouse", "end",
                                       "viewport 0.000 0.000 1.000 1.000", "present"));
}

TEST_F(MenuDrawing, ThePointerIsOutOfTheDrawListOnLayerFour)
{
    auto menu = make_menu("m", kThreeQuads);
    ASSERT_NE(menu->mouse_pointer(), nullptr);
    const auto& pointer = dynamic_cast<const qrn::Model&>(*menu->mouse_pointer());
    EXPECT_EQ(pointer.name(), "mouse");
    for (const qrn::RenderBatch& batch : pointer.batches()) EXPECT_EQ(batch.layer, MenuWorld::kPointerLayer);
    for (const qrn::Renderable* entry : menu->draw_list()) EXPECT_NE(entry, menu->mouse_pointer());
    EXPECT_EQ(menu->draw_list().size(), 3u);
}

TEST_F(MenuDrawing, OnlyTheFirstObjectOfTheExactCameraClassIsTheCamera)
{
    const std::string scene = "<scene>\n" + kCamera + kPaint +
                              "  <camera name=\"second\" fov=\"30\" near=\"1\" far=\"50\" position=\"0 0 20\"/>\n"
                              "</scene>\n";
    auto menu = make_menu("m", scene);
    ASSERT_NE(menu->camera(), nullptr);
    EXPECT_EQ(menu->camera()->name(), "eye");
    EXPECT_EQ(environment.camera, menu->camera());
    menu.reset();
    EXPECT_EQ(environment.camera, nullptr);
}

class MenuDestruction : public ::testing::Test, public MenuFixture {};

TEST_F(MenuDestruction, WritesTheBindingsAndClearsTheLobbyTextBoxes)
{
    auto menu = make_menu("m", kMarkerScene);
    std::filesystem::remove(folder / "bindings.xml");
    TextConsole stale;
    connection._ipBox = connection._passwordBox = connection._hostNameBox = &stale;
    menu.reset();
    EXPECT_TRUE(std::filesystem::exists(folder / "bindings.xml"));
    EXPECT_NE(folder.read("bindings.xml").find("Turn Left/Right"), std::string::npos);
    EXPECT_EQ(connection._ipBox, nullptr);
    EXPECT_EQ(connection._passwordBox, nullptr);
    EXPECT_EQ(connection._hostNameBox, nullptr);
    EXPECT_EQ(context->callback_object().context(), nullptr);
}

}  // namespace
}  // namespace menu_test
