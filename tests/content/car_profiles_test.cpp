// The cars of the built data as the in-game profile uses them: the raiders
// drive a car of their own look with the rover's handling, and the map start
// preloads every car a squad member drives.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Block name -> value name -> value text, of a built settings profile.
using ProfileValues = std::map<std::string, std::map<std::string, std::string>>;

ProfileValues read_car_profile(const std::string& name)
{
    const fs::path file = fs::path(CORVANE_GAMEDATA_DIR) / "data/profiles" / (name + ".xml");
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    EXPECT_FALSE(all.empty()) << "no profile " << file;
    static const std::regex item(R"re(<block name="([^"]*)">|<\w+ name="([^"]*)" value="([^"]*)"/>)re");
    ProfileValues values;
    std::string block;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), item); it != std::sregex_iterator(); ++it) {
        if ((*it)[1].matched) {
            block = (*it)[1].str();
        } else {
            values[block][(*it)[2].str()] = (*it)[3].str();
        }
    }
    return values;
}

std::set<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::set<std::string> out;
    for (std::string word; in >> word;) out.insert(word);
    return out;
}

TEST(CarProfiles, TheRaiderHasTheRoversHandlingWithABodyIconAndShadowOfItsOwn)
{
    // What a car looks like; every other value (masses, wheels, engine,
    // gravity, weapons, sounds, ...) is its handling and equipment.
    const std::set<std::string> look = {"chassis_mesh",     "broken_chassis_mesh",
                                        "front_wheel_mesh", "back_wheel_mesh",
                                        "decal_texture",    "map_icon",
                                        "map_icon_color",   "name"};
    const ProfileValues rover = read_car_profile("rover"), raider = read_car_profile("raider");
    ASSERT_FALSE(rover.empty());
    ASSERT_EQ(raider.size(), rover.size());
    int looks = 0;
    for (const auto& [block, values] : rover) {
        ASSERT_TRUE(raider.contains(block)) << block;
        EXPECT_EQ(raider.at(block).size(), values.size()) << block;
        for (const auto& [name, value] : values) {
            ASSERT_TRUE(raider.at(block).contains(name)) << block << "." << name;
            const std::string& other = raider.at(block).at(name);
            if (block == "properties" && look.contains(name)) {
                ++looks;
                EXPECT_NE(other, value) << "the raider shares the rover's " << name;
            } else {
                EXPECT_EQ(other, value) << "the raider's " << block << "." << name << " differs from the rover's";
            }
        }
    }
    EXPECT_EQ(looks, int(look.size()));
}

TEST(CarProfiles, TheRaidersDriveACarOfTheirOwnAndEveryMembersCarIsPreloaded)
{
    const ProfileValues in_game = read_car_profile("InGame");
    ASSERT_TRUE(in_game.contains("cars"));
    const std::set<std::string> preloaded = words(in_game.at("cars").at("preload"));
    int members = 0;
    for (const auto& [block, values] : in_game) {
        if (!values.contains("car_type")) continue;
        ++members;
        EXPECT_TRUE(preloaded.contains(values.at("car_type"))) << block << " drives " << values.at("car_type");
    }
    EXPECT_GE(members, 3);
    ASSERT_TRUE(in_game.contains("raider") && in_game.contains("wingman") && in_game.contains("player_one"));
    EXPECT_EQ(in_game.at("raider").at("car_type"), "raider");
    EXPECT_EQ(in_game.at("wingman").at("car_type"), in_game.at("player_one").at("car_type"));
}

}  // namespace
