#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/updater/install_fixture.h"
#include "updater/updater_texts.h"

namespace updater {
namespace {

namespace fs = std::filesystem;
using test::Install;
using test::kKey;
using test::PackageWriter;
using test::snapshot;

TEST_F(Install, InstallsEveryFileRecordsTheLevelAndLeavesNoBackups)
{
    test::write_file(game_ / "Corvane.bak", "leftover from an earlier run");
    EXPECT_EQ(run(full_package()), UpdaterState::waiting);

    EXPECT_EQ(ui_.last_status(), texts::kInstalled);
    EXPECT_EQ(ui_.buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(ui_.questions.empty());
    EXPECT_EQ(stored_level(), 3u);
    EXPECT_EQ(snapshot(game_), full_package_tree());
    EXPECT_NE(std::find(ui_.statuses.begin(), ui_.statuses.end(), "Обновляем файл data\\d3d\\nvlinker.dll...."),
              ui_.statuses.end());
}

TEST_F(Install, AnyFailingEntryLeavesEveryFileAsItWas)
{
    const auto before = snapshot(game_);
    std::string bytes = full_package().bytes();
    // Damage the packed stream of the third file entry (the library), after two good ones.
    const std::size_t table = test::get_u32(bytes, 20);
    const std::size_t library = table + 4 * 48;
    bytes[test::get_u32(bytes, library + 32) + 10] ^= 0x33;
    test::write_file(package_file_, bytes);

    EXPECT_EQ(UpdaterWorker({"KX_FIXUP", package_file_.string()}, ui_, registry_, "/nonexistent"),
              UpdaterState::waiting);
    EXPECT_EQ(ui_.last_status(), texts::format(texts::kFileError, (game_ / "data" / "d3d" / "nvlinker.dll").string()));
    EXPECT_EQ(snapshot(game_), before);
    EXPECT_EQ(stored_level(), 2u);
}

TEST_F(Install, AFailedPatchLevelWriteIsReportedAndPutsTheFilesBack)
{
    const auto before = snapshot(game_);
    // The same store, whose files can no longer be replaced.
    win32::RegistryStore read_only(root_ / "registry", [](const char*, const char*) {
        errno = EACCES;
        return -1;
    });
    full_package().write(package_file_);
    EXPECT_EQ(UpdaterWorker({"KX_FIXUP", package_file_.string()}, ui_, read_only, "/nonexistent"),
              UpdaterState::waiting);
    EXPECT_EQ(ui_.last_status(), texts::format(texts::kRegistryWriteError, "PatchLevel"));
    EXPECT_EQ(std::count(ui_.statuses.begin(), ui_.statuses.end(), texts::kInstalled), 0);
    EXPECT_EQ(snapshot(game_), before);
}

TEST_F(Install, AFileThatCannotBeReplacedPutsEveryReplacedFileBack)
{
    const auto before = snapshot(game_);
    fs::create_directories(game_ / "blocked");  // a folder where the package wants a file
    PackageWriter writer = full_package();
    writer.add("blocked", "file over a folder");
    EXPECT_EQ(run(writer), UpdaterState::waiting);
    EXPECT_EQ(ui_.last_status(), texts::format(texts::kFileError, (game_ / "blocked").string()));
    fs::remove(game_ / "blocked");
    EXPECT_EQ(snapshot(game_), before);
}

TEST_F(Install, ThePatchLevelQuestionIsAskedUnlessTheInstalledLevelIsLower)
{
    const struct {
        const char* what;
        win32::RegistryValue installed;
        bool asked;
    } cases[] = {
        {"equal", win32::RegistryValue::dword(3), true},
        {"higher", win32::RegistryValue::dword(4), true},
        {"one lower", win32::RegistryValue::dword(2), false},
        {"negative as a signed level", win32::RegistryValue::dword(0xFFFFFFFFu), false},
        {"a string counts as 0", win32::RegistryValue::string("9"), false},
    };
    for (const auto& c : cases) {
        set_value("PatchLevel", c.installed);
        ui_ = {};
        ui_.answers = {false};
        const UpdaterState state = run(package().add("data\\readme.txt", "new"));
        ASSERT_EQ(ui_.questions.size(), c.asked ? 1u : 0u) << c.what;
        if (c.asked) {
            EXPECT_EQ(ui_.questions[0].caption, "!");
            EXPECT_EQ(ui_.questions[0].text, texts::kLevelQuestion);
            EXPECT_EQ(ui_.questions[0].icon, Question::Icon::exclamation);
            EXPECT_EQ(state, UpdaterState::ending) << c.what;
            EXPECT_EQ(test::read_file(game_ / "data" / "readme.txt"), "old readme") << c.what;
        } else {
            EXPECT_EQ(ui_.last_status(), texts::kInstalled) << c.what;
        }
        test::write_file(game_ / "data" / "readme.txt", "old readme");
    }
}

TEST_F(Install, TheStartupQuestionComesFirstInItsOwnCodePageAndCancelChangesNothing)
{
    const auto before = snapshot(game_);
    ui_.answers = {false};
    PackageWriter writer = full_package();
    writer.add(":StartupMsg",
               test::string_list({"\xC2\xED\xE8\xEC\xE0\xED\xE8\xE5", "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xE8\xF2\xFC?"}));
    EXPECT_EQ(run(writer), UpdaterState::ending);
    ASSERT_EQ(ui_.questions.size(), 1u);
    EXPECT_EQ(ui_.questions[0].caption, "Внимание");
    EXPECT_EQ(ui_.questions[0].text, "Установить?");
    EXPECT_EQ(ui_.questions[0].icon, Question::Icon::information);
    EXPECT_EQ(snapshot(game_), before);
}

TEST_F(Install, NamesReachingOutsideTheProgramFolderAreRefusedBeforeAnythingIsTouched)
{
    const auto before = snapshot(root_.path());
    const struct {
        const char* what;
        const char* control;  // nullptr: the name is a file entry's
        std::string name;
    } cases[] = {
        {"parent folders", nullptr, "..\\..\\x"},
        {"a parent inside the name", nullptr, "data\\..\\..\\x"},
        {"a leading backslash", nullptr, "\\etc\\x"},
        {"a drive letter", nullptr, "C:x"},
        {"an empty component", nullptr, "data\\\\x"},
        {"a slash path", nullptr, "data/../../x"},
        {"a translated name", ":XlatNamesTable", ""},
        {"a folder", ":Folders", "..\\outside"},
        {"a file to remove", ":FilesToRemove", "..\\update.pak"},
    };
    for (const auto& c : cases) {
        ui_ = {};
        PackageWriter writer = package();
        writer.add("data\\readme.txt", "new readme");
        if (c.control == nullptr)
            writer.add(c.name, "escaped");
        else if (std::string_view(c.control) == ":XlatNamesTable")
            writer.add(c.control, test::string_list({"data\\readme.txt", "/etc/passwd"}));
        else
            writer.add(c.control, test::string_list({c.name}));
        writer.write(package_file_);
        const auto with_package = snapshot(root_.path());
        EXPECT_EQ(UpdaterWorker({"KX_FIXUP", package_file_.string()}, ui_, registry_, "/nonexistent"),
                  UpdaterState::waiting);
        EXPECT_EQ(ui_.last_status().rfind("Недопустимое имя файла в пакете обновления!\r\n(", 0), 0u)
            << c.what << ": " << ui_.last_status();
        EXPECT_TRUE(ui_.questions.empty()) << c.what;
        EXPECT_EQ(snapshot(root_.path()), with_package) << c.what;
        EXPECT_EQ(stored_level(), 2u) << c.what;
    }
    fs::remove(package_file_);
    EXPECT_EQ(snapshot(root_.path()), before);
}

TEST_F(Install, TranslatedNamesFoldersAndEmptyEntriesAreInstalled)
{
    PackageWriter writer = package();
    writer.add(":XLATNAMESTABLE", test::string_list({"NEW_README", "data\\readme.txt", "lib", "data\\lib\\x.so"}))
        .add(":Folders", test::string_list({"saves", "saves\\slot1", "missing\\parent"}))
        .add("new_readme", "")
        .add("LIB",
             "\x7F"
             "ELF library",
             true)
        .add("notes.txt", "plain text");
    EXPECT_EQ(run(writer), UpdaterState::waiting);
    EXPECT_EQ(ui_.last_status(), texts::kInstalled);
    EXPECT_EQ(test::read_file(game_ / "data" / "readme.txt"), "");
    EXPECT_EQ(test::read_file(game_ / "data" / "lib" / "x.so"),
              "\x7F"
              "ELF library");
    EXPECT_TRUE(fs::is_directory(game_ / "saves" / "slot1"));
    EXPECT_FALSE(fs::exists(game_ / "missing"));

    // Executable bits: kept by a replaced program, given to a new program, not to plain text.
    const auto mode = [&](const fs::path& p) {
        struct stat s {};
        ::stat(p.c_str(), &s);
        return s.st_mode & 0111;
    };
    EXPECT_NE(mode(game_ / "data" / "lib" / "x.so"), 0u);
    EXPECT_EQ(mode(game_ / "notes.txt"), 0u);
}

TEST_F(Install, AReplacedProgramKeepsItsModeAndExistingFoldersMatchWithoutRegardToCase)
{
    fs::permissions(game_ / "Corvane", fs::perms(0750));
    PackageWriter writer = package();
    writer.add("CORVANE", "new program").add("DATA\\README.TXT", "new readme");
    EXPECT_EQ(run(writer), UpdaterState::waiting);
    EXPECT_EQ(test::read_file(game_ / "Corvane"), "new program");
    EXPECT_EQ(test::read_file(game_ / "data" / "readme.txt"), "new readme");
    EXPECT_EQ(fs::status(game_ / "Corvane").permissions(), fs::perms(0750));
}

TEST_F(Install, WithoutTheInstalledProgramNothingIsInstalled)
{
    const std::string key_error = texts::format(texts::kRegistryKeyError, "Software\\Missing");
    const struct {
        const char* what;
        PackageWriter writer;
        bool remove_program;
        std::vector<std::string> statuses;
    } cases[] = {
        {"no registry entry in the package", PackageWriter(), false, {texts::kProgramNotFound}},
        {"no key", package(3, "Software\\Missing"), false, {key_error, key_error, texts::kProgramNotFound}},
        {"no program name value",
         package(3, kKey, "ProgramFile"),
         false,
         {texts::format(texts::kRegistryReadError, "ProgramFile"), texts::kProgramNotFound}},
        {"no program file", package(), true, {texts::kProgramNotFound}},
    };
    for (const auto& c : cases) {
        ui_ = {};
        if (c.remove_program) fs::remove(game_ / "Corvane");
        const auto before = snapshot(game_);
        PackageWriter writer = c.writer;
        writer.add("data\\readme.txt", "new");
        EXPECT_EQ(run(writer), UpdaterState::waiting) << c.what;
        EXPECT_EQ(ui_.statuses, c.statuses) << c.what;
        EXPECT_EQ(snapshot(game_), before) << c.what;
    }
}

TEST_F(Install, PackagesThatCannotBeReadShowUsageOrSayTheyAreDamaged)
{
    test::write_file(package_file_, "not a package at all, long enough for a header....");
    EXPECT_EQ(UpdaterWorker({"KX_FIXUP", package_file_.string()}, ui_, registry_, "/nonexistent"),
              UpdaterState::waiting);
    EXPECT_EQ(ui_.last_status(), texts::kUsage);

    std::string bytes = full_package().bytes();
    test::put_u32(bytes, 16, 40);  // more entries than the table holds
    test::write_file(package_file_, bytes);
    UpdaterWorker({"KX_FIXUP", package_file_.string(), "ignored third token"}, ui_, registry_, "/nonexistent");
    EXPECT_EQ(ui_.last_status().rfind("Пакет обновления повреждён!\r\n(", 0), 0u) << ui_.last_status();

    // One token: the package appended to the program itself, which a plain program lacks.
    test::write_file(root_ / "KX_FIXUP",
                     "\x7F"
                     "ELF plain program");
    UpdaterWorker({"KX_FIXUP"}, ui_, registry_, root_ / "KX_FIXUP");
    EXPECT_EQ(ui_.last_status(), texts::kUsage);
}

}  // namespace
}  // namespace updater
