// The loose objects of sandpit (the gravel's boulders and the pickups) come
// to rest on the map within seconds of its start and stay there.

#include <gtest/gtest.h>

#include <map>

#include "Source/InGame/Object/weapons/PickUp.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/ObjectManagerState.h"
#include "Source/Landscape/WorldObjects.h"
#include "tests/fakes/support/TestAccess.h"
#include "tests/sandpit_play/sandpit_play.h"

namespace {

// The world position of every boulder and pickup the object manager holds,
// by a name that tells them apart.
std::map<std::string, qrn::Vector3> loose_objects(ObjectManager& objects)
{
    std::map<std::string, qrn::Vector3> found;
    const ObjectManager::State& state = TestAccess::state(objects);
    for (std::size_t i = 0; i < state.slots.size(); ++i) {
        const ObjectSlot& slot = state.slots[i];
        auto* object = dynamic_cast<LODObject3D*>(slot.in_use ? slot.object : nullptr);
        if (object == nullptr) continue;
        const bool boulder = object->is_a(class_id::Boulder), pickup = object->is_a(class_id::PickUp);
        if (!boulder && !pickup) continue;
        // A gravel boulder hidden where the gravel mask has none is not in the game.
        if (boulder && !object->is_visible()) continue;
        const std::string kind = boulder ? "boulder " + object->model_name()
                                         : "pickup of type " + std::to_string(static_cast<PickUp*>(object)->type);
        found[kind + " #" + std::to_string(i)] =
            object->world_matrix().translation();
    }
    return found;
}

TEST(SandpitObjects, EveryBoulderAndPickupRestsOnTheMapWithinFifteenSeconds)
{
    // The map with no mission of its own: nothing but the player's squad,
    // standing, disturbs the objects.
    sandpit_play::SandpitPlay game(R"(import Playfield;

init() {
}
)");
    ObjectManager& objects = *game.playfield().object_manager();
    game.play(15.0f);
    std::map<std::string, qrn::Vector3> start = loose_objects(objects), last = start;
    ASSERT_FALSE(start.empty());
    float fastest = 0.0f;
    std::string fastest_name;
    game.play(5.0f, [&] {
        for (const auto& [name, at] : loose_objects(objects)) {
            const auto before = last.find(name);
            if (before == last.end()) continue;
            const float speed = (at - before->second).length() * sandpit_play::kTicksPerSecond;
            if (speed > fastest) {
                fastest = speed;
                fastest_name = name;
            }
            before->second = at;
        }
    });
    std::printf("the fastest loose object of the last 5 s: %s at %.1f units a second\n", fastest_name.c_str(),
                fastest);
    // The map spans x from 0 to its width and z from 0 down to minus its depth.
    const auto [map_x, map_z] = game.playfield().landscape()->world_size();
    int boulders = 0, pickups = 0;
    for (const auto& [name, at] : loose_objects(objects)) {
        (name.starts_with("boulder") ? boulders : pickups) += 1;
        EXPECT_TRUE(at.x >= 0.0f && at.x <= map_x && at.z <= 0.0f && at.z >= -map_z &&
                    at.y > game.playfield().landscape()->height_at(at.x, at.z) - 200.0f)
            << name << " at " << at.x << ", " << at.y << ", " << at.z;
        const auto before = start.find(name);
        ASSERT_NE(before, start.end()) << name << " appeared in the last 5 s";
        const float moved = (at - before->second).length();
        std::printf("%s at %.0f, %.0f, %.0f moved %.1f\n", name.c_str(), at.x, at.y, at.z, moved);
        EXPECT_LT(moved, 50.0f) << name << " at " << at.x << ", " << at.z;
    }
    EXPECT_GT(boulders, 0);
    EXPECT_GT(pickups, 0);
}

}  // namespace

