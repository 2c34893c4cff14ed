#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/exceptions.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"
#include "engine/script/script_math.h"
#include "engine/text/text.h"
#include "tests/list_box/list_box_support.h"

namespace {

using list_box_test::flt;
using list_box_test::kChar;
using list_box_test::Members;
using list_box_test::num;
using list_box_test::RecordedBoxes;
using list_box_test::str;

class ListBoxMembers : public ::testing::Test {
protected:
    ListBoxMembers()
    {
        box.setTextSize(kChar);
        box.setFont(&font);
    }
    std::string thrown(const std::string& member, qrn::ValueList arguments)
    {
        try {
            members.call(member, std::move(arguments));
        } catch (const qrn::ScriptError& error) {
            return error.what();
        }
        return "nothing thrown";
    }
    text_test::FixedFont font;
    ScriptListBox box{"Box", 4, 3};
    Members members{box};
    RecordedBoxes boxes;
};

TEST_F(ListBoxMembers, AreBoundInTheirFixedOrder)
{
    EXPECT_EQ(members.names(),
              (std::vector<std::string>{"name", "columns", "addLine", "getLine", "setVisibility", "scrollUp",
                                        "scrollDown", "canScrollUp", "canScrollDown", "setPos", "setRelColWidths",
                                        "setAbsColWidths", "setPadding", "setColumnAlignment", "setColor",
                                        "setLineColor", "setSelectionColor", "setTextSize", "setFont", "onClick",
                                        "isOver", "unselect", "clear", "lines", "selectLine", "unselectLine",
                                        "lineSelected", "multiline", "multiselect"}));
    EXPECT_EQ(static_cast<qrn::String&>(*members.call("name")).text(), "Box");
    EXPECT_EQ(list_box_test::integer(members.call("columns")), 3);
}

TEST_F(ListBoxMembers, ThrowingMembersRejectWrongCountsAndKinds)
{
    const struct {
        const char* member;
        qrn::ValueList arguments;
        const char* text;
    } cases[] = {
        {"addLine", {str("a"), str("b")}, "Box::addLine takes 3 parameters (all strings)"},
        {"addLine", {str("a"), num(1), str("c")}, "Box::addLine takes 3 parameters (all strings)"},
        {"getLine", {num(0)}, "Box::getLine takes 2 parameters!"},
        {"getLine", {str("0"), num(0)}, "Box::getLine - parameter 1 must be a number value"},
        {"getLine", {num(0), str("0")}, "Box::getLine - parameter 2 must be a number value"},
        {"setVisibility", {}, "Box::setVisibility takes 1 parameter (Boolean)"},
        {"setPos", {num(0)}, "Box::setPos takes 2 or 4 parameters"},
        {"setPos", {num(0), num(0), str("1"), num(1)}, "Box::setPos - when calling with 4 parameters, all must be Number Values"},
        {"setRelColWidths", {flt(0.5f)}, "Box::setRelColWidths takes 3 parameters (all floats)"},
        {"setRelColWidths", {flt(0.5f), str("x"), flt(0.5f)}, "Box::setRelColWidths takes 3 parameters (all floats)"},
        {"setColor", {num(1), num(2)}, "Box::setColor takes 4 or 1 parameters"},
        {"setColor", {num(1), num(2), num(3), str("4")}, "Box::setColor takes 4 or 1 parameters"},
        {"setColor", {num(255)}, "Box::setColor - parameter must be a Vector value!"},
    };
    for (const auto& c : cases) EXPECT_EQ(thrown(c.member, c.arguments), c.text) << c.member;
    EXPECT_EQ(box.lineCount(), 0);
    EXPECT_EQ(box.columnWidths(), (std::vector<float>(3, 2.0f / 3.0f)));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ListBoxMembers, BoxMembersShowTheirErrorAndAnswerTheirDefault)
{
    box.addLine({"a", "b", "c"}, 1, 1);
    box.setSelected(0, true);
    const struct {
        const char* member;
        qrn::ValueList arguments;
        const char* text;
        const char* answer;  // "" for void
    } cases[] = {
        {"setAbsColWidths", {flt(0.1f)}, "Box::setAbsColWidths takes 3 parameters (all floats)", ""},
        {"setAbsColWidths", {flt(0.1f), flt(0.1f), str("x")}, "Box::setAbsColWidths takes 3 parameters (all floats)", ""},
        {"setSelectionColor", {num(1)}, "Box::setSelectionColor takes 4 parameters (all integers)", ""},
        {"setSelectionColor", {num(1), num(1), num(1), str("1")}, "Box::setSelectionColor takes 4 parameters (all integers)", ""},
        {"setTextSize", {}, "Box::setTextSize takes 1 parameter (all floats)", ""},
        {"setTextSize", {str("big")}, "Box::setTextSize takes 1 parameter (all floats)", ""},
        {"setFont", {num(5)}, "Box::setFont takes 1 parameter (string)", ""},
        {"setFont", {}, "Box::setFont takes 1 parameter (string)", ""},
        {"onClick", {}, "Box::onClick takes 1 parameters (object)", ""},
        {"isOver", {}, "Box::isOver takes 1 parameters (object)", "false"},
        {"unselect", {num(1)}, "Box::unselect takes 0 parameters", ""},
        {"clear", {num(1)}, "Box::clear takes 0 parameters", ""},
        {"lines", {num(1)}, "Box::lines takes 0 parameters", "0"},
        {"selectLine", {}, "Box::selectLine takes 1 parameters", ""},
        {"selectLine", {str("0")}, "Box::selectLine, param 1 must be a number value", ""},
        {"unselectLine", {}, "Box::unselectLine takes 1 parameters", ""},
        {"unselectLine", {str("0")}, "Box::unselectLine, param 1 must be a number value", ""},
        {"lineSelected", {}, "Box::lineSelected takes 1 parameters", "false"},
        {"lineSelected", {str("0")}, "Box::lineSelected, param 1 must be a number value", "false"},
        {"setPadding", {flt(0.1f)}, "Box::setPadding takes 2 parameters (column padding, row spacing)", ""},
        {"setPadding", {flt(0.1f), str("x")}, "Box::setPadding takes 2 parameters (column padding, row spacing)", ""},
        {"setColumnAlignment", {num(0)}, "Box::setColumnAlignment takes 2 parameters (column, alignment)", ""},
        {"setLineColor", {num(0), num(1)}, "Box::setLineColor takes 5 parameters (line, alpha, red, green, blue)", ""},
        {"setLineColor", {num(0), num(1), num(1), num(1), str("1")}, "Box::setLineColor takes 5 parameters (line, alpha, red, green, blue)", ""},
    };
    for (const auto& c : cases) {
        boxes.shown.clear();
        const qrn::ValueHandle answer = members.call(c.member, c.arguments);
        ASSERT_EQ(boxes.shown.size(), 1u) << c.member;
        EXPECT_EQ(boxes.shown[0], std::string("A SCRIPT error I am: ") + c.text);
        const std::string expected = c.answer;
        if (expected.empty()) {
            EXPECT_TRUE(answer->is_a(qrn::Void::type_id)) << c.member;
        } else if (expected == "false") {
            EXPECT_EQ(answer.get(), qrn::Boolean::instance(false).get()) << c.member;
        } else {
            EXPECT_EQ(list_box_test::integer(answer), 0);
        }
    }
    EXPECT_EQ(box.lineCount(), 1);
    EXPECT_TRUE(box.line(0).selected);
    EXPECT_EQ(box.textSize(), kChar);
    EXPECT_EQ(box.font(), &font);
    EXPECT_EQ(box.selectionColor(), (std::array<float, 4>{0, 0, 0, 1}));
}

TEST_F(ListBoxMembers, DriveLinesSelectionAndProperties)
{
    members.call("addLine", {str("a"), str("b"), str("c")});
    ASSERT_EQ(box.lineCount(), 1);
    EXPECT_EQ(box.lineId(0), 0u);
    EXPECT_EQ(box.line(0).value, 0);
    EXPECT_EQ(static_cast<qrn::String&>(*members.call("getLine", {num(0), num(1)})).text(), "b");
    EXPECT_EQ(static_cast<qrn::String&>(*members.call("getLine", {num(0), num(5)})).text(), "");
    members.call("addLine", {str("d"), str("e"), str("f")});
    members.call("addLine", {str("g"), str("h"), str("i")});
    EXPECT_EQ(list_box_test::integer(members.call("lines")), 3);

    members.call("selectLine", {num(1)});
    members.call("selectLine", {num(99)});  // clears, selects nothing
    EXPECT_EQ(box.selectedLine(), -1);
    members.assign("multiselect", qrn::Boolean::instance(true));
    EXPECT_TRUE(members.read("multiselect")->truth());
    EXPECT_FALSE(members.read("multiline")->truth());
    members.call("selectLine", {num(0)});
    members.call("selectLine", {flt(2.0f)});
    EXPECT_TRUE(members.call("lineSelected", {num(2)})->truth());
    members.call("unselectLine", {num(2)});
    EXPECT_FALSE(members.call("lineSelected", {num(2)})->truth());
    EXPECT_TRUE(members.call("lineSelected", {num(0)})->truth());
    members.call("unselect");
    EXPECT_FALSE(members.call("lineSelected", {num(0)})->truth());
    members.assign("multiline", num(1));
    EXPECT_TRUE(box.multiline());

    members.call("setVisibility", {num(0)});
    EXPECT_FALSE(box.is_visible());
    members.call("clear");
    EXPECT_EQ(box.lineCount(), 0);
}

TEST_F(ListBoxMembers, IndicesOutsideTheLinesOrBeyond32BitsAreIgnored)
{
    box.addLine({"a", "b", "c"}, 0, 0);
    const float huge = 4294967296.0f;
    for (const qrn::ValueHandle& index : {flt(huge), flt(-huge), flt(1e30f), flt(-1e30f), num(-1), num(3)}) {
        members.call("selectLine", {index});
        EXPECT_EQ(static_cast<qrn::String&>(*members.call("getLine", {index, num(0)})).text(), "");
        EXPECT_EQ(static_cast<qrn::String&>(*members.call("getLine", {num(0), index})).text(), "");
        members.call("setLineColor", {index, num(255), num(255), num(0), num(0)});
        members.call("setColumnAlignment", {index, flt(0.5f)});
        EXPECT_FALSE(members.call("lineSelected", {index})->truth());
    }
    EXPECT_EQ(box.line(0).color, (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(box.columnAlignments(), (std::vector<float>(3, 0.0f)));
    // Not-a-number reads as index 0.
    members.call("setLineColor", {flt(std::nanf("")), num(255), num(255), num(0), num(0)});
    EXPECT_EQ(box.line(0).color, (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_EQ(box.lineCount(), 1);
}

TEST_F(ListBoxMembers, ColoursAreScaledAndClamped)
{
    box.addLine({"a", "b", "c"}, 0, 0);
    box.addLine({"d", "e", "f"}, 0, 0);
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        qrn::ValueList arguments;
        std::array<float, 4> rgba;
    } cases[] = {
        {{num(255), num(255), num(0), num(0)}, {1, 0, 0, 1}},
        {{num(255), num(0), num(0), num(300)}, {0, 0, 1, 1}},
        {{num(-5), flt(inf), flt(-inf), flt(std::nanf(""))}, {0, 0, 0, 0}},
        {{qrn::ScriptMath::VectorValue::create({0.5f, 2.0f, -1.0f})}, {0.5f, 2.0f, -1.0f, 1}},
        {{qrn::ScriptMath::VectorValue::create({inf, 0.25f, 0.0f})}, {0, 0.25f, 0, 1}},
    };
    members.call("setColor", {num(128), num(0), num(0), num(300)});
    EXPECT_FLOAT_EQ(box.line(0).color[3], 128.0f / 255.0f);
    EXPECT_EQ(box.line(0).color[2], 1.0f);
    for (const auto& c : cases) {
        members.call("setColor", c.arguments);
        EXPECT_EQ(box.line(0).color, c.rgba);
        EXPECT_EQ(box.line(1).color, c.rgba);
        EXPECT_EQ(box.row(1).columnText(2).colour, c.rgba);
    }
    box.updateLayout();
    members.call("setSelectionColor", {num(100), num(0), num(0), num(0)});
    EXPECT_EQ(box.selectionColor()[0], 0.0f);
    EXPECT_FLOAT_EQ(box.selectionColor()[3], 100.0f / 255.0f);
    EXPECT_EQ(box.row(0).highlight().square().colour, box.selectionColor());
    EXPECT_FALSE(box.layoutDirty());
}

TEST_F(ListBoxMembers, PlacingAndSizingRefitTheRowSlots)
{
    box.setTextSize(0.0625f);
    members.call("setPos", {flt(-0.5f), flt(-0.5f), flt(1.0f), flt(0.5f)});
    EXPECT_EQ(box.rowCount(), 8);
    EXPECT_EQ(box.x(), -0.5f);
    EXPECT_EQ(box.width(), 1.0f);
    members.call("setPos", {flt(0.0f), flt(0.0f), flt(1.0f), flt(std::numeric_limits<float>::infinity())});
    EXPECT_EQ(box.rowCount(), 8);
    members.call("setPos", {flt(0.0f), flt(0.0f), flt(1.0f), flt(1e30f)});
    EXPECT_EQ(box.rowCount(), 8);
    members.call("setTextSize", {flt(0.125f)});
    EXPECT_EQ(box.rowCount(), 8);  // height 1e30 is still too tall to fit
    members.call("setPos", {flt(-0.5f), flt(-0.5f), flt(1.0f), flt(0.5f)});
    EXPECT_EQ(box.rowCount(), 4);

    ScriptListBox two("Two", 1, 2);
    Members twoMembers(two);
    twoMembers.call("setPos", {num(0), num(0), num(1), num(1)});
    twoMembers.call("setPadding", {flt(0.02f), num(0)});
    twoMembers.call("setRelColWidths", {flt(0.5f), flt(0.5f)});
    EXPECT_FLOAT_EQ(two.columnWidths()[0], 0.48f);
    EXPECT_FLOAT_EQ(two.columnWidths()[1], 0.48f);
    twoMembers.call("setAbsColWidths", {flt(0.25f), num(-1)});
    EXPECT_EQ(two.columnWidths(), (std::vector<float>{0.25f, -1.0f}));

    ScriptListBox one("One", 1, 1);
    Members oneMembers(one);
    one.setColumnWidths({0.3f});
    oneMembers.call("setPos", {num(0), num(0), flt(0.75f), num(1)});
    oneMembers.call("setColumnAlignment", {num(0), flt(1.0f)});
    EXPECT_EQ(one.columnWidths()[0], 0.75f);
    EXPECT_EQ(one.columnAlignments()[0], 1.0f);
}

TEST_F(ListBoxMembers, SetFontWithoutAFontCacheLeavesTheBoxWithoutFont)
{
    members.call("setFont", {str("arial")});
    EXPECT_EQ(box.font(), nullptr);
    EXPECT_TRUE(boxes.shown.empty());
}

// A camera at the origin looking down -Z with a 90 degree lens and no stretch:
// a point at depth d lands on the screen edge where |x| or |y| equals d.
class ListBoxProjection : public ListBoxMembers {
protected:
    ListBoxProjection()
    {
        camera.field_of_view = 3.14159265f / 2.0f;
        camera.vertical_scale = 1.0f;
        camera.aspect_width = 1.0f;
        environment.camera = &camera;
    }
    qrn::ValueHandle node(const qrn::Vector3& position)
    {
        nodes.push_back(std::make_unique<qrn::Object3D>());
        nodes.back()->set_position(position);
        return nodes.back()->create_value(scope);
    }
    qrn::EngineContext context{""};
    qrn::RenderingEnvironment environment;
    qrn::Camera camera;
    qrn::ScopeHandle scope = qrn::make_handle<qrn::ScriptContext>(qrn::ScopeHandle());
    std::vector<std::unique_ptr<qrn::Object3D>> nodes;
};

TEST_F(ListBoxProjection, SceneNodesMapToInterfaceCoordinates)
{
    box.setTextSize(0.1f);
    members.call("setPos", {node({-50.0f, 50.0f, -50.0f}), node({0.0f, 0.0f, -50.0f})});
    EXPECT_NEAR(box.x(), -1.0f, 1e-5f);
    EXPECT_NEAR(box.y(), -0.75f, 1e-5f);
    EXPECT_NEAR(box.width(), 1.0f, 1e-5f);
    EXPECT_NEAR(box.height(), 0.75f, 1e-5f);
    EXPECT_EQ(box.rowCount(), 7);  // 0.75 / 0.1

    const struct {
        qrn::Vector3 at;
        bool over;
    } pointers[] = {
        {{-25.0f, 25.0f, -50.0f}, true},
        {{0.0f, 0.0f, -50.0f}, false},  // on the bottom-right corner
        {{25.0f, 25.0f, -50.0f}, false},
    };
    for (const auto& p : pointers) EXPECT_EQ(members.call("isOver", {node(p.at)})->truth(), p.over);
    // A value that is no script object stands for the world origin: the camera's
    // own place, which it sees at the screen centre, the box's corner.
    EXPECT_FALSE(members.call("isOver", {num(3)})->truth());

    box.addLine({"a", "b", "c"}, 0, 0);
    box.updateLayout();
    members.call("onClick", {node({-49.0f, 48.0f, -50.0f})});
    EXPECT_TRUE(box.line(0).selected);
}

TEST_F(ListBoxProjection, ObjectsThatAreNoSceneNodesAreRefused)
{
    ScriptListBox other("Other", 1, 1);
    const qrn::ValueHandle notNode = other.create_value(scope);
    EXPECT_EQ(thrown("setPos", {notNode, node({})}), "Box::setPos - first parameter is NOT an Object3D");
    EXPECT_EQ(thrown("setPos", {node({}), notNode}), "Box::setPos - second parameter is NOT an Object3D");
    EXPECT_FALSE(members.call("isOver", {notNode})->truth());
    members.call("onClick", {notNode});
    EXPECT_EQ(boxes.shown, (std::vector<std::string>{"A SCRIPT error I am: Box::isOver - parameter 1 is NOT an Object3D",
                                                     "A SCRIPT error I am: Box::onClick - parameter 1 is NOT an Object3D"}));
    EXPECT_EQ(box.x(), -1.0f);
}

TEST_F(ListBoxProjection, WithoutACameraNothingMoves)
{
    environment.camera = nullptr;
    members.call("setPos", {node({-50.0f, 50.0f, -50.0f}), node({0.0f, 0.0f, -50.0f})});
    EXPECT_EQ(box.x(), -1.0f);
    EXPECT_EQ(box.width(), 2.0f);
    EXPECT_FALSE(members.call("isOver", {node({0.0f, 0.0f, -50.0f})})->truth());
}

}  // namespace
