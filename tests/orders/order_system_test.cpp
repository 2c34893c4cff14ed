#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Source/GameWorld/Team.h"
#include "Source/InGame/Interface/OrderSystem.h"
#include "platform/win32/debug_output.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/game_core/game_support.h"
#include "tests/render/memory_locator.h"

namespace {

// Two formation records: "WEDGE" puts group b in a line, "COLUMN" in a queue.
std::string formations_file()
{
    std::string text = "integer formcount = 2;\n";
    const char* names[] = {"WEDGE", "COLUMN"};
    const char* beta[] = {"LINE", "QUEUE"};
    for (int i = 0; i < 2; ++i) {
        text += "namespace form" + std::to_string(i) + " = {\n";
        text += std::string("  string name = \"") + names[i] + "\";\n";
        text += "  string alphaformtype = \"ARROW\";\n";
        text += std::string("  string betaformtype = \"") + beta[i] + "\";\n";
        text += "  string gammaformtype = \"CLAW\";\n";
        text += "  float betaposx = 1;\n  float betaposy = 2;\n  float gammaposx = 3;\n  float gammaposy = 4;\n}\n";
    }
    return text;
}

// A team with formations, one recording driver in each of the groups alpha,
// beta and gamma, and the player in group d.
struct TeamFixture {
    LoadedMap map;
    qrn::testing::MemoryLocator locator;
    std::unique_ptr<Team> team;
    std::vector<std::unique_ptr<FakeAIDriver>> groups;
    std::unique_ptr<FakeDriver> player;

