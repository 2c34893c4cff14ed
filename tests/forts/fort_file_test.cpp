#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Source/InGame/Core/ClassIds.h"
#include "tests/forts/fort_access.h"
#include "tests/forts/fort_field.h"

namespace {

using fort_test::FortField;
using fort_test::Part;

const std::string kLongWord(256, 'w');

struct FileCase {
    const char* what;
    Part part;
    // Turret expectations (when cannons is 1).
    int cannons;
    std::string weapon;
    float life;
    float range;
    float aim_height;
    std::string death;
    // Part expectations (when hit_boxes is 1).
    int hit_boxes;
    std::string name;
    bool wreck;
    // Every part model asked for, in order.
    std::vector<std::string> models;
};

class FortFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(FortFile, EachObjectBecomesThePartItsNameAndTextDescribe)
{
    const FileCase& c = GetParam();
    FortField f;
    f.turret("w", fort_test::turret_properties());
    for (const char* model : {"wall", "wall_dead", "gate"}) f.part_model(model);
    f.fort("fort1", {c.part, Part{"cannon_ok", "w"}});
    f.index();
    auto fort = f.load("fort1");
    auto& parts = fort_test::parts(*fort);

    // The well-formed cannon after the tested object always loads.
    ASSERT_EQ(static_cast<int>(parts.cannons.size()), c.cannons + 1);
    ASSERT_EQ(static_cast<int>(parts.hit_boxes.size()), c.hit_boxes);
    EXPECT_EQ(f.created("graphics\\outposts"), c.models);
    if (c.cannons == 1) {
        FortCannon& cannon = *parts.cannons[0];
        auto& s = fort_test::state(cannon);
        EXPECT_EQ(cannon.name(), c.weapon);
        EXPECT_EQ(s.tower->name(), c.weapon);
        EXPECT_FLOAT_EQ(cannon.health, c.life);
        EXPECT_FLOAT_EQ(cannon.max_health, c.life);
        EXPECT_FLOAT_EQ(s.range, c.range);
        EXPECT_FLOAT_EQ(cannon.aim_offset_local.y, c.aim_height);
        EXPECT_EQ(fort_test::producer_type(s.death_producer), c.death);
    }
    if (c.hit_boxes == 1) {
        FortHitBox& box = *parts.hit_boxes[0];
        auto& s = fort_test::state(box);
        EXPECT_FLOAT_EQ(box.health, c.life);
        EXPECT_FLOAT_EQ(box.max_health, c.life);
        EXPECT_EQ(box.name(), c.name);
        EXPECT_EQ(fort_test::producer_type(s.death_producer), c.death);
        EXPECT_EQ(f.field.objects().kinds.at(s.model), 1);
        EXPECT_EQ(f.field.objects().owners.at(s.model), box.handle());
        ASSERT_EQ(s.dead_model != nullptr, c.wreck);
        if (c.wreck) EXPECT_FALSE(dynamic_cast<qrn::Renderable&>(*s.dead_model).is_visible());
        EXPECT_TRUE(dynamic_cast<qrn::Renderable&>(*s.model).is_visible());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Objects, FortFile,
    ::testing::Values(
        FileCase{"turret with every value", {"cannon_a", "w 50 8000 120 boom x"}, 1, "w", 50, 8000, 120, "boom", 0,
                 "", false, {}},
        FileCase{"turret with only its weapon", {"cannon_a", "w"}, 1, "w", 0, 20000, 0, "", 0, "", false, {}},
        FileCase{"turret with three values has aim height 0", {"cannon_a", "w 40 900"}, 1, "w", 40, 900, 0, "", 0,
                 "", false, {}},
        FileCase{"turret whose death projectile is unknown", {"cannon_a", "w 50 8000 120 dud x"}, 1, "w", 50, 8000,
                 120, "", 0, "", false, {}},
        FileCase{"part as an element",
                 {"hitbox_a", "<hitbox><file> wall\t</file><life>30</life><dead_file>\r\nwall_dead </dead_file></hitbox>"},
                 0, "", 30, 0, 0, "", 1, "", true, {"wall", "wall_dead"}},
        FileCase{"a second file child replaces the first",
                 {"hitbox_a", "<x><file>gate</file><name>Gate</name><file>wall</file><life>30</life>"
                              "<projectile>boom</projectile><colour>red</colour></x>"},
                 0, "", 30, 0, 0, "boom", 1, "Gate", false, {"wall"}},
        FileCase{"part in the word form", {"hitbox_a", "wall 30 Gate boom"}, 0, "", 30, 0, 0, "boom", 1, "Gate",
                 false, {"wall"}},
        FileCase{"part with an empty text is skipped", {"hitbox_a", ""}, 0, "", 0, 0, 0, "", 0, "", false, {}},
        FileCase{"part with a blank text is skipped", {"hitbox_a", " \t\r\n "}, 0, "", 0, 0, 0, "", 0, "", false, {}},
        FileCase{"turret with an over-long word is skipped", {"cannon_a", "w 50 8000 120 " + kLongWord + " x"}, 0,
                 "", 0, 0, 0, "", 0, "", false, {}},
        FileCase{"part with an over-long word is skipped", {"hitbox_a", kLongWord + " 30 Gate boom"}, 0, "", 0, 0, 0,
                 "", 0, "", false, {}},
        FileCase{"a word of the longest length is read", {"hitbox_a", "wall 30 " + std::string(255, 'n')}, 0, "", 30,
                 0, 0, "", 1, std::string(255, 'n'), false, {"wall"}},
        FileCase{"scenery without a word is skipped", {"rock", "  "}, 0, "", 0, 0, 0, "", 0, "", false, {}}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(FortLoad, AMissingFortFileFailsWithNoFortFile)
{
    FortField f;
    f.index();
    Fort fort(&f.field.world);
    try {
        fort.load("outposts", "nowhere", qrn::Matrix::identity(), nullptr, nullptr);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "no fort-file");
    }
    EXPECT_TRUE(fort_test::parts(fort).cannons.empty());
}

TEST(FortLoad, ABrokenElementFailsNamingTheFortAndTheNode)
{
    FortField f;
    f.part_model("wall");
    f.fort("fort1", {Part{"hitbox_a", "<hitbox><file>wall</file>"}});
    f.index();
    try {
        f.load("fort1");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("Fort fort1: node hitbox_a"), std::string::npos) << error.what();
    }
}

TEST(FortLoad, OnlyTheFortAnswersItsClassIdAndThePartsAnswerTheirBases)
{
    FortField f;
    f.turret("w", fort_test::turret_properties());
    f.part_model("wall");
    f.fort("fort1", {Part{"cannon_a", "w 10"}, Part{"hitbox_a", "wall 10"}});
    f.index();
    auto fort = f.load("fort1");
    auto& parts = fort_test::parts(*fort);
    ASSERT_EQ(parts.cannons.size(), 1u);
    ASSERT_EQ(parts.hit_boxes.size(), 1u);
    const Target& cannon = *parts.cannons[0];
    const Target& box = *parts.hit_boxes[0];
    fort_test::expect_class_ids(*fort, cannon, box);
}

}  // namespace
