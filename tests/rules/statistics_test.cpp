#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Source/GameWorld/Statistics.h"
#include "tests/rules/rule_support.h"
#include "tests/support/allocation_counter.h"

namespace {

using namespace rules_scene;

// A record as "<time> <actor name> <event> <success>".
std::vector<std::string> records(const Match& match)
{
    std::vector<std::string> out;
    for (const auto& [time, record] : match.statistics.log()) {
        char text[64];
        std::snprintf(text, sizeof text, "%g %s %d %d", static_cast<double>(time),
                      match.name_of(record.object).c_str(), record.event, record.success);
        out.push_back(text);
        EXPECT_EQ(time, record.time);
    }
    return out;
}

struct StatisticsCase {
    const char* behaviour;
    friend void PrintTo(const StatisticsCase& c, std::ostream* os) { *os << c.behaviour; }
    std::function<void(Match&)> steps;
    std::vector<std::string> expected;
};

const StatisticsCase kCases[] = {
    {"a ranged hit followed by the death it caused one pass later adds codes 0, 2, 5, 4 in time order",
     [](Match& m) {
         m.router.send(RangedHitMessage(1, m.handle_of(0), m.handle_of(1), 3, 30));
         test_world::state(m.world).game_time = 2;
         m.router.flush();
         m.router.flush();
     },
     {"1 A 0 1", "1 B 2 1", "2 A 5 1", "2 B 4 1"}},
    {"a death with killer -1 still adds a kill record for -1",
     [](Match& m) {
         m.router.send(DeathMessage(3, m.handle_of(1), kNoObject, 30, 2));
         m.router.flush();
     },
     {"3 ? 5 1", "3 B 4 1"}},
    {"messages of equal time keep their arrival order, earlier times come first",
     [](Match& m) {
         m.router.send(RangedMissMessage(2, m.handle_of(0)));
         m.router.send(CloseHitMessage(2, m.handle_of(1), m.handle_of(0), 5));
         m.router.send(RangedMissMessage(1, m.handle_of(1)));
         m.router.flush();
     },
     {"1 B 0 0", "2 A 0 0", "2 B 1 1", "2 A 3 1"}},
    {"hits on objects that are gone are logged as the message names them",
     [](Match& m) {
         m.router.send(RangedHitMessage(4, m.stale, m.stale, 3, 30));
         m.router.flush();
     },
     {"4 ? 0 1", "4 ? 2 1"}},
};

class StatisticsCases : public ::testing::TestWithParam<StatisticsCase> {};

TEST_P(StatisticsCases, LogsTheEventsInTimeOrder)
{
    Match match(Mode::Offline, "");
    match.add(Actor{Kind::Driver, "A", "Hitech Clan"});
    Actor victim{Kind::Driver, "B", "Bikers Clan"};
    victim.health = 20;
    match.add(victim);
    GetParam().steps(match);
    EXPECT_EQ(records(match), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Messages, StatisticsCases, ::testing::ValuesIn(kCases));

// Every shot and hit of a game is logged: within the log's room, records in
// any time order are logged without allocating, sorted by time with equal
// times in arrival order.
TEST(StatisticsLog, RecordsWithinTheRoomAllocateNothingAndStaySortedWithEqualTimesInArrivalOrder)
{
    Statistics statistics(nullptr);
    // Times 0 to 9 in a scrambled order, each repeated; the handle is the arrival number.
    const int kRecords = static_cast<int>(Statistics::kReservedRecords);
    corvane_test::allocations = 0;
    corvane_test::counting_allocations = true;
    for (int i = 0; i < kRecords; ++i)
        statistics.record(static_cast<ObjectHandle>(i), static_cast<float>((i * 7) % 10), i % 6, 1);
    corvane_test::counting_allocations = false;
    EXPECT_EQ(corvane_test::allocations, 0);

    const Statistics::Log& log = statistics.log();
    ASSERT_EQ(log.size(), Statistics::kReservedRecords);
    for (std::size_t i = 0; i < log.size(); ++i) {
        const auto& [time, record] = log[i];
        EXPECT_EQ(time, record.time);
        EXPECT_EQ(record.time, static_cast<float>((static_cast<int>(record.object) * 7) % 10));
        EXPECT_EQ(record.event, static_cast<std::int32_t>(record.object) % 6);
        if (i == 0) continue;
        const auto& [previous_time, previous] = log[i - 1];
        ASSERT_LE(previous_time, time) << "at " << i;
        if (previous_time == time) EXPECT_LT(previous.object, record.object) << "at " << i;
    }
    // Beyond the room the log still takes every record.
    statistics.record(5, 3.5f, Statistics::kKill, 1);
    EXPECT_EQ(log.size(), Statistics::kReservedRecords + 1);
}

}  // namespace
