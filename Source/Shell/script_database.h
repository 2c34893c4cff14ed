#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/script/scriptable.h"

namespace qrn {
class Archive;
}

// The settings store: named blocks of named float, integer and text values, kept under
// a profile name in the file profiles folder + profile + ".xml" (or ".xml.enc", the
// enciphered variant). Block and value names compare ignoring ASCII letter case and keep
// the spelling of their first use; one name may hold a value of each kind at once.
// Scripts see it as "ScriptDatabase" with the methods "save", "load", "clear", "value",
// "set_value", "set_profile" and "profile"; a text stored by "set_value" has the
// characters the file cannot hold blanked (qrn::writable_attribute_value). Main thread only.
class ScriptDatabase final : public qrn::Scriptable {
public:
    // Orders names as the C library's case-insensitive comparison: A-Z taken as a-z,
    // then unsigned bytes.
    struct NameLess {
        bool operator()(const std::string& a, const std::string& b) const noexcept;
    };

    struct Block {
        std::string name;  // the spelling it was created with
        std::map<std::string, float, NameLess> floats;
        std::map<std::string, std::int32_t, NameLess> integers;
        std::map<std::string, std::string, NameLess> strings;
    };

    // Value kinds answered by value_type.
    enum ValueType { kNone = 0, kFloat = 1, kInteger = 2, kString = 3 };

    // How a store reaches the server's copy of a profile during a network game: given the
    // full path, a new archive over the server's copy (the store deletes it) or null (no
    // copy, or no session running). Installed by the connection manager.
    using RemoteLoader = std::function<qrn::Archive*(const std::string& path)>;
    // Told the full path of a profile file just before a store writes it. Installed by
    // the game server while it runs.
    using SaveListener = std::function<void(const std::string& path)>;

    // An empty store with the profile "Player One", whose files lie in `profiles_folder`
    // (ending in a separator).
    explicit ScriptDatabase(std::string profiles_folder = "Data\\Profiles\\");
    ~ScriptDatabase() override;

    // Installs or (with an empty function) removes the process's hooks.
    static void set_remote_loader(RemoteLoader loader);
    static void set_save_listener(SaveListener listener);

    // Replaces the profile name; content and flags stay.
    void set_profile(const std::string& name) { profile_ = name; }
    const std::string& profile() const noexcept { return profile_; }

    // Writes the profile's file: the enciphered variant when the store last read one, else
    // the plain one. Writes nothing while the store holds a server copy, for a profile name
    // that would lead out of the profiles folder (logged), or for a value the file cannot
    // hold (logged). The file is replaced whole or not at all. Reports nothing.
    void save();

    // Reads the profile into the store (without clearing it): with allow_remote the server's
    // copy when the remote loader gives one, else the local ".xml", else ".xml.enc". True when
    // a file was read. Throws std::runtime_error for a broken file (what was read before the
    // fault stays). A refused profile name reads nothing (logged) and answers false.
    bool load(bool allow_remote);

    // Deletes every block; the profile and both flags stay.
    void clear() { blocks_.clear(); }

    // The value of that kind, or 0 / "" when the block or value is missing.
    float get_float(const std::string& block, const std::string& name) const;
    std::int32_t get_integer(const std::string& block, const std::string& name) const;
    std::string get_string(const std::string& block, const std::string& name) const;

    // Stores a value in the map of its kind, making the block when needed.
    void setValue(const std::string& block, const std::string& name, float value);
    void setValue(const std::string& block, const std::string& name, std::int32_t value);
    void setValue(const std::string& block, const std::string& name, const std::string& value);
    void setValue(const std::string& block, const std::string& name, const char* value)
    {
        setValue(block, name, std::string(value));
    }

    bool has_block(const std::string& block) const { return blocks_.contains(block); }
    bool has_value(const std::string& block, const std::string& name) const;
    // Float is tested first, then integer, then string.
    ValueType value_type(const std::string& block, const std::string& name) const;

    // Merges the settings text of `archive` (plain, or enciphered with the game's key
    // table) into the store. Throws std::runtime_error with the reader's texts.
    void read(qrn::Archive& archive, bool enciphered);

    // True while the content came from the server's copy.
    bool remote_copy() const noexcept { return remote_copy_; }
    // True when the last file read was enciphered.
    bool enciphered() const noexcept { return enciphered_; }

    const std::map<std::string, Block, NameLess>& blocks() const noexcept { return blocks_; }

    // Scripting.
    void bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) override;
    std::string name() const override { return "ScriptDatabase"; }

private:
    bool fetch_remote();
    bool read_local();
    // Full path of the profile's file; empty (and logged) for a refused profile name.
    std::string file_path(const char* extension) const;
    Block& block_for(const std::string& block);

    qrn::ValueHandle script_save(qrn::ValueList& arguments);
    qrn::ValueHandle script_load(qrn::ValueList& arguments);
    qrn::ValueHandle script_clear(qrn::ValueList& arguments);
    qrn::ValueHandle script_value(qrn::ValueList& arguments);
    qrn::ValueHandle script_set_value(qrn::ValueList& arguments);
    qrn::ValueHandle script_set_profile(qrn::ValueList& arguments);
    qrn::ValueHandle script_profile(qrn::ValueList& arguments);

    std::string profiles_folder_;
    std::string profile_ = "Player One";
    bool remote_copy_ = false;
    bool enciphered_ = false;
    std::map<std::string, Block, NameLess> blocks_;
};
