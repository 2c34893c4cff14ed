// The README's table of default controls names, for each key action it lists,
// exactly the keys and buttons a first start binds to it, so the table cannot
// drift from the key-action defaults.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Source/Shell/key_actions.h"
#include "tests/context/context_support.h"

namespace {

using context_test::ContextFixture;

// The README's rows "| `Action name` | object / object | what it does |" of
// its controls table, by action name.
std::map<std::string, std::string> readme_control_rows()
{
    std::ifstream in(CORVANE_README);
    std::stringstream text;
    text << in.rdbuf();
    std::map<std::string, std::string> rows;
    const std::string all = text.str();
    // The table runs from its heading row to the first line that is no row.
    const std::size_t heading = all.find("\n| Key action | Default |");
    if (heading == std::string::npos) return rows;
    std::size_t end = all.find("\n\n", heading);
    if (end == std::string::npos) end = all.size();
    const std::string table = all.substr(heading, end - heading);
    const std::regex row(R"(\n\| `([^`]+)` \| ([^|]+?) \|)");
    for (auto it = std::sregex_iterator(table.begin(), table.end(), row); it != std::sregex_iterator(); ++it)
        rows[(*it)[1]] = (*it)[2];
    return rows;
}

// The README's words for the objects whose names are not what a player
// reads on the keyboard; letters keep their names.
std::string readme_word(const std::string& object)
{
    static const std::map<std::string, std::string> words = {
        {"SPACE", "Space"},   {"TAB", "Tab"},        {"LSHIFT", "Left Shift"},           {"GRAVE", "Grave"},
        {"ESCAPE", "Esc"},    {"SYSRQ", "Print Screen"}, {"Button 1", "Left mouse button"},
        {"Button 2", "Right mouse button"},
    };
    const auto found = words.find(object);
    return found != words.end() ? found->second : object;
}

// The README's words for the objects bound to a control ("W", "Left mouse
// button"), joined by " / ".
std::string bound_objects(const qrn::I_VirtualDevice& control)
{
    std::string text;
    for (const std::string& binding : ContextFixture::bindings_of(control)) {
        const std::size_t device = binding.find('/');
        std::string object = binding.substr(device + 1);
        if (const std::size_t inverted = object.find("/inverted"); inverted != std::string::npos)
            object = object.substr(0, inverted);
        text += (text.empty() ? "" : " / ") + readme_word(object);
    }
    return text;
}

TEST(ReadmeControls, TheReadmeNamesTheDefaultKeyOfEveryControlAPlayerNeeds)
{
    ContextFixture f;
    f.start();
    const std::map<std::string, std::string> rows = readme_control_rows();
    // Driving, steering, firing, nitro, both views, scores, the in-game menu,
    // and fire (released, without a car) to spawn in a session.
    const std::set<std::string> needed = {"Turn Left/Right", "Accelerate", "Brake/Reverse", "Handbrake",
                                          "Primary Fire", "Nitro", "Turret Spin View", "Toggle Turret Spin View",
                                          "Show Scores", "Ingame Menu"};
    for (const std::string& name : needed) EXPECT_TRUE(rows.contains(name)) << name << " is not in the README's table";
    ASSERT_FALSE(rows.empty());
    for (const auto& [name, keys] : rows) {
        std::int32_t action = -1;
        for (std::size_t i = 0; i < KeyActionTable.size(); ++i)
            if (name == KeyActionTable[i].name) action = static_cast<std::int32_t>(i);
        ASSERT_NE(action, -1) << "the README names the key action \"" << name << "\", which the game does not have";
        EXPECT_EQ(keys, bound_objects(*f.context->controll(action))) << name;
    }
}

}  // namespace
