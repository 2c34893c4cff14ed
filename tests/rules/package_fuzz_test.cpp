#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/win32/debug_output.h"
#include "tests/rules/rule_support.h"

namespace {

using namespace rules_scene;

// Counts what reaches it, by kind.
class KindCounter : public MessageReceiver {
public:
    std::array<int, 11> count{};
    void on_remove_pickup(RemovePickUpMessage&) override { ++count[10]; }
    void on_spawn_pickup(SpawnPickUpMessage&) override { ++count[9]; }
    void on_remove(RemoveMessage&) override { ++count[8]; }
    void on_pickup(PickUpMessage&) override { ++count[7]; }
    void on_armor_broken(ArmorBrokenMessage&) override { ++count[6]; }
    void on_death(DeathMessage&) override { ++count[5]; }
    void on_close_hit(CloseHitMessage&) override { ++count[4]; }
    void on_ranged_hit(RangedHitMessage&) override { ++count[3]; }
    void on_ranged_miss(RangedMissMessage&) override { ++count[2]; }
};

int total(const KindCounter& counter)
{
    int sum = 0;
    for (int n : counter.count) sum += n;
    return sum;
}

std::uint32_t bits(float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// Random package bodies biased towards what the rules react to: known kind
// bytes, the actors' handles, plausible and absurd numbers, cut anywhere.
std::vector<std::uint8_t> random_body(std::mt19937& random, const std::vector<std::uint32_t>& handles)
{
    const std::uint32_t words[] = {0xFFFFFFFFu,
                                   bits(30.0f),
                                   bits(-5.0f),
                                   bits(1e30f),
                                   bits(std::numeric_limits<float>::quiet_NaN()),
                                   bits(std::numeric_limits<float>::infinity()),
                                   0u,
                                   1u,
                                   2u};
    std::vector<std::uint8_t> body;
    const int messages = std::uniform_int_distribution<int>(0, 6)(random);
    for (int m = 0; m < messages; ++m) {
        body.push_back(static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 12)(random)));
        const int length = std::uniform_int_distribution<int>(0, 60)(random);
        for (int i = 0; i < length; i += 4) {
            const int pick = std::uniform_int_distribution<int>(0, 3)(random);
            std::uint32_t word = static_cast<std::uint32_t>(random());
            if (pick == 0) word = handles[random() % handles.size()];
            if (pick == 1) word = words[random() % std::size(words)];
            for (int b = 0; b < 4; ++b) body.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
        }
        if (!body.empty() && random() % 3 == 0) body.resize(body.size() - random() % std::min<std::size_t>(body.size(), 4));
    }
    return body;
}

TEST(PackageFuzz, RandomPackagesFromTheNetworkAreReadWithinTheirBytes)
{
    Match match(Mode::Offline,
                "declare log;\ninit() { log := \"\"; }\nkilled(a, b, c, d) { return 2; }\n"
                "removed(name) { }\ngroup_killed(code) { }\nranged_hit(a, b, c, d, e, f) { }\n");
    match.add(Actor{Kind::Driver, "A", "Hitech Clan", 100, "", 1, 0});
    match.add(Actor{Kind::AI, "B", "Bikers Clan"});
    match.add(Actor{Kind::HitBox, "Gate", "Bikers Clan"});
    match.add(Actor{Kind::Player, "P", "Freaks Clan"});
    KindCounter counter;
    match.router.add_receiver(&counter);
    std::vector<std::uint32_t> handles;
    for (Target* target : match.targets) handles.push_back(static_cast<std::uint32_t>(target->handle()));
    handles.push_back(static_cast<std::uint32_t>(match.stale));

    // Unknown kinds write a line each; keep them out of the test output.
    int bad_kind_lines = 0;
    win32::testing::set_debug_output_sink([&](std::string_view) { ++bad_kind_lines; });
    std::mt19937 random(20261214);
    for (int round = 0; round < 3000; ++round) {
        const std::vector<std::uint8_t> body = random_body(random, handles);
        MessagePackage package;
        if (round % 2 == 0) {
            // As the net library hands it over: read from the wire form,
            // whose byte count may lie.
            net::netBuffer wire;
            std::uint32_t count = static_cast<std::uint32_t>(body.size());
            if (round % 6 == 0) count += static_cast<std::uint32_t>(random() % 64);
            wire.write(count);
            if (!body.empty()) wire.writeField(body.data(), static_cast<std::uint32_t>(body.size()));
            wire.seek(0);
            package.read(wire);
        } else if (!body.empty()) {
            package.messages.assign(body.data(), static_cast<std::uint32_t>(body.size()));
        }
        const bool first_known = !body.empty() && body[0] >= 2 && body[0] <= 10;
        const int before = total(counter);
        match.router.on_package(package);
        if (!first_known) {
            EXPECT_EQ(total(counter), before) << "a package starting with an unknown kind delivered";
        }
        match.router.flush();  // the deaths the rules sent
        for (Target* target : match.targets) {
            ASSERT_FALSE(target->health < 0.0f) << "round " << round;
            ASSERT_FALSE(target->health > target->max_health) << "round " << round;
        }
    }
    // Every receiver saw the same messages: the statistics logged two records
    // per hit, close hit and death and one per miss.
    const auto& c = counter.count;
    EXPECT_EQ(match.statistics.log().size(), static_cast<std::size_t>(2 * (c[3] + c[4] + c[5]) + c[2]));
    win32::testing::set_debug_output_sink({});
    EXPECT_GT(bad_kind_lines, 0);
    EXPECT_GT(c[3], 0);
    EXPECT_GT(c[5], 0);
}

}  // namespace
