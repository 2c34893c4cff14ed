#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "Source/GameWorld/Team.h"
#include "engine/io/file_archive_locator.h"
#include "tests/render/memory_locator.h"

namespace {

const char* const kFile = "north_formations.txt";

// A formations file of formcount entries, with one entry line dropped or one
// type word replaced.
std::string formations(int formcount, const std::string& drop = "", const std::string& beta_word = "LINE")
{
    std::string text = "integer formcount = " + std::to_string(formcount) + ";\n";
    for (int i = 0; i < 2; ++i) {
        const std::string form = "form" + std::to_string(i);
        const std::string lines[] = {
            "string name = \"F" + std::to_string(i) + "\";",
            "string alphaformtype = \"ARROW\";",
            "string betaformtype = \"" + beta_word + "\";",
            "string gammaformtype = \"CLAW\";",
            "float betaposx = 1;",
            "float betaposy = 2;",
            "float gammaposx = 3;",
            "float gammaposy = 4;",
        };
        text += "namespace " + form + " = {\n";
        for (const std::string& line : lines)
            if (drop.empty() || line.find(drop) == std::string::npos || i != 1) text += "  " + line + "\n";
        text += "}\n";
    }
    return text;
}

struct FileCase {
    const char* label;
    std::string text;
    int formations;  // -1: the team is not built
    std::int32_t beta_type;
};

class TeamFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(TeamFileTest, ReadsTheFormationsOrRejectsTheFile)
{
    const FileCase& c = GetParam();
    qrn::testing::MemoryLocator locator;
    locator.files[kFile] = c.text;
    if (c.formations < 0) {
        try {
            Team team("Team hitech", 7, kFile, locator);
            FAIL() << "built";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Team::Team - Bad formations file: north_formations.txt");
        }
        return;
    }
    const Team team("Team hitech", 7, kFile, locator);
    EXPECT_EQ(team.owner(), 7u);
    EXPECT_EQ(team.name(), "Team hitech");
    ASSERT_EQ(team.formations().size(), static_cast<std::size_t>(c.formations));
    for (const Formation& formation : team.formations()) EXPECT_EQ(formation.types[1], c.beta_type);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TeamFileTest,
    ::testing::Values(FileCase{"TwoFormations", formations(2), 2, LINE},
                      FileCase{"MissingEntryOfTheSecondFormation", formations(2, "gammaposy"), -1, 0},
                      FileCase{"MissingEntryBeyondTheCount", formations(1, "gammaposy"), 1, LINE},
                      FileCase{"NoFormations", formations(0), 0, 0},
                      FileCase{"NegativeCount", formations(-3), 0, 0},
                      FileCase{"TypeWordByPrefix", formations(2, "", "QUEUE2"), 2, QUEUE},
                      FileCase{"LowerCaseTypeWord", formations(2, "", "queue"), -1, 0},
                      FileCase{"ShortTypeWord", formations(2, "", "ARRO"), -1, 0},
                      FileCase{"SyntaxError", "integer formcount = (2;\n", -1, 0},
                      FileCase{"NoFinalLineBreak", "integer formcount = 0;", -1, 0},
                      FileCase{"NoCount", "integer count = 0;\n", -1, 0}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.label); });

TEST(TeamFile, AMissingFileIsABadFormationsFile)
{
    const qrn::testing::MemoryLocator locator;
    EXPECT_THROW(
        {
            try {
                Team team("Team hitech", 0, "west_formations.txt", locator);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Team::Team - Bad formations file: west_formations.txt");
                throw;
            }
        },
        std::runtime_error);
}

TEST(TeamFile, BothShapesOfTheFileGiveTheSameFormations)
{
    const char* data = std::getenv("CORVANE_TEST_DATA");
    ASSERT_NE(data, nullptr);
    const qrn::FileArchiveLocator locator(data);
    const Team spaces("Team a", 0, "namespaces_formations.txt", locator);
    const Team records("Team b", 0, "records_formations.txt", locator);
    ASSERT_EQ(spaces.formations().size(), 2u);
    ASSERT_EQ(records.formations().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const Formation& a = spaces.formations()[i];
        const Formation& b = records.formations()[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.types, b.types);
        EXPECT_EQ(a.beta_offset, b.beta_offset);
        EXPECT_EQ(a.gamma_offset, b.gamma_offset);
    }
    const Formation& wedge = records.formations()[0];
    EXPECT_EQ(wedge.name, "Wedge");
    EXPECT_EQ(wedge.types[0], ARROW);
    EXPECT_EQ(wedge.types[1], LINE);
    EXPECT_EQ(wedge.types[2], CLAW);
    EXPECT_EQ(wedge.types[3], ARROW);
    EXPECT_EQ(wedge.beta_offset, (qrn::Vector3{-150.0f, 40.0f, 0.0f}));
    EXPECT_EQ(wedge.gamma_offset, (qrn::Vector3{150.0f, -40.5f, 0.0f}));
    const Formation& column = records.formations()[1];
    EXPECT_EQ(column.types[1], QUEUE);
    EXPECT_EQ(column.types[2], ARROW);
    EXPECT_EQ(column.beta_offset, (qrn::Vector3{0.0f, -600.0f, 0.0f}));
}

}  // namespace
