// The tool programs as the build runs them: exit codes, messages on standard
// error, and no output left behind by a failed run.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "content_test_support.h"
#include "engine/io/key_table.h"
#include "tools/lib/text_files.h"

namespace qrn::tools::testing {
namespace {

using ::testing::HasSubstr;

using ToolRuns = ScratchFolder;

TEST_F(ToolRuns, ABadSourceFailsNamingItsLineAndLeavesNoOutput)
{
    const std::string recipe = write("bad.img", "<image width=\"4\" height=\"4\">\n  <fill colour=\"ff00\"/>\n</image>\n");
    const std::string output = path("out/bad.tga");
    EXPECT_EQ(run(std::string(QRN_MKASSET) + " image " + recipe + " " + output), 1);
    EXPECT_THAT(errors_, HasSubstr("bad.img(2): <fill>: 'colour' is no colour"));
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_FALSE(std::filesystem::exists(output + ".part"));

    const std::string table = write("bad.glyphs", "map latin\nglyph A\n#\n##\n");
    EXPECT_EQ(run(std::string(QRN_MKASSET) + " font " + table + " " + path("bad_font.tga")), 1);
    EXPECT_THAT(errors_, HasSubstr("bad.glyphs(4): glyph 65: its rows differ in width"));
    EXPECT_FALSE(std::filesystem::exists(path("bad_font.tga")));
}

TEST_F(ToolRuns, ABadDescriptionLeavesNoModelFile)
{
    const std::string scene = write("bad.scene", "<scene>\n  <material name=\"m\" diffuse=\"probe\"/>\n</scene>\n");
    const std::string output = path("bad.quorin");
    EXPECT_EQ(run(std::string(QRN_MKMODEL) + " " + scene + " " + output), 1);
    EXPECT_THAT(errors_, HasSubstr("bad.scene(2): <material>: 'diffuse' names 'probe'"));
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_FALSE(std::filesystem::exists(output + ".part"));
}

TEST_F(ToolRuns, AFailedRunKeepsTheOutputOfAnEarlierGoodRun)
{
    const std::string output = path("data/menu/main/texts.txt");
    const std::string good = write("good.txt", "Start\r\nQuit\r\n");
    ASSERT_EQ(run(std::string(QRN_MKASSET) + " text " + good + " " + output), 0) << errors_;
    EXPECT_EQ(read_file(output), "Start\nQuit\n");
    const std::string bad = write("bad.txt", "Start\nQuit");
    EXPECT_EQ(run(std::string(QRN_MKASSET) + " text " + bad + " " + output), 1);
    EXPECT_THAT(errors_, HasSubstr("the last line has no line end"));
    EXPECT_EQ(read_file(output), "Start\nQuit\n");
}

TEST_F(ToolRuns, UsageErrorsAreRefused)
{
    EXPECT_EQ(run(std::string(QRN_MKASSET) + " paint a b"), 2);
    EXPECT_THAT(errors_, HasSubstr("unknown mode 'paint'"));
    EXPECT_EQ(run(std::string(QRN_MKASSET) + " image"), 2);
    EXPECT_EQ(run(std::string(QRN_PACK) + " compress a b"), 2);
    EXPECT_EQ(run(std::string(QRN_PACK) + " encipher " + path("missing.qsf") + " " + path("missing.qsf.enc")), 1);
    EXPECT_THAT(errors_, HasSubstr("cannot read"));
}

TEST_F(ToolRuns, PackEnciphersScriptsWholeAndProfilesThroughTheMarkupWriter)
{
    const std::string script = write("hud.qsf", "x = 1;\r\n");
    ASSERT_EQ(run(std::string(QRN_PACK) + " encipher " + script + " " + path("hud.qsf.enc")), 0) << errors_;
    EXPECT_EQ(read_file(path("hud.qsf.enc")), encipher("x = 1;\r\n", game_key_table()));

    const std::string profile = write("rover.xml", "<profile><car name=\"rover\"/></profile>");
    ASSERT_EQ(run(std::string(QRN_PACK) + " encipher --profile " + profile + " " + path("rover.xml.enc")), 0)
        << errors_;
    EXPECT_EQ(encipher(read_file(path("rover.xml.enc")), game_key_table()),
              "<profile>\r\n\t<car name=\"rover\"/>\r\n</profile>\r\n");
}

}  // namespace
}  // namespace qrn::tools::testing
