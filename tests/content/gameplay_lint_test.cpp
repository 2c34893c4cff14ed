// The gameplay checks of the data: the weapons' property files byte by byte,
// and the names one gameplay file gives another, on a copy of the built data
// with one file replaced by its negative fixture.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/engine_context.h"
#include "tests/support/findings.h"
#include "tests/support/temp_folder.h"
#include "tools/lib/gameplay_lint.h"
#include "tools/lib/model_file.h"
#include "tools/lib/output_file.h"
#include "tools/lib/scene_description.h"
#include "tools/lib/zml_source.h"

namespace {

namespace fs = std::filesystem;
using corvane_test::joined;

const std::string kGameData = CORVANE_GAMEDATA_DIR;
const std::string kFixtures = std::string(CORVANE_CONTENT_DIR) + "/test/lint/";

TEST(GameplayLint, WeaponPropertyLinesHaveOneBlankAfterTheColonAndNothingAfterTheValue)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string finding;  // empty: none
    };
    const Case cases[] = {
        {"good lines", "gun_type: tower\nrange: 90\n", ""},
        {"a CR LF line end", "gun_type: tower\r\nrange: 90\n", "w.txt: a CR in a weapon property file"},
        {"no blank after the colon", "range:90\n", "w.txt: line 1: exactly one blank must follow the colon"},
        {"two blanks after the colon", "gun_type: tower\nrange:  90\n",
         "w.txt: line 2: exactly one blank must follow the colon"},
        {"a tab after the blank", "range: \t90\n", "w.txt: line 1: exactly one blank must follow the colon"},
        {"a trailing blank", "projectile_type: pulse_round \n", "w.txt: line 1: a trailing blank"},
        {"a trailing tab", "projectile_type: pulse_round\t\n", "w.txt: line 1: a trailing blank"},
        {"no line end after the last line", "range: 90", "w.txt: the last line has no line end"},
        {"a line without key", "just words\n", "w.txt: line 1: not '<key>: <value>'"},
        {"an empty line", "range: 90\n\n", "w.txt: line 2: not '<key>: <value>'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> findings = qrn::tools::check_weapon_properties_text("w.txt", c.bytes);
        if (c.finding.empty()) {
            EXPECT_TRUE(findings.empty()) << joined(findings);
        } else {
            ASSERT_FALSE(findings.empty());
            EXPECT_EQ(findings.front().rfind(c.finding, 0), 0u) << joined(findings);
        }
    }
}

// A copy of the built data's gameplay folders, in which a test may replace a file.
class GameplayNames : public ::testing::Test {
protected:
    GameplayNames()
    {
        fs::create_directories(root.path() / "data");
        for (const char* folder : {"weapons", "effects", "pickups", "graphics", "profiles", "sound"})
            fs::copy(fs::path(kGameData) / "data" / folder, root.path() / "data" / folder, fs::copy_options::recursive);
    }
    std::vector<std::string> findings() const { return qrn::tools::check_gameplay_names(root.path().string()); }

    qrn::EngineContext engine{""};
    corvane_test::TempFolder root;
};

TEST_F(GameplayNames, TheBuiltDataNamesNothingThatIsMissing)
{
    const std::vector<std::string> all = findings();
    EXPECT_TRUE(all.empty()) << joined(all);
}