    TeamFixture()
    {
        locator.files["formations.txt"] = formations_file();
        team = std::make_unique<Team>("Team hitech", 1, "formations.txt", locator);
        for (int g = 0; g < 3; ++g) {
            groups.push_back(std::make_unique<FakeAIDriver>(&map.world));
            fake_driver::state(*groups.back()).radius = 1.0f;
            team->join(groups.back().get(), g);
        }
        player = std::make_unique<FakeDriver>(&map.world);
        team->join(player.get(), 3);
    }
    ~TeamFixture()
    {
        player.reset();
        groups.clear();
    }
    // The orders each group's driver received, in group order.
    std::vector<std::vector<std::string>> orders() const
    {
        std::vector<std::vector<std::string>> out;
        for (const auto& driver : groups) {
            out.emplace_back();
            for (const Call& call : driver->calls.named("order")) {
                std::string text = call.name;
                for (const std::string& arg : call.args) text += " " + arg;
                out.back().push_back(text);
            }
        }
        return out;
    }
};

using Orders = std::vector<std::vector<std::string>>;

std::string order(int kind) { return "order " + std::to_string(kind) + " -1 true"; }

// Plays keys, one frame per letter: S "Select Command" released, I "Issue
// Command" released, B both released in the same frame.
void press(HUD::OrderSystem& orders, std::string_view keys)
{
    for (const char key : keys) orders.on_keys(key == 'S' || key == 'B', key == 'I' || key == 'B');
}

const HUD::OrderSystem::OrderMenu& current(const HUD::OrderSystem& orders)
{
    return orders.menu(orders.current_menu());
}

std::string selected_label(const HUD::OrderSystem& orders)
{
    const auto& menu = current(orders);
    return menu.selected < menu.items.size() ? menu.items[menu.selected]->label : "(none)";
}

struct KeyCase {
    const char* label;
    const char* keys;
    Orders orders;  // per group alpha, beta, gamma
    const char* menu;
    const char* selected;
    std::int32_t group;
};

class OrderKeysTest : public ::testing::TestWithParam<KeyCase> {};

// The HUD makes the order system before it has a player and sets it later.
TEST_P(OrderKeysTest, WalksTheMenusAndOrdersTheChosenGroup)
{
    const KeyCase& c = GetParam();
    TeamFixture f;
    HUD::OrderSystem orders(nullptr);
    orders.set_player(f.player.get());
    press(orders, c.keys);
    EXPECT_EQ(f.orders(), c.orders);
    EXPECT_EQ(current(orders).title, c.menu);
    EXPECT_EQ(selected_label(orders), c.selected);
    EXPECT_EQ(orders.selected_group(), c.group);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrderKeysTest,
    ::testing::Values(
        KeyCase{"HaltToEveryGroup", "ISSSSI", {{order(2)}, {order(2)}, {order(2)}}, "GROUP", "ALL", -1},
        KeyCase{"BetaAttacksMyTarget", "SSIII", {{}, {order(5)}, {}}, "GROUP", "ALL", 1},
        KeyCase{"EveryLeftMenuStartsAgainAtItsFirstItem", "SSSISSIII", {{}, {}, {order(14)}}, "ATTACK", "MY TARGET", -1},
        KeyCase{"SelectWrapsOnTheRoot", "SSSS", {{}, {}, {}}, "GROUP", "ALL", -2},
        KeyCase{"SelectComesFirstInOneFrame", "SIBI", {{order(8)}, {}, {}}, "GROUP", "ALL", 0},
        KeyCase{"FormationOpensTheTeamsFormations", "ISSSSSI", {{}, {}, {}}, "FORMATION", "WEDGE", -1},
        // The team's change re-forms every group, then the order goes to every group.
        KeyCase{"AFormationItemSetsItAndOrdersTheChosenGroups", "ISSSSSISI",
                {{order(12), order(12)}, {order(12), order(12)}, {order(12), order(12)}}, "GROUP", "ALL", -1}),
    [](const auto& info) { return std::string(info.param.label); });

std::vector<std::string> labels_of(const HUD::OrderSystem::OrderMenu& menu)
{
    std::vector<std::string> labels;
    for (const auto& item : menu.items) labels.push_back(item->label);
    return labels;
}

// The HUD makes the order system before the map spawns the player, and sets
// the player (again after each death) once it exists.
TEST(OrderSystemTest, TheFormationMenuListsTheFormationsOfTheTeamOfThePlayerSetLater)
{
    TeamFixture f;
    HUD::OrderSystem orders(nullptr);
    constexpr std::uint32_t kFormationMenu = 4;
    ASSERT_EQ(orders.menu(kFormationMenu).title, "FORMATION");
    EXPECT_TRUE(orders.menu(kFormationMenu).items.empty());

    orders.set_player(f.player.get());
    const std::vector<std::string> formations{"WEDGE", "COLUMN"};
    EXPECT_EQ(labels_of(orders.menu(kFormationMenu)), formations);
    // A death keeps the menu; the same player set again lists each formation once.
    orders.set_player(nullptr);
    EXPECT_EQ(labels_of(orders.menu(kFormationMenu)), formations);
    orders.set_player(f.player.get());
    EXPECT_EQ(labels_of(orders.menu(kFormationMenu)), formations);

    // A player of a team without formation records finds the menu empty.
    Team plain("Team bikers", 2);
    FakeDriver other(&f.map.world);
    plain.join(&other, 0);
    orders.set_player(&other);
    EXPECT_TRUE(orders.menu(kFormationMenu).items.empty());
}

// Without a player, or for a player of a team without formations, the
// formation menu has no items: issuing there leads back to the root.
TEST(OrderSystemTest, AnEmptyFormationMenuLeadsBackToTheRoot)
{
    TeamFixture f;
    Team plain("Team bikers", 2);
    FakeDriver other(&f.map.world);
    plain.join(&other, 0);
    for (CarController* player : {static_cast<CarController*>(nullptr), static_cast<CarController*>(&other)}) {
        HUD::OrderSystem orders(nullptr);
        orders.set_player(player);
        press(orders, "ISSSSSI");
        EXPECT_EQ(current(orders).title, "FORMATION");
        EXPECT_EQ(selected_label(orders), "(none)");
        press(orders, "SI");
        EXPECT_EQ(current(orders).title, "GROUP");
        EXPECT_EQ(selected_label(orders), "ALL");
    }
    EXPECT_EQ(f.orders(), (Orders{{}, {}, {}}));
}

TEST(OrderSystemTest, WithoutAPlayerOrdersAreDroppedButTheMenusMove)
{
    TeamFixture f;
    HUD::OrderSystem orders(nullptr);
    press(orders, "ISSSSI");
    EXPECT_EQ(f.orders(), (Orders{{}, {}, {}}));
    orders.set_formation(1);
    EXPECT_EQ(f.team->group(1).formation_type, ARROW);
    press(orders, "SSI");
    EXPECT_EQ(current(orders).title, "ORDER");
    EXPECT_EQ(orders.selected_group(), 1);
}

TEST(OrderSystemTest, AnOrderBeforeAnyGroupChoiceIsReportedAndNotGiven)
{
    TeamFixture f;
    std::string debug;
    win32::testing::set_debug_output_sink([&](std::string_view text) { debug += text; });
    HUD::OrderSystem orders(f.player.get());
    debug.clear();
    orders.issue_order(2);
    win32::testing::set_debug_output_sink({});
    EXPECT_EQ(debug, "HUD::OrderSystem::issue_order::Team not set.\n");
    EXPECT_EQ(f.orders(), (Orders{{}, {}, {}}));
}

TEST(OrderSystemTest, APlayerKnownAtTheStartGetsTheTeamsFormationsAsItems)
{
    TeamFixture f;
    HUD::OrderSystem orders(f.player.get());
    press(orders, "SISSSSSI");  // ALPHA, then FORMATION
    ASSERT_EQ(current(orders).title, "FORMATION");
    std::vector<std::string> labels;
    for (const auto& item : current(orders).items) labels.push_back(item->label);
    EXPECT_EQ(labels, (std::vector<std::string>{"WEDGE", "COLUMN"}));
    press(orders, "SI");  // COLUMN
    EXPECT_EQ(f.team->group(1).formation_type, QUEUE);
    // The team's formation change re-forms every group; the order then goes to alpha.
    EXPECT_EQ(f.orders(), (Orders{{order(12), order(12)}, {order(12)}, {order(12)}}));
    EXPECT_EQ(current(orders).title, "GROUP");
}

TEST(OrderSystemTest, TheMenuTreeIsBuiltFromTheGroupAndOrderTables)
{
    const HUD::OrderSystem orders(nullptr);
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"GROUP", {"ALL", "ALPHA", "BETA", "GAMMA"}},
        {"ORDER", {"ATTACK", "DEFEND", "SCATTER", "FLEE", "HALT", "FORMATION"}},
        {"ATTACK", {"MY TARGET", "ANY TARGET"}},
        {"DEFEND", {"ME", "MY TARGET"}},
        {"FORMATION", {}},
    };
    for (std::uint32_t id = 0; id < expected.size(); ++id) {
        const auto& menu = orders.menu(id);
        EXPECT_EQ(menu.title, expected[id].first);
        std::vector<std::string> labels;
        for (const auto& item : menu.items) labels.push_back(item->label);
        EXPECT_EQ(labels, expected[id].second) << menu.title;
    }
    EXPECT_THROW(orders.menu(5), std::out_of_range);
}

}  // namespace
