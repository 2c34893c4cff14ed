#include <gtest/gtest.h>

#include "Source/InGame/Interface/RadarObjects.h"
#include "tests/game_world/world_support.h"

namespace {

using game_world_test::WorldFixture;

TEST_F(WorldFixture, TheEndOfAMapDropsTheRadarsDefaultTextures)
{
    int texture_stand_in = 0;
    auto* texture = reinterpret_cast<qrn::Texture*>(&texture_stand_in);
    radar_object_defaults().set_blip_texture(nullptr, texture);
    radar_object_defaults().set_arrow_texture(nullptr, texture);
    world.reset();
    EXPECT_EQ(radar_object_defaults().blip_texture(), nullptr);
    EXPECT_EQ(radar_object_defaults().arrow_texture(), nullptr);
}

}  // namespace
