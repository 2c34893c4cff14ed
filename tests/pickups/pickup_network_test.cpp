// The pickup manager's network roles: the host decides and sends the
// pickups' physics states, a client only follows, and a joining player gets
// the pickups that lie in the world.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Source/InGame/Core/MessagePackage.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/Physics/rigid_body.h"
#include "tests/fakes/Multiplayer/RecordingClient.h"
#include "tests/pickups/pickup_field.h"

namespace {

using pickup_test::Field;

const std::string kKinds =
    R"(<pickup name="health" object="packs\health"><on_pickup><life ammount="50"/></on_pickup>)"
    R"(<on_spawn><play_effect effect="flash"/><fire projectile="rocket"/><life_time seconds="25"/></on_spawn></pickup>)";

// A state package for pickup id: position, orientation (w x y z), velocity, angular velocity.
PickUpStatePackage state_package(std::int32_t id, float x, float y, float z, float w = 2.0f)
{
    PickUpStatePackage package;
    package.targetId = static_cast<std::uint32_t>(id);
    package.pickupHandle = static_cast<std::uint32_t>(id);
    const double values[PickUpStatePackage::kStateCount] = {x, y, z, w, 0.0, 0.0, 0.0, 5.0, 0.0, 0.0, 0.0, 1.0, 0.0};
    package.setState(values);
    return package;
}

// How often the session's client was asked for name (its calls go to the connection manager's log).
std::size_t client_calls(Field& f, const char* name) { return fake(f.connection).log.count(name); }

TEST(PickUpNetwork, AClientsUpdateSendsNothingAndMakesNoPickupOfItsOwn)
{
    Field f;
    f.join();
    f.objects().pickup_places = {{{0.0f, 100.0f, 0.0f}, "a", R"(<pickup><spawn type="health"/></pickup>)"}};
    f.load(kKinds);
    EXPECT_TRUE(f.state().spawn_points.empty());
    // Even a point left from an earlier map is not refilled on a client.
    f.state().spawn_points.push_back(std::make_unique<PickUpSpawnPoint>());
    f.state().spawn_points.back()->type = 0;
    const qrn::Vector3 at{0.0f, 200.0f, 0.0f};
    f.pickups->spawn_pickup(0, true, &at, nullptr, nullptr, -1);
    f.frame(1.0f);
    f.frame(2.0f);
    EXPECT_TRUE(f.messages.spawned.empty());
    EXPECT_TRUE(f.objects().created.empty());
    EXPECT_FALSE(f.state().spawn_points.back()->occupied);
    EXPECT_EQ(client_calls(f, "send"), 0u);
    EXPECT_EQ(client_calls(f, "addHandler"), 0u);
}

TEST(PickUpNetwork, StatePackagesMoveAClientsPickupAndAreIgnoredByTheHost)
{
    for (const bool hosting : {false, true}) {
        SCOPED_TRACE(hosting ? "host" : "client");
        Field f;
        if (hosting)
            f.host();
        else
            f.join();
        f.load(kKinds);
        PickUp* pack = f.spawn(0, {0.0f, 200.0f, 0.0f});
        ASSERT_NE(pack, nullptr);
        PickUpStatePackage package = state_package(pack->id, 10.0f, 20.0f, 30.0f);
        f.connection.client()->deliver(package);
        const Vector3d& at = pack->body()->position();
        if (hosting) {
            EXPECT_EQ(at.y, 200.0);
            continue;
        }
        EXPECT_EQ(at.x, 10.0);
        EXPECT_EQ(at.y, 20.0);
        EXPECT_EQ(at.z, 30.0);
        EXPECT_EQ(pack->position().z, 30.0f);
        EXPECT_EQ(pack->body()->get_velocity().x, 5.0);
        EXPECT_EQ(pack->body()->get_angular_velocity().y, 1.0);
        EXPECT_DOUBLE_EQ(pack->body()->get_orientation().w, 1.0);  // the rotation is normalised

        // A package with a value that is not finite is dropped (mended).
        PickUpStatePackage broken = state_package(pack->id, 1.0f, std::numeric_limits<float>::quiet_NaN(), 3.0f);
        f.connection.client()->deliver(broken);
        EXPECT_EQ(pack->body()->position().y, 20.0);
        // A package for a removed pickup reaches nobody.
        const std::int32_t id = pack->id;
        RemovePickUpMessage removal(1.0f, id, false);
        f.pickups->on_remove_pickup(removal);
        PickUpStatePackage late = state_package(id, 1.0f, 2.0f, 3.0f);
        f.connection.client()->deliver(late);
        EXPECT_TRUE(f.live().empty());
    }
}

TEST(PickUpNetwork, AHostWithoutAClientRegistersNoHandler)
{
    Field f;
    f.server = std::make_unique<Server>();  // hosting, but the session has no client object
    ASSERT_EQ(f.connection.client(), nullptr);
    f.load(kKinds);
    PickUp* pack = f.spawn(0, {0.0f, 200.0f, 0.0f});
    ASSERT_NE(pack, nullptr);
    RemovePickUpMessage removal(1.0f, pack->id, false);
    f.pickups->on_remove_pickup(removal);
    EXPECT_TRUE(f.live().empty());
}

TEST(PickUpNetwork, TheHostSendsEachPickupsStateAtMostOncePerSecondAndNumbersPickupsFromTheServer)
{
    Field f;
    f.host();
    f.load(kKinds);
    f.pickups->make_spawnpoint({0.0f, 100.0f, 0.0f}, R"(<pickup><spawn type="health"/></pickup>)", "a");
    f.pickups->make_spawnpoint({500.0f, 100.0f, 0.0f}, R"(<pickup><spawn type="health"/></pickup>)", "b");
    f.frame(0.0f);
    // Hosting, the router hands messages to the server, which sends them back to every program.
    auto& server = fake(*f.server);
    ASSERT_EQ(server.posted_kinds.size(), 2u);
    EXPECT_EQ(server.handles_per_type[Server::HT_PICKUP], 2u);
    EXPECT_EQ(f.state().next_id, 0);
    for (std::int32_t id : {1, 2}) {
        SpawnPickUpMessage message;
        message.type_index = 0;
        message.position = {0.0f, 100.0f, id * 500.0f};
        message.origin = f.state().spawn_points[static_cast<std::size_t>(id - 1)]->id;
        message.pickup_id = id;
        f.pickups->on_spawn_pickup(message);
    }
    ASSERT_EQ(f.live().size(), 2u);
    const std::vector<float> times = {0.5f, 1.0f, 1.6f, 2.0f, 2.7f, 3.0f};
    std::vector<std::size_t> queued;
    for (float t : times) {
        f.frame(t);
        queued.push_back(server.queued.size());
    }
    // Both pickups at 0.5, again at 1.6 and 2.7: one collection per frame that has any.
    EXPECT_EQ(queued, (std::vector<std::size_t>{1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(server.queued[0]->typeId(), net::kCollectionTypeId);
    EXPECT_TRUE(f.state().spawn_points[0]->occupied);
}

TEST(PickUpNetwork, AJoiningPlayerGetsEveryLyingPickupAsASilentSpawn)
{
    MessagePackage package;
    std::vector<std::int32_t> ids;
    {
        Field host;
        host.load(kKinds);
        for (int i = 0; i < 5; ++i)
            ASSERT_NE(host.spawn(0, {static_cast<float>(i) * 100.0f, 200.0f, 0.0f}, false, false, 3), nullptr);
        host.pickups->send_all_pickups(package);
        for (PickUp* pickup : host.live()) ids.push_back(pickup->id);
    }

    // The joining client, a program of its own.
    Field client;
    client.join();
    client.load(kKinds);
    client.fake_effect_log().ids["flash"] = 9;
    client.set_time(50.0f);
    pickup_test::MessageLog log;
    package.dispatchMessages({&log, client.pickups.get()});
    ASSERT_EQ(log.spawned.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(log.spawned[i].silent, 1);
        EXPECT_EQ(log.spawned[i].origin, -1);
        EXPECT_EQ(log.spawned[i].dropped, 0);
        EXPECT_EQ(log.spawned[i].pickup_id, ids[i]);
        EXPECT_EQ(log.spawned[i].position.x, static_cast<float>(i) * 100.0f);
    }
    ASSERT_EQ(client.live().size(), 5u);
    EXPECT_TRUE(client.fake_effect_log().spawns.empty());
    const auto& producers = client.state().types[0]->script->producers();
    ASSERT_EQ(producers.size(), 1u);
    EXPECT_TRUE(static_cast<RecordingProducer&>(*producers[0]).shots.empty());
    for (PickUp* pickup : client.live()) EXPECT_EQ(pickup->die_time, 75.0f);  // life_time still runs
    EXPECT_EQ(client_calls(client, "addHandler"), 5u);
}

}  // namespace
