#include <gtest/gtest.h>

#include <functional>

#include "engine/core/exceptions.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"
#include "tests/menu/menu_support.h"

namespace menu_test {
namespace {

using context_test::call;
using Texts = std::vector<std::string>;

struct ListBoxFixture : MenuFixture {
    std::unique_ptr<MenuWorld> menu = make_menu("m", kCameraScene);

    qrn::ValueHandle menu_call(const std::string& method, qrn::ValueList arguments = {})
    {
        return call(*menu, method, std::move(arguments));
    }
    // The text of the script error the call raises, or "no error".
    std::string error_of(const std::string& method, qrn::ValueList arguments = {})
    {
        try {
            menu_call(method, std::move(arguments));
        } catch (const qrn::ScriptError& error) {
            return error.what();
        }
        return "no error";
    }
};

// The first column of every line of the box behind a script value.
Texts lines(const qrn::ValueHandle& value)
{
    auto* box = dynamic_cast<ScriptListBox*>(qrn::scriptable_of(value));
    Texts texts;
    if (box == nullptr) return {"no box"};
    for (std::int32_t l = 0; l < box->lineCount(); ++l) texts.push_back(box->line(l).texts.at(0));
    return texts;
}

// A member of a list box's script value, called as a script does.
qrn::ValueHandle member_call(const qrn::ValueHandle& value, const std::string& name)
{
    qrn::ValueHandle member = value->member(name, value);
    qrn::ValueList none;
    return member->call(none, member);
}

class MenuListBoxes : public ::testing::Test, public ListBoxFixture {};

TEST(MenuListBoxTable, ScriptsMakeFetchAndDeleteListBoxesByName)
{
    struct Case {
        const char* what;
        std::function<void(ListBoxFixture&)> run;
    };
    const Case cases[] = {
        {"a second box of one name is refused; after the delete the name makes a new box",
         [](ListBoxFixture& f) {
             const qrn::ValueHandle first = f.menu_call("new_list_box", {s("maps")});
             EXPECT_EQ(f.error_of("new_list_box", {s("maps")}), "Listbox already created");
             EXPECT_EQ(f.menu_call("get_list_box", {s("maps")}).get(), first.get());
             f.menu_call("delete_list_box", {s("maps")});
             const qrn::ValueHandle third = f.menu_call("new_list_box", {s("maps")});
             EXPECT_NE(third.get(), first.get());
             EXPECT_EQ(f.menu->list_boxes().size(), 1u);
         }},
        {"a value kept across the delete is destroyed, and the name is not found",
         [](ListBoxFixture& f) {
             const qrn::ValueHandle kept = f.menu_call("new_list_box", {s("maps")});
             EXPECT_EQ(text_of(member_call(kept, "name")), "maps");
             f.menu_call("delete_list_box", {s("maps")});
             try {
                 member_call(kept, "name");
                 ADD_FAILURE() << "no error";
             } catch (const qrn::ScriptError& error) {
                 EXPECT_STREQ(error.what(), "Object has been destroyed");
             }
             EXPECT_EQ(f.error_of("get_list_box", {s("maps")}), "Listbox not found");
         }},
        {"delete by the value get_list_box answers",
         [](ListBoxFixture& f) {
             f.menu_call("new_list_box", {s("maps")});
             f.menu_call("delete_list_box", {f.menu_call("get_list_box", {s("maps")})});
             EXPECT_TRUE(f.menu->list_boxes().empty());
         }},
        {"names never made: delete and the map list do nothing",
         [](ListBoxFixture& f) {
             f.menu_call("new_list_box", {s("Maps")});
             EXPECT_EQ(f.error_of("delete_list_box", {s("maps")}), "no error");
             EXPECT_EQ(f.error_of("find_multiplayer_maps", {s("maps")}), "no error");
             EXPECT_EQ(f.menu->list_boxes().size(), 1u);
         }},
        {"a list box value the table does not hold cannot be found",
         [](ListBoxFixture& f) {
             f.menu_call("new_list_box", {s("maps")});
             ScriptListBox other("ServerList", 1, 1);
             const qrn::ScopeHandle scope = qrn::make_handle<qrn::ScriptContext>(qrn::ScopeHandle());
             const qrn::ValueHandle value = other.create_value(scope);
             EXPECT_EQ(f.error_of("delete_list_box", {value}), "Listbox can not be found");
             EXPECT_EQ(f.error_of("find_multiplayer_maps", {value}), "Listbox can not be found");
             EXPECT_EQ(f.menu->list_boxes().size(), 1u);
         }},
        {"missing and wrong arguments",
         [](ListBoxFixture& f) {
             EXPECT_EQ(f.error_of("new_list_box"), "You must name listbox to create");
             EXPECT_EQ(f.error_of("get_list_box"), "You must name listbox to fetch");
             EXPECT_EQ(f.error_of("delete_list_box"), "You must name listbox to delete");
             EXPECT_EQ(f.error_of("find_multiplayer_maps"), "You must name listbox to fill");
             EXPECT_EQ(f.error_of("new_list_box", {qrn::Integer::create(1)}), "Listbox must be named as a string");
             EXPECT_EQ(f.error_of("get_list_box", {qrn::Void::instance()}), "Listbox must be named as a string");
             EXPECT_EQ(f.error_of("delete_list_box", {qrn::Integer::create(1)}),
                       "Name must be a string or listbox object");
             EXPECT_EQ(f.error_of("find_multiplayer_maps", {qrn::Integer::create(1)}),
                       "Name must be a string or listbox object");
             EXPECT_TRUE(f.menu->list_boxes().empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListBoxFixture f;
        c.run(f);
    }
}

TEST_F(MenuListBoxes, MultiplayerMapsAreTheMapFoldersHoldingTheMultiplayerScript)
{
    folder.write("Data/Maps/Alpha/mp_script.qsf", "x");
    folder.write("Data/Maps/Bravo/map.qsf", "x");
    folder.write("Data/Maps/Bravo/mp_script.qsf.enc", "x");
    folder.write("Data/Maps/Charlie/MP_Script.qsf", "x");
    folder.write("Data/Maps/.hidden/mp_script.qsf", "x");
    folder.write("Data/Maps/Delta/mp_script.qsf/inner.txt", "x");  // a folder of that name does not count
    const qrn::ValueHandle maps = menu_call("new_list_box", {s("maps")});
    menu_call("find_multiplayer_maps", {s("maps")});
    EXPECT_EQ(lines(maps), (Texts{"Alpha", "Charlie"}));
    menu_call("find_multiplayer_maps", {maps});
    EXPECT_EQ(lines(maps), (Texts{"Alpha", "Charlie", "Alpha", "Charlie"}));
}

TEST_F(MenuListBoxes, TheScriptsBoxesAreDestroyedWithTheMenu)
{
    const qrn::ValueHandle kept = menu_call("new_list_box", {s("maps")});
    ASSERT_NE(qrn::scriptable_of(kept), nullptr);
    menu.reset();
    EXPECT_EQ(qrn::scriptable_of(kept), nullptr);
}

}  // namespace
}  // namespace menu_test
