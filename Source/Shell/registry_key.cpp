#include "Source/Shell/registry_key.h"

#include <string_view>

namespace {

constexpr std::size_t kValueBuffer = 1024;

// Splits off the text before the first separator; `rest` becomes what follows it.
std::string_view split_component(std::string_view& rest)
{
    const std::size_t at = rest.find_first_of("/\\");
    const std::string_view component = rest.substr(0, at);
    rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
    return component;
}

}  // namespace

RegistryKey::RegistryKey(const std::string& path, bool create) : RegistryKey(win32::registry(), path, create) {}

RegistryKey::RegistryKey(win32::RegistryStore& store, const std::string& path, bool create) : store_(&store)
{
    if (path.empty() || (path[0] != '/' && path[0] != '\\')) throw KeyNotFound("Registry: Malformatted key");
    std::string_view rest = std::string_view(path).substr(1);
    const std::string_view first = split_component(rest);
    if (first == "HKCU")
        root_ = win32::HKEY_CURRENT_USER;
    else if (first == "HKLM")
        root_ = win32::HKEY_LOCAL_MACHINE;
    else
        throw KeyNotFound("Registry: First key not found (must be HKCU or HKLM)");

    while (!rest.empty()) {
        const std::string_view component = split_component(rest);
        // An empty component opens the key it stands in once more.
        std::string next = key_;
        if (!component.empty()) {
            if (!next.empty()) next += '\\';
            next += component;
        }
        try {
            if (create)
                store_->create_key(root_, next);
            else if (!store_->key_exists(root_, next))
                throw KeyNotFound("Registry: Error opening key (probably not found)");
        } catch (const win32::RegistryError&) {
            throw KeyNotFound(create ? "Registry: Error creating/opening key"
                                     : "Registry: Error opening key (probably not found)");
        }
        key_ = std::move(next);
        predefined_ = false;
    }
}

bool RegistryKey::has_string(const std::string& name) const noexcept
{
    try {
        const auto value = store_->value(root_, key_, name);
        return value && (value->type == win32::REG_SZ || value->type == win32::REG_EXPAND_SZ);
    } catch (...) {
        return false;
    }
}

std::string RegistryKey::get_string(const std::string& name, bool must_exist) const
{
    std::optional<win32::RegistryValue> value;
    try {
        value = store_->value(root_, key_, name);
    } catch (const win32::RegistryError&) {
        // The key has gone since it was opened: the query fails like a missing value.
    }
    if (!value || value->data.size() > kValueBuffer) {
        if (must_exist) throw KeyNotFound("Registry: Value not retrived error");
        return {};
    }
    if (value->type != win32::REG_SZ && value->type != win32::REG_EXPAND_SZ) {
        if (must_exist) throw KeyNotFound("Registry: Value not string");
        return {};
    }
    // A full buffer leaves no room to be sure the text ended.
    if (value->data.size() == kValueBuffer) throw KeyNotFound("Registry: String length owerflow");
    const std::size_t end = value->data.find('\0');
    return value->data.substr(0, end);
}

void RegistryKey::set_string(const std::string& name, const std::string& value) noexcept
{
    try {
        store_->set_value(root_, key_, name, win32::RegistryValue::string(value));
    } catch (...) {
        // Writes are not checked: the settings are simply not kept.
    }
}
