#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What the updater needs of the registry store: values under HKEY_LOCAL_MACHINE.
namespace updater {

inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegDword = 4;

class RegistryAccess {
public:
    virtual ~RegistryAccess() = default;

    enum class ReadResult { ok, no_key, no_value };
    struct Value {
        std::uint32_t type = 0;  // kRegSz, kRegDword, ...
        std::string data;        // a string's bytes (without NUL), a DWORD's 4 bytes little-endian
    };
    // Reads one value of an existing key.
    virtual ReadResult read(std::string_view key_path, std::string_view value_name, Value& value) = 0;

    // Sets a DWORD value in an existing key (the key is not created); false when
    // the key does not exist or the store cannot be written.
    virtual bool write_dword(std::string_view key_path, std::string_view value_name, std::uint32_t value) = 0;
};

}  // namespace updater
