#include "Source/Shell/script_database.h"

#include <cstdio>
#include <utility>

#include "engine/io/archive.h"
#include "engine/io/file_data_store.h"
#include "engine/io/key_table.h"
#include "engine/io/zml_node.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/script_arguments.h"
#include "engine/script/string_value.h"
#include "platform/win32/crt.h"

namespace {

ScriptDatabase::RemoteLoader& remote_loader()
{
    static ScriptDatabase::RemoteLoader loader;
    return loader;
}

ScriptDatabase::SaveListener& save_listener()
{
    static ScriptDatabase::SaveListener listener;
    return listener;
}

// Profile names come from scripts, car names and network peers; only plain file names
// may reach the profiles folder.
bool is_safe_profile_name(const std::string& name)
{
    if (name.empty() || name.find("..") != std::string::npos) return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '/' || c == ':' || byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

// The bytes of a file being made, kept in memory until the whole text is known to be
// writable.
class TextStore final : public qrn::DataStore {
public:
    explicit TextStore(std::string& text) : text_(text) {}
    std::uint32_t write(std::uint32_t offset, const void* buffer, std::uint32_t count) override
    {
        if (text_.size() < std::size_t{offset} + count) text_.resize(std::size_t{offset} + count);
        text_.replace(offset, count, static_cast<const char*>(buffer), count);
        return count;
    }
    std::uint32_t read(std::uint32_t, void*, std::uint32_t) override { return 0; }

private:
    std::string& text_;
};

constexpr char kPlainHeader[] =
    "<?xml version=\"1.0\" ?>\r\n<!DOCTYPE ScriptDataBase SYSTEM \"ScriptDataBase.dtd\">\r\n\r\n";
static_assert(sizeof kPlainHeader - 1 == 81);

qrn::ZMLNode value_node(const char* kind, const std::string& name, const std::string& value)
{
    qrn::ZMLNode node;
    node.set_name(kind);
    node.set_attribute("name", name);
    node.set_attribute("value", value);
    return node;
}

}  // namespace

bool ScriptDatabase::NameLess::operator()(const std::string& a, const std::string& b) const noexcept
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

ScriptDatabase::ScriptDatabase(std::string profiles_folder) : profiles_folder_(std::move(profiles_folder)) {}

ScriptDatabase::~ScriptDatabase() = default;

void ScriptDatabase::set_remote_loader(RemoteLoader loader) { remote_loader() = std::move(loader); }

void ScriptDatabase::set_save_listener(SaveListener listener) { save_listener() = std::move(listener); }

std::string ScriptDatabase::file_path(const char* extension) const
{
    if (!is_safe_profile_name(profile_)) {
        std::string shown = profile_;
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
        std::fprintf(stderr, "ScriptDatabase: refused profile name \"%s\"\n", shown.c_str());
        return {};
    }
    return profiles_folder_ + profile_ + extension;
}

ScriptDatabase::Block& ScriptDatabase::block_for(const std::string& block)
{
    auto found = blocks_.find(block);
    if (found == blocks_.end()) found = blocks_.emplace(block, Block{block, {}, {}, {}}).first;
    return found->second;
}

void ScriptDatabase::setValue(const std::string& block, const std::string& name, float value)
{
    block_for(block).floats.try_emplace(name).first->second = value;
}

void ScriptDatabase::setValue(const std::string& block, const std::string& name, std::int32_t value)
{
    block_for(block).integers.try_emplace(name).first->second = value;
}

void ScriptDatabase::setValue(const std::string& block, const std::string& name, const std::string& value)
{
    block_for(block).strings.try_emplace(name).first->second = value;
}

float ScriptDatabase::get_float(const std::string& block, const std::string& name) const
{
    const auto found = blocks_.find(block);
    if (found == blocks_.end()) return 0.0f;
    const auto value = found->second.floats.find(name);
    return value == found->second.floats.end() ? 0.0f : value->second;
}

std::int32_t ScriptDatabase::get_integer(const std::string& block, const std::string& name) const
{
    const auto found = blocks_.find(block);
    if (found == blocks_.end()) return 0;
    const auto value = found->second.integers.find(name);
    return value == found->second.integers.end() ? 0 : value->second;
}

std::string ScriptDatabase::get_string(const std::string& block, const std::string& name) const
{
    const auto found = blocks_.find(block);
    if (found == blocks_.end()) return {};
    const auto value = found->second.strings.find(name);
    return value == found->second.strings.end() ? std::string() : value->second;
}

bool ScriptDatabase::has_value(const std::string& block, const std::string& name) const
{
    return value_type(block, name) != kNone;
}

ScriptDatabase::ValueType ScriptDatabase::value_type(const std::string& block, const std::string& name) const
{
    const auto found = blocks_.find(block);
    if (found == blocks_.end()) return kNone;
    const Block& values = found->second;
    if (values.floats.contains(name)) return kFloat;
    if (values.integers.contains(name)) return kInteger;
    if (values.strings.contains(name)) return kString;
    return kNone;
}

bool ScriptDatabase::load(bool allow_remote)
{
    if (allow_remote && remote_loader() && fetch_remote()) return true;
    remote_copy_ = false;
    return read_local();
}

bool ScriptDatabase::fetch_remote()
{
    for (const bool enciphered : {false, true}) {
        const std::string path = file_path(enciphered ? ".xml.enc" : ".xml");
        if (path.empty()) return false;
        std::unique_ptr<qrn::Archive> archive(remote_loader()(path));
        if (archive) {
            remote_copy_ = true;
            read(*archive, enciphered);
            return true;
        }
    }
    return false;
}

bool ScriptDatabase::read_local()
{
    for (const bool enciphered : {false, true}) {
        const std::string path = file_path(enciphered ? ".xml.enc" : ".xml");
        if (path.empty()) return false;
        auto store = std::make_unique<qrn::FileDataStore>(path, win32::OPEN_EXISTING, win32::GENERIC_READ,
                                                          win32::FILE_SHARE_READ);
        if (!store->is_open()) continue;
        const std::uint64_t size = store->size();
        if (size > 0xFFFFFFFFu) throw std::runtime_error("ScriptDatabase::load - " + profile_ + " - file too large");
        qrn::Archive archive(path, std::move(store), 0, static_cast<std::uint32_t>(size), false);
        read(archive, enciphered);
        return true;
    }
    return false;
}

void ScriptDatabase::read(qrn::Archive& archive, bool enciphered)
{
    enciphered_ = enciphered;
    qrn::ZMLNode root;
    if (enciphered)
        root.load_encrypted(archive, qrn::game_key_table());
    else
        root.load(archive);

    const std::string prefix = "ScriptDatabase::load - " + profile_ + " - ";
    for (auto block = root.children_begin(); block != root.children_end(); ++block) {
        if ((*block)->name() != "block") continue;
        if (!(*block)->has_attribute("name")) throw std::runtime_error(prefix + "block must have a name!");
        const std::string block_name = (*block)->attribute("name");
        for (auto value = (*block)->children_begin(); value != (*block)->children_end(); ++value) {
            const qrn::ZMLNode& node = **value;
            const std::string kind = node.name();
            if (!node.has_attribute("name")) throw std::runtime_error(prefix + kind + " must have a name!");
            const std::string name = node.attribute("name");
            if (!node.has_attribute("value"))
                throw std::runtime_error(prefix + kind + " - " + name + " must have a value!");
            const std::string text = node.attribute("value");
            if (kind == "float")
                setValue(block_name, name, win32::scan_float(text));
            else if (kind == "integer")
                setValue(block_name, name, win32::atol(text));
            else if (kind == "string")
                setValue(block_name, name, text);
            else
                throw std::runtime_error(prefix + kind + " - Type not allowed in block!");
        }
    }
}

void ScriptDatabase::save()
{
    if (remote_copy_) return;
    const std::string path = file_path(enciphered_ ? ".xml.enc" : ".xml");
    if (path.empty()) return;

    qrn::ZMLNode root;
    root.set_name("ScriptDataBase");
    root.set_attribute("name", profile_);
    for (const auto& [key, block] : blocks_) {
        qrn::ZMLNode element;
        element.set_name("block");
        element.set_attribute("name", block.name);
        for (const auto& [name, value] : block.floats)
            element.add_child(element.children_end(), value_node("float", name, win32::format_general(value)));
        for (const auto& [name, value] : block.integers)
            element.add_child(element.children_end(), value_node("integer", name, std::to_string(value)));
        for (const auto& [name, value] : block.strings)
            element.add_child(element.children_end(), value_node("string", name, value));
        root.add_child(root.children_end(), element);
    }

    // The whole text is made first: a value the file cannot hold leaves the old file as it is.
    std::string text = enciphered_ ? std::string() : std::string(kPlainHeader);
    try {
        // The tree goes after the header already in `text`.
        qrn::Archive buffer(path, std::make_unique<TextStore>(text), static_cast<std::uint32_t>(text.size()), 0, true);
        if (enciphered_)
            root.save_encrypted(buffer, qrn::game_key_table());
        else
            root.save(buffer);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ScriptDatabase: %s not saved: %s\n", path.c_str(), error.what());
        return;
    }

    if (save_listener()) save_listener()(path);
    auto store =
        std::make_unique<qrn::FileDataStore>(path, win32::CREATE_ALWAYS, win32::GENERIC_WRITE, win32::FILE_SHARE_READ);
    if (!store->is_open()) return;
    try {
        qrn::Archive file(path, std::move(store), 0, 0, true);
        file.checked_write(text.data(), static_cast<std::uint32_t>(text.size()));
        file.commit();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ScriptDatabase: %s not saved: %s\n", path.c_str(), error.what());
    }
}

void ScriptDatabase::bind(const qrn::ScopeHandle& scope, qrn::MemberList& members)
{
    Scriptable::bind(scope, members);
    members.method("save", this, &ScriptDatabase::script_save);
    members.method("load", this, &ScriptDatabase::script_load);
    members.method("clear", this, &ScriptDatabase::script_clear);
    members.method("value", this, &ScriptDatabase::script_value);
    members.method("set_value", this, &ScriptDatabase::script_set_value);
    members.method("set_profile", this, &ScriptDatabase::script_set_profile);
    members.method("profile", this, &ScriptDatabase::script_profile);
}

qrn::ValueHandle ScriptDatabase::script_save(qrn::ValueList&)
{
    save();
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptDatabase::script_load(qrn::ValueList& arguments)
{
    const bool allow_remote =
        arguments.size() == 1 && arguments[0]->is_a(qrn::Boolean::type_id) && arguments[0]->truth();
    load(allow_remote);
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptDatabase::script_clear(qrn::ValueList&)
{
    clear();
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptDatabase::script_value(qrn::ValueList& arguments)
{
    const qrn::String* block = qrn::string_argument(arguments, 0);
    const qrn::String* name = qrn::string_argument(arguments, 1);
    if (arguments.size() != 2 || block == nullptr || name == nullptr) return qrn::Integer::create(-1);
    switch (value_type(block->text(), name->text())) {
        case kFloat:
            return qrn::Float::create(get_float(block->text(), name->text()));
        case kInteger:
            return qrn::Integer::create(get_integer(block->text(), name->text()));
        case kString:
            return qrn::String::create(get_string(block->text(), name->text()));
        case kNone:
            break;
    }
    return qrn::Integer::create(-1);
}

qrn::ValueHandle ScriptDatabase::script_set_value(qrn::ValueList& arguments)
{
    const qrn::String* block = qrn::string_argument(arguments, 0);
    const qrn::String* name = qrn::string_argument(arguments, 1);
    if (arguments.size() != 3 || block == nullptr || name == nullptr) return qrn::Void::instance();
    const qrn::ValueHandle& value = arguments[2];
    // Scripts store texts they were given (a peer's chat line, say): one the file
    // cannot hold would make every later save of the profile fail, so it is blanked.
    if (value->is_a(qrn::Float::type_id))
        setValue(block->text(), name->text(), static_cast<const qrn::Float*>(value.get())->float_value());
    else if (value->is_a(qrn::Integer::type_id))
        setValue(block->text(), name->text(), static_cast<const qrn::Integer*>(value.get())->integer_value());
    else if (value->is_a(qrn::String::type_id))
        setValue(block->text(), name->text(),
                 qrn::writable_attribute_value(static_cast<const qrn::String*>(value.get())->text()));
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptDatabase::script_set_profile(qrn::ValueList& arguments)
{
    if (const qrn::String* profile = qrn::string_argument(arguments, 0)) set_profile(profile->text());
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptDatabase::script_profile(qrn::ValueList&) { return qrn::String::create(profile_); }
