#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "Source/InGame/Object/weapons/FixedCannon.h"
#include "Source/InGame/Object/weapons/GunProperties.h"
#include "engine/io/archive.h"
#include "tests/guns/gun_field.h"
#include "tests/support/memory_data_store.h"
#include "tests/world_objects/case_names.h"

namespace {

qrn::Archive text_archive(const std::string& text)
{
    auto bytes = std::make_shared<std::string>(text);
    return qrn::Archive("weapons\\test\\properties.txt", std::make_unique<corvane_test::MemoryDataStore>(bytes), 0,
                        static_cast<std::uint32_t>(text.size()), false);
}

GunProperties read(const std::string& text, GunKind kind = GunKind::FixedCannon)
{
    qrn::Archive archive = text_archive(text);
    return read_gun_properties(archive, kind);
}

struct ValueCase {
    const char* what;
    const char* text;
    float GunProperties::*field;
    float expected;
};

class PropertyValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(PropertyValues, KeyGivesItsConvertedValue)
{
    const ValueCase& c = GetParam();
    EXPECT_FLOAT_EQ(read(c.text).*c.field, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PropertyValues,
    ::testing::Values(ValueCase{"rate zero never", "rate_of_fire: 0\n", &GunProperties::shot_interval, 1.0e10f},
                      ValueCase{"rate eight", "rate_of_fire: 8\n", &GunProperties::shot_interval, 0.125f},
                      ValueCase{"range in hundreds", "range: 3\n", &GunProperties::range, 300.0f},
                      ValueCase{"default range", "recoil: 1\n", &GunProperties::range, 30000.0f},
                      ValueCase{"default near", "recoil: 1\n", &GunProperties::near, 1000.0f},
                      ValueCase{"right angle limit", "x-angle: 90\n", &GunProperties::x_limit, 1.0f},
                      ValueCase{"cone at most sixty degrees", "x-angle: 90\n", &GunProperties::cone_tan,
                                std::sqrt(3.0f)},
                      ValueCase{"value one after colon", "recoil:55\n", &GunProperties::recoil, 5.0f},
                      ValueCase{"angle needs its own word", "x-angle:90\n", &GunProperties::x_angle, 0.0f},
                      ValueCase{"last line counts", "recoil: 2\nrecoil: 7\n", &GunProperties::recoil, 7.0f}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return world_test::case_name(info.param.what); });

TEST(PropertyFile, CrLfFileReadsAsItsLfTwin)
{
    const std::string lf =
        "projectile_type: shell\njacket_type: brass\nalt_jacket_type: dud\nbase_maxangle: 90\nburst: 3\n";
    std::string crlf;
    for (char c : lf) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const GunProperties a = read(lf, GunKind::Tower);
    const GunProperties b = read(crlf, GunKind::Tower);
    EXPECT_EQ(b.projectile_type, "shell");
    EXPECT_EQ(b.jacket_type, a.jacket_type);
    EXPECT_EQ(b.alt_jacket_type, "dud");
    EXPECT_FLOAT_EQ(b.base_maxangle, a.base_maxangle);
    EXPECT_EQ(b.burst, 3);

    qrn::Archive lf_file = text_archive("gun_type: tower\n");
    qrn::Archive crlf_file = text_archive("gun_type: tower\r\n");
    EXPECT_EQ(read_network_gun_type(crlf_file), read_network_gun_type(lf_file));
    EXPECT_EQ(read_local_gun_type(crlf_file), "tower");
}

TEST(PropertyFile, OverlongWordFailsNamingTheFile)
{
    const std::string word(kMaxPropertyWord + 1, 'x');
    try {
        read("jacket_type: " + word + "\n");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("weapons\\test\\properties.txt"), std::string::npos) << e.what();
    }
    qrn::Archive archive = text_archive("gun_type: " + word + "\n");
    EXPECT_THROW(read_local_gun_type(archive), std::runtime_error);
    // At the limit the word is taken whole.
    EXPECT_EQ(read("jacket_type: " + word.substr(1) + "\n").jacket_type.size(), kMaxPropertyWord);
}

TEST(PropertyFile, GunTypeFormsOfLocalAndServerFiles)
{
    qrn::Archive local = text_archive("mesh: x\n  gun_type:\n\ttower  \n");
    EXPECT_EQ(read_local_gun_type(local), "tower");
    qrn::Archive none = text_archive("mesh: x\n");
    EXPECT_EQ(read_local_gun_type(none), "(none)");
    qrn::Archive glued = text_archive("gun_type:tower\n");
    EXPECT_EQ(read_network_gun_type(glued), "");
    qrn::Archive spaced = text_archive("gun_type: fixed_cannon\n");
    EXPECT_EQ(read_network_gun_type(spaced), "fixed_cannon");
}

TEST(PropertyFile, MissingWeaponFolderFailsLocallyEvenOnANetworkClient)
{
    gun_test::GunField f;
    f.index();
    fake(f.field.connection).state = ConnectionManager::kConnected;
    FixedCannon gun(&f.field.world, -1, &f.rack, nullptr);
    try {
        gun.load("ghost", false);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Couldn\xb4t find ghost (local)");
    }
    EXPECT_EQ(fake(f.field.connection).log.count("requestArchive"), 0u);
}

TEST(PropertyFile, NetworkClientReadsThePropertiesTheServerSends)
{
    gun_test::GunField f;
    f.weapon("cannon", "rate_of_fire: 1\n", gun_test::node("muzzle", "rootbox_firepos_a", "0 0 0"));
    f.index();
    auto bytes = std::make_shared<std::string>("projectile_type: shell\nrate_of_fire: 4\n");
    qrn::Archive served("served", std::make_unique<corvane_test::MemoryDataStore>(bytes), 0,
                        static_cast<std::uint32_t>(bytes->size()), false);
    fake(f.field.connection).state = ConnectionManager::kConnected;
    fake(f.field.connection).archives["data\\graphics\\weapons\\cannon\\properties.txt"] = &served;
    FixedCannon gun(&f.field.world, -1, &f.rack, nullptr);
    gun.load("cannon", false);
    EXPECT_FLOAT_EQ(gun.properties().shot_interval, 0.25f);
    fake(f.field.connection).archives.clear();
    FixedCannon unsent(&f.field.world, -1, &f.rack, nullptr);
    EXPECT_THROW(unsent.load("cannon", false), std::runtime_error);
}

}  // namespace
