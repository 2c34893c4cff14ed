#pragma once

#include <stdexcept>
#include <string>

#include "platform/win32/registry_store.h"

// One open key of the game's registry, named by a slash path whose first component
// is "HKCU" or "HKLM". Values are text only; callers keep numbers as decimal text.
class RegistryKey {
public:
    // Every failure of this class: a malformed path, a key that cannot be opened or
    // made, a value that cannot be read. The text begins with "Registry: ".
    class KeyNotFound : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Opens (create false) or opens and makes (create true) every key along `path`:
    // a leading '/' or '\', then the root "HKCU" or "HKLM" (letter case counts), then
    // sub-keys separated by either character. An empty component opens the same key
    // again; a trailing separator ends the walk. Throws KeyNotFound. The first form
    // uses the game's registry (win32::registry()); `store` must outlive the key.
    RegistryKey(const std::string& path, bool create);
    RegistryKey(win32::RegistryStore& store, const std::string& path, bool create);

    // True when the key holds a value `name` of a string type. Never throws.
    bool has_string(const std::string& name) const noexcept;

    // The text of value `name`, read as through a buffer of 1024 bytes: up to its first
    // NUL. A missing value, one larger than the buffer or one of another type throws
    // KeyNotFound when must_exist is set and gives "" otherwise; a string that fills the
    // buffer exactly (1023 characters and the NUL) always throws.
    std::string get_string(const std::string& name, bool must_exist) const;

    // Stores `value` and one NUL as a string value `name`. A failed write is silent.
    void set_string(const std::string& name, const std::string& value) noexcept;

    // True while the key is the root itself (the path named nothing below it).
    bool predefined() const noexcept { return predefined_; }

private:
    win32::RegistryStore* store_;
    win32::RegistryRoot root_ = win32::HKEY_CURRENT_USER;
    std::string key_;  // below the root, '\'-separated; empty for the root
    bool predefined_ = true;
};
