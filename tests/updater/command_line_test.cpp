#include <gtest/gtest.h>

#include "platform/win32/registry_store.h"
#include "tests/support/temp_folder.h"
#include "tests/updater/package_writer.h"
#include "tests/updater/recording_ui.h"
#include "updater/command_line.h"
#include "updater/package.h"
#include "updater/updater_texts.h"
#include "updater/updater_worker.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

TEST(CommandLine, AnEmptyArgumentEndsTheArgumentsAndYesMayStandAnywhere)
{
    using Tokens = std::vector<std::string>;
    const struct {
        std::vector<const char*> argv;
        Tokens tokens;
        bool yes;
    } cases[] = {
        {{"/opt/my games/KX_FIXUP"}, Tokens{"/opt/my games/KX_FIXUP"}, false},
        {{"KX_FIXUP", "update.pak", "--yes"}, Tokens{"KX_FIXUP", "update.pak"}, true},
        {{"KX_FIXUP", "--yes", "a", "b", "MAKEEXE"}, Tokens{"KX_FIXUP", "a", "b", "MAKEEXE"}, true},
        {{"KX_FIXUP", "", "a", "b", "MAKEEXE"}, Tokens{"KX_FIXUP"}, false},
        {{"KX_FIXUP", "pkg", "", "--yes"}, Tokens{"KX_FIXUP", "pkg"}, false},
    };
    for (const auto& c : cases) {
        const CommandLine line = parse_command_line(static_cast<int>(c.argv.size()), c.argv.data());
        EXPECT_EQ(line.tokens, c.tokens);
        EXPECT_EQ(line.yes, c.yes);
    }
}

class BuildMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::write_file(program_, program_bytes_);
        test::PackageWriter().add("file", "contents").write(package_);
    }
    UpdaterState run(const std::vector<std::string>& arguments)
    {
        return UpdaterWorker(arguments, ui_, registry_, program_);
    }

    corvane_test::TempFolder folder_;
    fs::path program_ = folder_ / "KX_FIXUP";
    fs::path package_ = folder_ / "update.pak";
    fs::path output_ = folder_ / "setup";
    std::string program_bytes_ =
        "\x7F"
        "ELF the updater program, 41 bytes long..";
    test::RecordingUi ui_;
    win32::RegistryStore registry_{folder_ / "registry"};
};

TEST_F(BuildMode, MakeexeAppendsThePackageAndTheTrailerAndEndsWithoutWaiting)
{
    EXPECT_EQ(run({"KX_FIXUP", package_.string(), output_.string(), "MAKEEXE"}), UpdaterState::ending);
    const std::string package = test::read_file(package_);
    const std::string built = test::read_file(output_);
    ASSERT_EQ(built.size(), program_bytes_.size() + package.size() + 8);
    EXPECT_EQ(built.substr(0, program_bytes_.size()), program_bytes_);
    EXPECT_EQ(built.substr(program_bytes_.size(), package.size()), package);
    EXPECT_EQ(test::get_u32(built, built.size() - 8), program_bytes_.size());
    EXPECT_EQ(built.substr(built.size() - 4), "LMTX");
    EXPECT_NE(fs::status(output_).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(Package::open_appended(output_).contents(Package::open_appended(output_).entries()[0]), "contents");
}

TEST_F(BuildMode, OnlyTheExactSwitchBuilds)
{
    for (const char* fourth : {"makeexe", "MakeExe", "MAKEEXE2"}) {
        ui_ = {};
        EXPECT_EQ(run({"KX_FIXUP", package_.string(), output_.string(), fourth}), UpdaterState::waiting);
        EXPECT_EQ(ui_.statuses, std::vector<std::string>{texts::kUsage}) << fourth;
        EXPECT_FALSE(fs::exists(output_)) << fourth;
    }
}

TEST_F(BuildMode, AFailedStepIsReportedByNameAndWaitsForTheUser)
{
    const struct {
        const char* what;
        fs::path package;
        fs::path output;
        const char* text;
    } cases[] = {
        {"no package file", folder_ / "missing.pak", output_, texts::kCannotOpenPackage},
        {"output folder missing", package_, folder_ / "no/setup", texts::kCannotCreateOutput},
        {"output is a folder", package_, folder_.path(), texts::kCannotCreateOutput},
    };
    for (const auto& c : cases) {
        ui_ = {};
        EXPECT_EQ(run({"KX_FIXUP", c.package.string(), c.output.string(), "MAKEEXE"}), UpdaterState::waiting);
        ASSERT_EQ(ui_.statuses.size(), 1u) << c.what;
        const std::string heading(c.text, std::string_view(c.text).find('('));
        EXPECT_EQ(ui_.statuses[0].rfind(heading, 0), 0u) << c.what << ": " << ui_.statuses[0];
    }
    fs::remove(program_);
    ui_ = {};
    run({"KX_FIXUP", package_.string(), output_.string(), "MAKEEXE"});
    EXPECT_EQ(ui_.last_status(), texts::format(texts::kCannotOpenProgram, program_.string()));
    EXPECT_FALSE(fs::exists(output_));
}

}  // namespace
}  // namespace updater
