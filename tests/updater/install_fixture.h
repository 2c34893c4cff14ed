#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/win32/registry_store.h"
#include "tests/support/temp_folder.h"
#include "tests/updater/package_writer.h"
#include "tests/updater/recording_ui.h"
#include "updater/updater_worker.h"

namespace updater::test {

namespace fs = std::filesystem;

// Every file and folder under `root` with its contents, to compare whole trees.
inline std::map<std::string, std::string> snapshot(const fs::path& root)
{
    std::map<std::string, std::string> tree;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        const std::string name = item.path().lexically_relative(root).generic_string();
        tree[name] = item.is_directory() ? "<folder>" : read_file(item.path());
    }
    return tree;
}

// An installed game at patch level 2 and a package of level 3 for it.
class Install : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(game_ / "data");
        write_file(game_ / "Corvane", "old program");
        fs::permissions(game_ / "Corvane", fs::perms(0755));
        write_file(game_ / "data" / "readme.txt", "old readme");
        write_file(game_ / "old.log", "to be removed");
        // Written without a trailing separator on purpose: the updater adds one.
        registry_.create_key(win32::HKEY_LOCAL_MACHINE, kKey);
        set_value("ProgramPath", win32::RegistryValue::string(game_.string()));
        set_value("ProgramName", win32::RegistryValue::string("Corvane"));
        set_value("PatchLevel", win32::RegistryValue::dword(2));
    }

    void set_value(const char* name, win32::RegistryValue value)
    {
        registry_.set_value(win32::HKEY_LOCAL_MACHINE, kKey, name, std::move(value));
    }

    PackageWriter package(std::uint32_t level = 3, const char* key = kKey, const char* name_value = "ProgramName")
    {
        PackageWriter writer;
        writer.add(":RegistryKeys", registry_keys_text(key, "ProgramPath", name_value, "PatchLevel", level));
        return writer;
    }

    // The usual package: a new program, a changed readme, a library two folders
    // deep and a removal.
    PackageWriter full_package()
    {
        PackageWriter writer = package();
        writer.add(":FilesToRemove", string_list({"old.log"}))
            .add("Corvane",
                 "\x7F"
                 "ELF new program",
                 true)
            .add("data\\readme.txt", "new readme")
            .add("data\\d3d\\nvlinker.dll", std::string(500, 'L'), true);
        return writer;
    }

    // The program folder after full_package() is installed.
    static std::map<std::string, std::string> full_package_tree()
    {
        return {
            {"Corvane",
             "\x7F"
             "ELF new program"},
            {"data", "<folder>"},
            {"data/readme.txt", "new readme"},
            {"data/d3d", "<folder>"},
            {"data/d3d/nvlinker.dll", std::string(500, 'L')},
        };
    }

    UpdaterState run(const PackageWriter& writer)
    {
        writer.write(package_file_);
        return UpdaterWorker({"KX_FIXUP", package_file_.string()}, ui_, registry_, "/nonexistent/KX_FIXUP");
    }

    std::uint32_t stored_level()
    {
        return get_u32(registry_.value(win32::HKEY_LOCAL_MACHINE, kKey, "PatchLevel")->data, 0);
    }

    corvane_test::TempFolder root_;
    fs::path game_ = root_ / "game";
    fs::path package_file_ = root_ / "update.pak";
    RecordingUi ui_;
    win32::RegistryStore registry_{root_ / "registry"};
};

}  // namespace updater::test
