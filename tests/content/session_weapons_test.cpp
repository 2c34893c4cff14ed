// The weapons that sandpit's session rules give a player's car: a car's
// configuration names each weapon as weapon, "_", car, and a car arriving in a
// session mounts the weapon folder of that very name, so the built data must
// hold one for every weapon the rules name.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The weapon arguments (third to eighth) of every changePlayerConfig call.
std::vector<std::string> configured_weapons(const std::string& script)
{
    static const std::regex call(R"re(changePlayerConfig\(([^)]*)\))re");
    static const std::regex text(R"re("([^"]*)")re");
    std::vector<std::string> weapons;
    for (auto it = std::sregex_iterator(script.begin(), script.end(), call); it != std::sregex_iterator(); ++it) {
        const std::string arguments = (*it)[1].str();
        std::vector<std::string> texts;
        for (auto t = std::sregex_iterator(arguments.begin(), arguments.end(), text); t != std::sregex_iterator(); ++t)
            texts.push_back((*t)[1].str());
        // The texts are the car and then the six weapons.
        for (std::size_t i = 1; i < texts.size(); ++i)
            if (!texts[i].empty()) weapons.push_back(texts[i]);
    }
    return weapons;
}

TEST(SessionWeapons, EveryWeaponTheSessionRulesConfigureHasItsFolderInTheBuiltData)
{
    const fs::path data = fs::path(CORVANE_GAMEDATA_DIR) / "data";
    const fs::path rules[] = {data / "maps/sandpit/mp_script.qsf",
                              fs::path(CORVANE_CONTENT_DIR) / "ci/mp_team/mp_script_team.qsf"};
    for (const fs::path& script : rules) {
        SCOPED_TRACE(script.string());
        const std::vector<std::string> weapons = configured_weapons(read_text(script));
        ASSERT_FALSE(weapons.empty());
        for (const std::string& weapon : weapons) {
            const fs::path folder = data / "graphics/weapons" / weapon;
            for (const char* file : {"properties.txt", "gun.quorin"})
                EXPECT_TRUE(fs::exists(folder / file)) << (folder / file).string();
        }
    }
}

}  // namespace
