#include "platform/win32/registry_store.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/win32/ascii_case.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/file.h"

namespace win32 {
namespace {

const char* root_name(RegistryRoot root)
{
    return root == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

bool has_control(std::string_view text)
{
    for (char c : text)
        if (is_control(c)) return true;
    return false;
}

// The components of a key path; empty ones are skipped as RegOpenKeyEx does.
std::vector<std::string> split_key(std::string_view key)
{
    std::vector<std::string> components;
    std::size_t at = 0;
    while (at <= key.size()) {
        std::size_t end = key.find_first_of("\\/", at);
        if (end == std::string_view::npos) end = key.size();
        if (end > at) {
            std::string_view component = key.substr(at, end - at);
            if (has_control(component)) throw RegistryError("Registry: a key name may not hold control characters");
            components.emplace_back(component);
        }
        at = end + 1;
    }
    return components;
}

std::string lower_path(const std::vector<std::string>& components, std::size_t count)
{
    std::string path;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) path += '\\';
        path += ascii_lower(components[i]);
    }
    return path;
}

std::string describe_key(RegistryRoot root, std::string_view key)
{
    std::string text = root_name(root);
    for (const std::string& component : split_key(key)) text += '\\' + component;
    return text;
}

// Quoted text of the REGEDIT4 form: '\' and '"' take a backslash.
std::string quote(std::string_view text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

std::string hex_bytes(std::string_view data)
{
    std::string text;
    char digits[4];
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(data[i]));
        if (i > 0) text += ',';
        text += digits;
    }
    return text;
}

std::string format_data(const RegistryValue& value)
{
    const std::string_view data = value.data;
    if (value.type == REG_SZ && !data.empty() && data.back() == '\0') {
        const std::string_view text = data.substr(0, data.size() - 1);
        if (text.find('\0') == std::string_view::npos && !has_control(text)) return quote(text);
    }
    if (value.type == REG_DWORD && data.size() == 4) {
        std::uint32_t number = 0;
        for (int i = 3; i >= 0; --i) number = (number << 8) | static_cast<unsigned char>(data[i]);
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08x", static_cast<unsigned>(number));
        return text;
    }
    if (value.type == REG_BINARY) return "hex:" + hex_bytes(data);
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(value.type));
    return prefix + hex_bytes(data);
}

// Reads one line of a root file. Each parse_ function consumes from `rest`.
class LineParser {
public:
    LineParser(std::string_view line, const std::string& file, int number) : rest_(line), file_(file), number_(number)
    {
    }

    [[noreturn]] void fail(const std::string& what) const
    {
        throw RegistryError("Registry: cannot parse " + file_ + ": line " + std::to_string(number_) + ": " + what);
    }

    bool take(std::string_view prefix)
    {
        if (!rest_.starts_with(prefix)) return false;
        rest_.remove_prefix(prefix.size());
        return true;
    }

    std::string quoted()
    {
        if (!take("\"")) fail("expected '\"'");
        std::string text;
        while (!rest_.empty() && rest_.front() != '"') {
            if (rest_.front() == '\\' && rest_.size() > 1) rest_.remove_prefix(1);
            text += rest_.front();
            rest_.remove_prefix(1);
        }
        if (!take("\"")) fail("unterminated quoted text");
        return text;
    }

    std::uint32_t hex_number(std::size_t max_digits)
    {
        std::uint32_t number = 0;
        std::size_t digits = 0;
        while (!rest_.empty() && digits < max_digits && std::isxdigit(static_cast<unsigned char>(rest_.front()))) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(rest_.front())));
            number = number * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
            rest_.remove_prefix(1);
            ++digits;
        }
        if (digits == 0) fail("expected a hexadecimal number");
        return number;
    }

    std::string bytes()
    {
        std::string data;
        while (!rest_.empty()) {
            if (!data.empty() && !take(",")) fail("expected ','");
            if (rest_.size() < 2 || !std::isxdigit(static_cast<unsigned char>(rest_[0])) ||
                !std::isxdigit(static_cast<unsigned char>(rest_[1])))
                fail("expected two hexadecimal digits");
            data += static_cast<char>(hex_number(2));
        }
        return data;
    }

    RegistryValue data()
    {
        RegistryValue value;
        if (rest_.starts_with("\"")) {
            value = RegistryValue::string(quoted());
        } else if (take("dword:")) {
            if (rest_.size() != 8) fail("a dword needs eight hexadecimal digits");
            value = RegistryValue::dword(hex_number(8));
        } else if (take("hex:")) {
            value.type = REG_BINARY;
            value.data = bytes();
        } else if (take("hex(")) {
            value.type = hex_number(8);
            if (!take("):")) fail("expected '):'");
            value.data = bytes();
        } else {
            fail("unknown value data");
        }
        if (!rest_.empty()) fail("unexpected text after the value");
        return value;
    }

