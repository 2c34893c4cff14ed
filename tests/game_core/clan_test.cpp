#include <gtest/gtest.h>

#include <vector>

#include "Source/InGame/Core/Clan.h"

namespace {

TEST(Clan, FriendAndEnemyAnswers)
{
    const Clan hitech("Hitech Clan", 2);
    const Clan twin("Another Hitech", 2);
    const Clan bikers("Bikers Clan", 3);
    struct Case {
        const char* what;
        const Clan* other;
        bool is_friend;
    };
    const Case cases[] = {
        {"itself with no allies", &hitech, true},
        {"another record with the same id", &twin, true},
        {"another clan, no allies", &bikers, false},
        {"the null clan", nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hitech.is_friend(c.other), c.is_friend) << c.what;
        EXPECT_EQ(hitech.is_enemy(c.other), !c.is_friend) << c.what;
    }
}

TEST(Clan, SetAlliesSkipsItsOwnIdAndDuplicatesAndIsOneWay)
{
    Clan a("A", 1);
    Clan b("B", 2);
    Clan c("C", 3);
    const std::vector<const Clan*> list = {&a, &b, &c, &b, nullptr};
    a.set_allies(list);
    EXPECT_EQ(a.allies(), (std::vector<std::int32_t>{2, 3}));
    a.set_allies(list);
    EXPECT_EQ(a.allies(), (std::vector<std::int32_t>{2, 3}));
    EXPECT_TRUE(a.is_friend(&b));
    EXPECT_TRUE(a.is_friend(&c));
    EXPECT_TRUE(b.is_enemy(&a));
    EXPECT_TRUE(c.is_enemy(&a));
}

TEST(Clan, SetAlliesKeepsExistingAlliesAndClearAlliesTouchesOnlyItsOwnClan)
{
    Clan a("A", 1);
    Clan b("B", 2);
    Clan c("C", 3);
    a.set_allies({&b});
    a.set_allies({&c, &b});
    EXPECT_EQ(a.allies(), (std::vector<std::int32_t>{2, 3}));
    b.set_allies({&a});
    a.clear_allies();
    EXPECT_TRUE(a.allies().empty());
    EXPECT_TRUE(a.is_enemy(&b));
    EXPECT_TRUE(a.is_friend(&a));
    EXPECT_TRUE(b.is_friend(&a));
}

}  // namespace
