#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Readers of the package's control entries: texts of NUL-terminated strings in
// code page 1251. Strings are returned as their bytes, without the NUL. A text
// that stops in the middle of what it must hold raises PackageError `damaged`.
namespace updater {

inline constexpr std::string_view kRegistryKeysEntry = ":RegistryKeys";
inline constexpr std::string_view kStartupMsgEntry = ":StartupMsg";
inline constexpr std::string_view kXlatNamesTableEntry = ":XlatNamesTable";
inline constexpr std::string_view kFoldersEntry = ":Folders";
inline constexpr std::string_view kFilesToRemoveEntry = ":FilesToRemove";

// ":RegistryKeys": where the installed game records its folder, program and level.
struct RegistryKeys {
    std::string key_path;             // under HKEY_LOCAL_MACHINE
    std::string program_path_value;   // value holding the program folder
    std::string program_name_value;   // value holding the program file's name
    std::string patch_level_value;    // value holding the installed patch level
    std::uint32_t package_level = 0;  // the u32 right after the fourth string's NUL
};
RegistryKeys parse_registry_keys(std::string_view contents);

// ":StartupMsg": the question asked before anything is installed.
struct StartupMessage {
    std::string caption;
    std::string text;
};
StartupMessage parse_startup_message(std::string_view contents);

// ":Folders" and ":FilesToRemove": strings up to the first empty one or the end
// of the contents (a last string may end at the end of the contents).
std::vector<std::string> parse_string_list(std::string_view contents);

// ":XlatNamesTable": pairs {entry name, install name} up to an empty entry name
// or the end of the contents.
std::vector<std::pair<std::string, std::string>> parse_name_table(std::string_view contents);

}  // namespace updater
