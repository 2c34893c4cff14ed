// A pickup whose lifetime is over, touched by a car in the pass that expires
// it: on the host and in single player it is removed, with its removal
// script, and nobody takes it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pickups/pickup_field.h"

namespace {

using pickup_test::Field;

// "health" (type 0): 50 health for the taker, a life of 30 seconds.
const std::string kExpiringHealthKind =
    R"(<pickup name="health" object="packs\health" life_time="30"><on_pickup><life ammount="50"/></on_pickup></pickup>)";

struct ExpiryCase {
    const char* what;
    bool hosting;
    float touch_time;  // the pickup lies from 10 and dies at 40
    bool taken;
};

TEST(PickUpExpiry, ACarTouchingAPickupPastItsDieTimeDoesNotTakeIt)
{
    const ExpiryCase cases[] = {
        {"single player, at the die time: taken", false, 40.0f, true},
        {"single player, past the die time: expires untaken", false, 40.01f, false},
        {"host, at the die time: taken", true, 40.0f, true},
        {"host, past the die time: expires untaken", true, 40.01f, false},
    };
    for (const ExpiryCase& c : cases) {
        SCOPED_TRACE(c.what);
        Field f;
        if (c.hosting) f.host();
        f.load(kExpiringHealthKind);
        f.set_time(10.0f);
        PickUp* pack = f.spawn(0, {0.0f, 100.0f, 0.0f});
        ASSERT_NE(pack, nullptr);
        ASSERT_EQ(pack->die_time, 40.0f);
        FakeDriver& car = f.add_driver({0.0f, 100.0f, 0.0f}, 10.0f);

        // The manager's pass, then the router's delivery (which deletes a removed pickup).
        f.set_time(c.touch_time);
        f.pickups->update();
        EXPECT_EQ(pack->active, !c.taken);
        EXPECT_TRUE(pack->removal_sent);
        f.router.flush();
        if (c.hosting) {
            // The host's messages go to the server, which sends them to every program.
            const std::vector<std::uint8_t> expected =
                c.taken ? std::vector<std::uint8_t>{PickUpMessage::kKind, RemovePickUpMessage::kKind}
                        : std::vector<std::uint8_t>{RemovePickUpMessage::kKind};
            EXPECT_EQ(fake(*f.server).posted_kinds, expected);
            EXPECT_FLOAT_EQ(car.health, 10.0f);
        } else {
            EXPECT_EQ(f.messages.taken.size(), c.taken ? 1u : 0u);
            ASSERT_EQ(f.messages.removed.size(), 1u);
            // Only an expired pickup runs its removal script.
            EXPECT_EQ(f.messages.removed[0].flag, c.taken ? 0 : 1);
            EXPECT_FLOAT_EQ(car.health, c.taken ? 60.0f : 10.0f);
            EXPECT_TRUE(f.live().empty());
        }
    }
}

}  // namespace