private:
    std::string_view rest_;
    const std::string& file_;
    int number_;
};

// A file that exists but cannot be opened is a failure, never an empty store:
// the first change would otherwise replace it.
std::string read_whole_file(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) throw RegistryError("Registry: cannot read " + file + ": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw RegistryError("Registry: cannot read " + file);
    return text.str();
}

}  // namespace

RegistryValue RegistryValue::string(std::string_view text)
{
    RegistryValue value{REG_SZ, std::string(text)};
    value.data += '\0';
    return value;
}

RegistryValue RegistryValue::dword(DWORD number)
{
    RegistryValue value{REG_DWORD, std::string(4, '\0')};
    for (int i = 0; i < 4; ++i) value.data[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
    return value;
}

RegistryStore::RegistryStore(std::string folder, ReplacementFile::RenameFunction rename)
    : folder_(std::move(folder)), rename_(rename)
{
}

std::string RegistryStore::default_folder()
{
    if (const char* folder = std::getenv("CORVANE_REGISTRY_DIR"); folder != nullptr && *folder != '\0') return folder;
    // A relative XDG_CONFIG_HOME is invalid and is ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/')
        return std::string(config) + "/corvane";
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable != nullptr && *variable != '\0') {
        home = variable;
    } else if (const passwd* user = ::getpwuid(::getuid()); user != nullptr) {
        home = user->pw_dir;
    } else {
        home = ".";
    }
    return home + "/.config/corvane";
}

bool RegistryStore::key_exists(RegistryRoot root, std::string_view key) const
{
    const std::vector<std::string> components = split_key(key);
    std::lock_guard lock(mutex_);
    return current(root).keys.contains(lower_path(components, components.size()));
}

void RegistryStore::create_key(RegistryRoot root, std::string_view key)
{
    const std::vector<std::string> components = split_key(key);
    std::lock_guard lock(mutex_);
    const Keys& keys = current(root).keys;
    if (keys.contains(lower_path(components, components.size()))) return;

    Keys changed = keys;
    add_key(changed, components);
    write(root, std::move(changed));
}

std::optional<RegistryValue> RegistryStore::value(RegistryRoot root, std::string_view key, std::string_view name) const
{
    const std::vector<std::string> components = split_key(key);
    std::lock_guard lock(mutex_);
    const Keys& keys = current(root).keys;
    const auto entry = keys.find(lower_path(components, components.size()));
    if (entry == keys.end()) throw RegistryError("Registry: key not found: " + describe_key(root, key));
    const auto found = entry->second.values.find(ascii_lower(name));
    if (found == entry->second.values.end()) return std::nullopt;
    return found->second.value;
}

void RegistryStore::set_value(RegistryRoot root, std::string_view key, std::string_view name, RegistryValue value)
{
    const std::vector<std::string> components = split_key(key);
    if (has_control(name)) throw RegistryError("Registry: a value name may not hold control characters");
    std::lock_guard lock(mutex_);
    Keys changed = current(root).keys;
    const auto entry = changed.find(lower_path(components, components.size()));
    if (entry == changed.end()) throw RegistryError("Registry: key not found: " + describe_key(root, key));
    auto [slot, added] = entry->second.values.try_emplace(ascii_lower(name), NamedValue{std::string(name), {}});
    slot->second.value = std::move(value);
    write(root, std::move(changed));
}

RegistryStore::Key& RegistryStore::add_key(Keys& keys, const std::vector<std::string>& components)
{
    Key* key = &keys[""];
    for (std::size_t count = 1; count <= components.size(); ++count) {
        auto [entry, added] = keys.try_emplace(lower_path(components, count));
        if (added)
            entry->second.path = key->path.empty() ? components[count - 1] : key->path + '\\' + components[count - 1];
        key = &entry->second;
    }
    return *key;
}

