#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/replacement_file.h"
#include "platform/win32/types.h"

namespace win32 {

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

// The two predefined keys the game uses, with their Win32 handle values.
enum class RegistryRoot : std::uint32_t { HKEY_CURRENT_USER = 0x80000001u, HKEY_LOCAL_MACHINE = 0x80000002u };
inline constexpr RegistryRoot HKEY_CURRENT_USER = RegistryRoot::HKEY_CURRENT_USER;
inline constexpr RegistryRoot HKEY_LOCAL_MACHINE = RegistryRoot::HKEY_LOCAL_MACHINE;

// A stored value: its type and its data bytes exactly as they were set.
struct RegistryValue {
    DWORD type = REG_NONE;
    std::string data;

    // REG_SZ: the text followed by one NUL, as RegSetValueExA stores a string.
    static RegistryValue string(std::string_view text);
    // REG_DWORD: four bytes, little-endian.
    static RegistryValue dword(DWORD number);

    bool operator==(const RegistryValue&) const = default;
};

// A failure of the store: a missing key, a name it cannot hold, a root file it cannot
// read or write. The text begins with "Registry: ".
class RegistryError : public std::runtime_error {
public:
    explicit RegistryError(const std::string& message) : std::runtime_error(message) {}
};

// The registry of the Windows game, kept in files: one plain text file per root,
// "HKEY_CURRENT_USER.reg" and "HKEY_LOCAL_MACHINE.reg" in the store's folder, in the
// REGEDIT4 form. Keys are folders of named values; key paths name sub-keys below a
// root, separated by '\' or '/' (empty components are skipped; the empty path is the
// root itself). Key and value names compare without regard to ASCII letter case and
// keep the spelling they were created with.
//
// Every call reads the root's file again when it changed since the last call (another
// program may have written it); every change rewrites the file through a
// ReplacementFile, so a crash or a failed write leaves the old file whole. A failed
// change leaves the store as it was. A root file that cannot be read or parsed is
// never replaced: every call on that root throws RegistryError, and the first one
// for each version of the file writes one debug-output line naming it and the
// step that failed. Safe to call from any thread.
class RegistryStore {
public:
    // A store over the files in `folder`, which is made when first written.
    explicit RegistryStore(std::string folder, ReplacementFile::RenameFunction rename = nullptr);

    // The folder of the game's own store: $CORVANE_REGISTRY_DIR when set, else
    // $XDG_CONFIG_HOME/corvane, else ~/.config/corvane.
    static std::string default_folder();

    const std::string& folder() const noexcept { return folder_; }

    // True when the key exists. Throws RegistryError when the root's file cannot be read.
    bool key_exists(RegistryRoot root, std::string_view key) const;

    // Creates the key and its missing parents; an existing key is left as it is.
    // Throws RegistryError for a name with control characters or when the file cannot
    // be read or written.
    void create_key(RegistryRoot root, std::string_view key);

    // The value `name` of the key (the empty name is the key's default value), or
    // nothing when the key has no such value. Throws RegistryError when the key does
    // not exist or the root's file cannot be read.
    std::optional<RegistryValue> value(RegistryRoot root, std::string_view key, std::string_view name) const;

    // Stores a value under an existing key, replacing one of the same name. Throws
    // RegistryError when the key does not exist, the name has control characters or
    // the file cannot be read or written.
    void set_value(RegistryRoot root, std::string_view key, std::string_view name, RegistryValue value);

private:
    struct NamedValue {
        std::string name;
        RegistryValue value;
    };
    struct Key {
        std::string path;                          // as first spelled, '\'-separated
        std::map<std::string, NamedValue> values;  // by lower-case name
    };
    // One root's keys by lower-case path; the root itself is the key "".
    using Keys = std::map<std::string, Key>;
    struct FileStamp {
        bool exists = false;
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modified_ns = 0;
        bool operator==(const FileStamp&) const = default;
    };
    struct RootState {
        bool loaded = false;
        FileStamp stamp;
        Keys keys;
        FileStamp reported_damage;  // the version of the file last reported as unreadable
    };

    // The key of that path, made with its missing parents.
    static Key& add_key(Keys& keys, const std::vector<std::string>& components);
    std::string file_of(RegistryRoot root) const;
    RootState& current(RegistryRoot root) const;  // with the file read again when it changed
    void write(RegistryRoot root, Keys keys);

    static FileStamp stamp_of(const std::string& file);
    static Keys parse(const std::string& text, RegistryRoot root, const std::string& file);
    static std::string format(const Keys& keys, RegistryRoot root);

    std::string folder_;
    ReplacementFile::RenameFunction rename_;
    mutable std::mutex mutex_;
    mutable RootState user_;
    mutable RootState machine_;
};

// The game's registry: the store over RegistryStore::default_folder(), made at first use.
RegistryStore& registry();

}  // namespace win32