TEST_F(GameplayNames, EachNegativeFixtureGivesItsFinding)
{
    struct Case {
        const char* fixture;
        const char* replaces;   // below data/
        const char* finding;    // a part of the first finding
        std::size_t count = 1;  // findings in all: a name gone may fail its users too
    };
    const Case cases[] = {
        {"weapon_properties_crlf.txt", "graphics/weapons/pulsegun/properties.txt", "a CR in a weapon property file"},
        {"weapon_properties_two_blanks.txt", "graphics/weapons/pulsegun/properties.txt",
         "line 5: exactly one blank must follow the colon", 2},
        {"weapon_properties_trailing_blank.txt", "graphics/weapons/pulsegun/properties.txt",
         "line 10: a trailing blank"},
        {"weapon_unknown_projectile.txt", "graphics/weapons/pulsegun/properties.txt",
         "the projectile plasma_round is not defined"},
        {"weapon_missing_case.txt", "graphics/weapons/pulsegun/properties.txt",
         "the cartridge case case_huge does not exist"},
        {"projectiles_unknown_ammo.xml", "weapons/game_projectiles.xml", "the ammunition type bolts is not defined"},
        {"projectiles_missing_link.xml", "weapons/game_projectiles.xml",
         "the linked projectile file mortar.xml does not exist"},
        {"projectiles_unknown_effect.xml", "weapons/game_projectiles.xml", "the effect muzzle_smoke is not defined"},
        {"effects_missing_fixed.xml", "effects/game_effects.xml", "the fixed effect car_gib is missing", 2},
        {"effects_missing_image.xml", "effects/game_effects.xml", "the halo image glint does not exist"},
        {"effects_missing_sound.xml", "effects/game_effects.xml", "the sound boom.wav does not exist"},
        {"effects_missing_link.xml", "effects/game_effects.xml", "the linked effect file burst.xml does not exist", 2},
        {"pickups_missing_model.xml", "pickups/pickups.xml",
         "the pickup model graphics\\pickups\\jerrycan does not exist"},
        {"pickups_unknown_effect.xml", "pickups/pickups.xml", "the effect pickup_shine is not defined", 2},
        {"pickups_unknown_ammo.xml", "pickups/pickups.xml", "the ammunition type pellets is not defined"},
        {"fort_unknown_part.scene", "graphics/outposts/fort_gate.quorin",
         "node wall_left: the part wall_z does not exist"},
        {"fort_unknown_weapon.scene", "graphics/outposts/watchtower.quorin",
         "node cannon_top: the turret weapon 'turret_z' does not exist"},
        {"car_missing_sound.xml", "profiles/rover.xml", "sound: crash: rover_bang.wav does not exist"},
        {"car_missing_model.xml", "profiles/rover.xml", "back_wheel_mesh: the model 'rover_wheel_x' does not exist"},
        {"car_unknown_pickup.xml", "profiles/rover.xml", "pickups: the pickup turbo is not defined"},
        {"car_unknown_weapon.xml", "profiles/rover.xml", "primary: the weapon railgun does not exist"},
        {"squad_unknown_car.xml", "profiles/InGame.xml", "the car buggy does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string fixture = kFixtures + c.fixture;
        const fs::path target = root.path() / "data" / c.replaces;
        const fs::path kept = root.path() / "kept";
        fs::copy_file(target, kept, fs::copy_options::overwrite_existing);
        if (fixture.ends_with(".scene")) {
            const qrn::tools::ZmlSource source(fixture, qrn::tools::read_file(fixture));
            qrn::tools::write_file(target.string(),
                                   qrn::tools::model_file(qrn::tools::build_scene(source).file_order()));
        } else {
            fs::copy_file(fixture, target, fs::copy_options::overwrite_existing);
        }
        const std::vector<std::string> all = findings();
        ASSERT_EQ(all.size(), c.count) << joined(all);
        EXPECT_EQ(all.front().rfind("data/" + std::string(c.replaces) + ": ", 0), 0u) << all.front();
        EXPECT_NE(all.front().find(c.finding), std::string::npos) << all.front();
        fs::copy_file(kept, target, fs::copy_options::overwrite_existing);
    }
    // Every file is back: nothing to find.
    EXPECT_TRUE(findings().empty());
}

TEST_F(GameplayNames, AMissingFileOfAWeaponOrCarIsAFinding)
{
    struct Case {
        const char* what;
        const char* removed;  // below data/
        const char* finding;
        std::size_t count = 1;  // cars sharing a file each name it
    };
    const Case cases[] = {
        {"a turret without its base", "graphics/weapons/turret_a/gunbase.quorin",
         "the weapon model gunbase.quorin does not exist"},
        {"a flash node naming a gone model", "graphics/weapons/pulsegun/pulse_flash.quorin",
         "the flash model pulse_flash of node flash_0 does not exist"},
        {"a car folder without a profile", "profiles/rover.xml", "the car has no profile data/profiles/rover.xml"},
        {"a fort part gone", "graphics/outposts/gate_a_dead/gate_a_dead.quorin",
         "node hitbox_gate: the part gate_a_dead does not exist"},
        {"the radar icon gone", "graphics/special/marker/rover_icon.tga", "map_icon: rover_icon.tga does not exist"},
        {"the far engine sound gone, which the rover and the raider share", "sound/rover_far.wav",
         "outside_engine_sound: data\\sound\\rover_far.wav", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path target = root.path() / "data" / c.removed;
        const fs::path kept = root.path() / "kept";
        fs::rename(target, kept);
        const std::vector<std::string> all = findings();
        ASSERT_EQ(all.size(), c.count) << joined(all);
        for (const std::string& finding : all) EXPECT_NE(finding.find(c.finding), std::string::npos) << finding;
        fs::rename(kept, target);
    }
}

}  // namespace