std::string RegistryStore::file_of(RegistryRoot root) const { return folder_ + "/" + root_name(root) + ".reg"; }

RegistryStore::FileStamp RegistryStore::stamp_of(const std::string& file)
{
    FileStamp stamp;
    struct stat status;
    if (::stat(file.c_str(), &status) != 0) return stamp;
    stamp.exists = true;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = static_cast<std::uint64_t>(status.st_size);
    stamp.modified_ns = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return stamp;
}

RegistryStore::RootState& RegistryStore::current(RegistryRoot root) const
{
    RootState& state = root == HKEY_LOCAL_MACHINE ? machine_ : user_;
    const std::string file = file_of(root);
    const FileStamp stamp = stamp_of(file);
    if (state.loaded && stamp == state.stamp) return state;

    state.loaded = false;
    try {
        state.keys = stamp.exists ? parse(read_whole_file(file), root, file) : Keys{};
    } catch (const RegistryError& error) {
        // Said once for each version of the file; every call fails until it is mended.
        if (!(state.reported_damage == stamp)) {
            OutputDebugStringA(std::string(error.what()) + " (the file is left as it is)\n");
            state.reported_damage = stamp;
        }
        throw;
    }
    state.keys.try_emplace("");
    state.stamp = stamp;
    state.loaded = true;
    return state;
}

void RegistryStore::write(RegistryRoot root, Keys keys)
{
    const std::string file = file_of(root);
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);

    const std::string text = format(keys, root);
    ReplacementFile replacement(file, rename_);
    if (!replacement.is_open()) throw RegistryError("Registry: could not write " + file);
    if (write_file_at(replacement.handle(), 0, text.data(), static_cast<DWORD>(text.size())) != text.size())
        throw RegistryError("Registry: could not write " + file);
    try {
        replacement.commit();
    } catch (const std::runtime_error& error) {
        throw RegistryError(std::string("Registry: ") + error.what());
    }

    RootState& state = root == HKEY_LOCAL_MACHINE ? machine_ : user_;
    state.keys = std::move(keys);
    state.stamp = stamp_of(file);
}

std::string RegistryStore::format(const Keys& keys, RegistryRoot root)
{
    std::string text = "REGEDIT4\n";
    for (const auto& [lower, key] : keys) {
        text += "\n[";
        text += root_name(root);
        if (!key.path.empty()) text += '\\' + key.path;
        text += "]\n";
        for (const auto& [lower_name, named] : key.values) {
            text += named.name.empty() ? std::string("@") : quote(named.name);
            text += '=' + format_data(named.value) + '\n';
        }
    }
    return text;
}

RegistryStore::Keys RegistryStore::parse(const std::string& text, RegistryRoot root, const std::string& file)
{
    Keys keys;
    keys.try_emplace("");
    Key* key = nullptr;
    bool header_seen = false;
    int number = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty() || line.front() == ';') continue;

        LineParser parser(line, file, number);
        if (!header_seen) {
            if (line != "REGEDIT4") parser.fail("not a registry file (REGEDIT4 expected)");
            header_seen = true;
            continue;
        }
        if (line.front() == '[') {
            if (!line.ends_with(']')) parser.fail("expected ']'");
            const std::string_view path = line.substr(1, line.size() - 2);
            const std::string_view name = root_name(root);
            if (ascii_lower(path.substr(0, name.size())) != ascii_lower(name) ||
                (path.size() > name.size() && path[name.size()] != '\\'))
                parser.fail("the key is not under " + std::string(name));
            std::vector<std::string> components;
            try {
                components = split_key(path.substr(name.size()));
            } catch (const RegistryError& error) {
                parser.fail(error.what());
            }
            key = &add_key(keys, components);
            continue;
        }
        if (key == nullptr) parser.fail("a value before the first key");
        std::string name;
        if (!parser.take("@")) name = parser.quoted();
        if (has_control(name)) parser.fail("a value name may not hold control characters");
        if (!parser.take("=")) parser.fail("expected '='");
        key->values.insert_or_assign(ascii_lower(name), NamedValue{name, parser.data()});
    }
    return keys;
}

RegistryStore& registry()
{
    static RegistryStore store(RegistryStore::default_folder());
    return store;
}

}  // namespace win32
