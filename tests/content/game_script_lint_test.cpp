// The lint rules of the in-game scripts and the dialogue: the HUD's scene,
// script and textures, the maps' multiplayer scripts, the dialogue file read
// by the game's own reader, and the files that must stay plain. Each rule runs
// over a copy of the built data with one fault put in, and on its fixture.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "content_test_support.h"
#include "engine/scene/engine_context.h"
#include "tools/lib/dialog_check.h"
#include "tools/lib/game_script_check.h"

namespace qrn::tools::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The fixture's text with CR LF line ends, as the build writes scripts.
std::string crlf_fixture(const std::string& name)
{
    std::string text = read_file(std::string(CORVANE_CONTENT_DIR) + "/test/lint/" + name);
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, "\r");
    return text;
}

const std::string kHud = "data/interface/hud/";
const std::string kMpScript = "data/maps/sandpit/mp_script.qsf";
const std::string kDialog = "data/dialog/game_dialog.xml";

struct DataFault {
    const char* what;
    std::function<void(const fs::path&)> apply;
    std::vector<std::string> (*check)(const std::string&);
    const char* finding;
};

void replace_in(const fs::path& file, const std::string& from, const std::string& to)
{
    std::string text = read_file(file.string());
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << file;
    text.replace(at, from.size(), to);
    write_file(file.string(), text);
}

const DataFault kDataFaults[] = {
    {"HudImportsAMenuObject", [](const fs::path& root) { write_file((root / kHud / "HUD.qsf").string(), crlf_fixture("hud_menu_import.qsf")); },
     check_hud, "Object \"Menu\" not found to import"},
    {"HudScriptWithLfLineEnds", [](const fs::path& root) { write_file((root / kHud / "HUD.qsf").string(), "import HUD;\n"); },
     check_hud, "a line ends without CR LF"},
    {"HudSceneMissing", [](const fs::path& root) { fs::remove(root / kHud / "HUD.quorin"); }, check_hud,
     "HUD.quorin: cannot read"},
    {"HudPanelImageMissing", [](const fs::path& root) { fs::remove(root / kHud / "textures/hud_panel.tga"); },
     check_hud, "the image hud_panel is not in Textures"},
    {"HudBlipTextureMissing", [](const fs::path& root) { fs::remove(root / kHud / "blip_hud.tga"); }, check_hud,
     "names the radar texture blip_hud, which is not in the HUD folder"},
    {"HudBlipTextureOnlyInTheRadarFolder",
     [](const fs::path& root) { replace_in(root / kHud / "HUD.qsf", "\"blip_hud\"", "\"marker\""); }, check_hud,
     "names the radar texture marker, which is not in the HUD folder"},
    {"MultiplayerScriptImportsTheHud",
     [](const fs::path& root) { write_file((root / kMpScript).string(), crlf_fixture("mp_script_hud_import.qsf")); },
     check_multiplayer_scripts, "Object \"HUD\" not found to import"},
    {"MultiplayerScriptDoesNotParse",
     [](const fs::path& root) { write_file((root / kMpScript).string(), "import Server;\r\nkill( {\r\n"); },
     check_multiplayer_scripts, "mp_script.qsf: "},
    {"EncipheredMultiplayerScript",
     [](const fs::path& root) { fs::copy_file(root / kMpScript, root / (kMpScript + ".enc")); }, check_plain_only,
     "mp_script.qsf.enc: an enciphered form of a file read only in plain"},
    {"EncipheredGarage",
     [](const fs::path& root) { write_file((root / "data/profiles/garage.xml.enc").string(), "x"); }, check_plain_only,
     "garage.xml.enc: an enciphered form"},
    {"EncipheredDialogue", [](const fs::path& root) { write_file((root / (kDialog + ".enc")).string(), "x"); },
     check_plain_only, "game_dialog.xml.enc: an enciphered form"},
    {"DialogueActorOffStage",
     [](const fs::path& root) { write_file((root / kDialog).string(), crlf_fixture("game_dialog_off_stage.xml")); },
     check_dialog, "actor \"Control\" for line is not on stage in scene \"intro\""},
    {"DialoguePortraitMissing", [](const fs::path& root) { fs::remove(root / "data/dialog/textures/kestrel.tga"); },
     check_dialog, "for the map sandpit: Cannot find image kestrel"},
    {"DialogueVoiceMissing", [](const fs::path& root) { fs::remove(root / "data/dialog/control_intro.wav"); },
     check_dialog, "the voice control_intro.wav is not in the dialogue folder"},
    {"DialogueWithLfLineEnds",
     [](const fs::path& root) {
         std::string text = read_file((root / kDialog).string());
         std::erase(text, '\r');
         write_file((root / kDialog).string(), text);
     },
     check_dialog, "a line ends without CR LF"},
    {"DialogueSceneTwiceAcrossAnAct",
     [](const fs::path& root) { replace_in(root / kDialog, "scene name=\"sandpit_win\"", "scene name=\"intro\""); },
     check_dialog, "Every scene must have a unique name (\"intro\" defined twice)"},
};

class DataFaults : public ScratchFolder, public ::testing::WithParamInterface<DataFault> {};

TEST_P(DataFaults, AreFoundInTheBuiltData)
{
    qrn::EngineContext context("");
    fs::copy(CORVANE_GAMEDATA_DIR, folder_, fs::copy_options::recursive);
    ASSERT_THAT(GetParam().check(folder_.string()), IsEmpty());
    GetParam().apply(folder_);
    const std::vector<std::string> findings = GetParam().check(folder_.string());
    ASSERT_EQ(findings.size(), 1u) << ::testing::PrintToString(findings);
    EXPECT_THAT(findings[0], HasSubstr(GetParam().finding));
}

INSTANTIATE_TEST_SUITE_P(Lint, DataFaults, ::testing::ValuesIn(kDataFaults),
                         [](const auto& info) { return std::string(info.param.what); });

class TeamFixture : public ScratchFolder {};

TEST_F(TeamFixture, IsAValidMultiplayerScript)
{
    // The checks put it, with the build's line ends, in place of sandpit's
    // script on the host; it must load there as the shipped one does.
    std::string text = read_file(std::string(CORVANE_CONTENT_DIR) + "/ci/mp_team/mp_script_team.qsf");
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, "\r");
    EXPECT_THAT(check_multiplayer_script(write("mp_script.qsf", text)), IsEmpty());
    text.insert(0, "import HUD;\r\n");
    EXPECT_THAT(check_multiplayer_script(write("mp_script.qsf", text)),
                ::testing::ElementsAre(HasSubstr("Object \"HUD\" not found to import")));
}

TEST(GameScriptLint, AnActForAnotherMapIsNotRead)
{
    // A scene twice, once in an act of a map the set does not have: no finding,
    // since no map of the set reads that act.
    qrn::EngineContext context("");
    const fs::path root = fs::temp_directory_path() / ("qrn_dialog_act_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::copy(CORVANE_GAMEDATA_DIR, root, fs::copy_options::recursive);
    std::string text = read_file((root / kDialog).string());
    text.replace(text.find("act name=\"sandpit\""), 18, "act name=\"quarry\"");
    text.replace(text.find("scene name=\"sandpit_win\""), 24, "scene name=\"intro\"");
    write_file((root / kDialog).string(), text);
    const std::vector<std::string> findings = check_dialog(root.string());
    fs::remove_all(root);
    EXPECT_THAT(findings, IsEmpty());
}

}  // namespace
}  // namespace qrn::tools::testing
