#include "engine/io/zml_node.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/io/archive.h"
#include "engine/io/zml_arena.h"
#include "engine/io/zml_bytes.h"
#include "engine/io/zml_parser.h"
#include "platform/win32/debug_output.h"

namespace qrn {

// Writes a tree as text, one checked_write per line, optionally enciphered.
class ZMLNode::Writer {
public:
    Writer(Archive& archive, const KeyTable* keys) : archive_(archive), keys_(keys) {}

    static void check(const ZMLNode& node)
    {
        const auto refuse = [&](const std::string& why) {
            throw std::runtime_error("ZMLNode::save() cannot write <" + std::string(node.name_) + ">: " + why);
        };
        if (!zml_bytes::is_identifier(node.name_)) refuse("its name is not an identifier");
        for (const auto& [key, value] : node.attribute_span()) {
            std::string quoted_key(1, '\'');
            quoted_key.append(key).push_back('\'');
            if (!zml_bytes::is_identifier(key)) refuse("the attribute name " + quoted_key + " is not an identifier");
            if (value.find('"') != std::string_view::npos && value.find('\'') != std::string_view::npos)
                refuse("the value of " + quoted_key + " holds both quote characters");
            if (value.find_first_of(std::string_view("\0\r", 2)) != std::string_view::npos ||
                value.find("<!--") != std::string_view::npos)
                refuse("the value of " + quoted_key + " holds a NUL, a carriage return or \"<!--\"");
        }
        if (node.text_.find_first_of(std::string_view("<\0\r", 3)) != std::string_view::npos)
            refuse("its text holds '<', a NUL or a carriage return");
        for (const ZMLNode* child = node.first_child_; child != nullptr; child = child->next_) check(*child);
    }

    void write_node(const ZMLNode& node, int depth)
    {
        const bool closing_tag = node.first_child_ != nullptr || !node.text_.empty();
        line_.assign(depth, '\t');
        line_ += '<';
        line_ += node.name_;
        for (const auto& [key, value] : node.attribute_span()) {
            const char quote = value.find('"') == std::string_view::npos ? '"' : '\'';
            line_ += ' ';
            line_ += key;
            line_ += '=';
            line_ += quote;
            line_ += value;
            line_ += quote;
        }
        line_ += closing_tag ? ">" : "/>";
        write_line();
        if (!node.text_.empty()) {
            line_ = node.text_;
            write_line();
        }
        for (const ZMLNode* child = node.first_child_; child != nullptr; child = child->next_)
            write_node(*child, depth + 1);
        if (closing_tag) {
            line_.assign(depth, '\t');
            line_ += "</";
            line_ += node.name_;
            line_ += '>';
            write_line();
        }
    }

private:
    void write_line()
    {
        line_ += "\r\n";
        if (keys_ != nullptr) {
            for (char& c : line_) {
                c = static_cast<char>(c ^ static_cast<char>((*keys_)[key_index_] & 0xFF));
                key_index_ = (key_index_ + 1) % keys_->size();
            }
        }
        archive_.checked_write(line_.data(), static_cast<std::uint32_t>(line_.size()));
    }

    Archive& archive_;
    const KeyTable* keys_;
    std::size_t key_index_ = 0;
    std::string line_;
};

ZMLNode::ZMLNode() = default;
ZMLNode::~ZMLNode()
{
    if (owns_arena_) delete arena_;
}
ZMLNode::ZMLNode(Arena& arena) noexcept : arena_(&arena) {}

ZMLNode::ZMLNode(const ZMLNode& other) { copy_from(other); }

ZMLNode& ZMLNode::operator=(const ZMLNode& other)
{
    if (this != &other) copy_from(other);
    return *this;
}

ZMLNode::Arena& ZMLNode::arena()
{
    if (arena_ == nullptr) {
        arena_ = new Arena();
        owns_arena_ = true;
    }
    return *arena_;
}

void ZMLNode::copy_from(const ZMLNode& source)
{
    if (this == &source) return;
    // The copy is made whole before anything here changes: `source` may lie below this node.
    if (owns_arena()) {
        ZMLNode copy;
        copy.copy_content_into(copy.arena(), source);
        swap_content(copy);
    } else {
        ZMLNode copy(*arena_);
        copy.copy_content_into(*arena_, source);
        name_ = copy.name_;
        text_ = copy.text_;
        attributes_ = copy.attributes_;
        attribute_count_ = copy.attribute_count_;
        attribute_capacity_ = copy.attribute_capacity_;
        first_child_ = copy.first_child_;
        last_child_ = copy.last_child_;
        child_count_ = copy.child_count_;
    }
}

void ZMLNode::copy_content_into(Arena& arena, const ZMLNode& source)
{
    name_ = arena.copy(source.name_);
    text_ = arena.copy(source.text_);
    attribute_count_ = attribute_capacity_ = source.attribute_count_;
    attributes_ = attribute_count_ == 0 ? nullptr : arena.allocate_array<Attribute>(attribute_count_);
    for (std::uint32_t i = 0; i < attribute_count_; ++i)
        attributes_[i] = {arena.copy(source.attributes_[i].key), arena.copy(source.attributes_[i].value)};
    first_child_ = last_child_ = nullptr;
    child_count_ = 0;
    for (const ZMLNode* child = source.first_child_; child != nullptr; child = child->next_)
        append_child(copy_into(arena, *child));
}

ZMLNode* ZMLNode::copy_into(Arena& arena, const ZMLNode& source)
{
    auto* copy = new (arena.allocate(sizeof(ZMLNode), alignof(ZMLNode))) ZMLNode(arena);
    copy->copy_content_into(arena, source);
    return copy;
}

void ZMLNode::append_child(ZMLNode* child) noexcept
{
    child->next_ = nullptr;
    if (last_child_ != nullptr)
        last_child_->next_ = child;
    else
        first_child_ = child;
    last_child_ = child;
    ++child_count_;
}

void ZMLNode::swap_content(ZMLNode& other) noexcept
{
    std::swap(arena_, other.arena_);
    std::swap(owns_arena_, other.owns_arena_);
    std::swap(name_, other.name_);
    std::swap(text_, other.text_);
    std::swap(attributes_, other.attributes_);
    std::swap(attribute_count_, other.attribute_count_);
    std::swap(attribute_capacity_, other.attribute_capacity_);
    std::swap(first_child_, other.first_child_);
    std::swap(last_child_, other.last_child_);
    std::swap(child_count_, other.child_count_);
}

void ZMLNode::take_content(ZMLNode& loaded)
{
    if (owns_arena())
        swap_content(loaded);
    else
        copy_from(loaded);  // a node inside a tree keeps that tree's arena
}

void ZMLNode::load_archive(Archive& archive, const KeyTable* keys, ZMLNode& loaded)
{
    Arena& arena = loaded.arena();
    Parser(Parser::read_archive(archive, keys, arena), arena, &archive.name()).parse_document(loaded);
    take_content(loaded);
}

void ZMLNode::load(Archive& archive)
{
    try {
        ZMLNode loaded;
        load_archive(archive, nullptr, loaded);
    } catch (const std::exception& error) {
        report_load_failure(archive, error);
        throw;
    }
}

void ZMLNode::load_encrypted(Archive& archive, const KeyTable& keys)
{
    try {
        ZMLNode loaded;
        load_archive(archive, &keys, loaded);
    } catch (const std::exception& error) {
        report_load_failure(archive, error);
        throw;
    }
}

// The failure names the line at most; the debug output says which file it was,
// before the caller reports the failure or goes on without the file.
void ZMLNode::report_load_failure(const Archive& archive, const std::exception& error)
{
    win32::OutputDebugStringA("Zml: cannot read the mark-up file " + archive.name() + ": " + error.what() + "\n");
}

void ZMLNode::load_from_string(const std::string& text)
{
    ZMLNode loaded;
    Arena& arena = loaded.arena();
    Parser(Parser::prepare_string(text, arena), arena, nullptr).parse_document(loaded);
    take_content(loaded);
}

void ZMLNode::save(Archive& archive) const
{
    Writer::check(*this);
    Writer(archive, nullptr).write_node(*this, 0);
}

void ZMLNode::save_encrypted(Archive& archive, const KeyTable& keys) const
{
    Writer::check(*this);
    Writer(archive, &keys).write_node(*this, 0);
}

void ZMLNode::set_name(const std::string& name) { name_ = arena().copy(name); }

const ZMLNode::Attribute* ZMLNode::find_attribute(std::string_view key) const noexcept
{
    const auto span = attribute_span();
    const auto found = std::lower_bound(span.begin(), span.end(), key,
                                        [](const Attribute& a, std::string_view k) { return a.key < k; });
    return found != span.end() && found->key == key ? &*found : nullptr;
}

std::string ZMLNode::attribute(const std::string& key) const
{
    const Attribute* found = find_attribute(key);
    return found == nullptr ? std::string() : std::string(found->value);
}

void ZMLNode::set_attribute(const std::string& key, const std::string& value)
{
    Arena& arena = this->arena();
    const std::string_view stored_value = arena.copy(value);
    if (const Attribute* found = find_attribute(key)) {
        const_cast<Attribute*>(found)->value = stored_value;
        return;
    }
    if (attribute_count_ == attribute_capacity_) {
        // The old array stays in the arena; growth by doubling keeps that small.
        const std::uint32_t capacity = std::max<std::uint32_t>(4, attribute_capacity_ * 2);
        Attribute* grown = arena.allocate_array<Attribute>(capacity);
        std::copy(attributes_, attributes_ + attribute_count_, grown);
        attributes_ = grown;
        attribute_capacity_ = capacity;
    }
    Attribute* const end = attributes_ + attribute_count_;
    Attribute* const place = std::lower_bound(attributes_, end, std::string_view(key),
                                              [](const Attribute& a, std::string_view k) { return a.key < k; });
    std::copy_backward(place, end, end + 1);
    *place = {arena.copy(key), stored_value};
    ++attribute_count_;
}

std::map<std::string, std::string> ZMLNode::attributes() const
{
    std::map<std::string, std::string> copy;
    for (const auto& [key, value] : attribute_span()) copy.emplace_hint(copy.end(), key, value);
    return copy;
}

ZMLNode::iterator ZMLNode::add_child(const_iterator position, const ZMLNode& node)
{
    ZMLNode* const copy = copy_into(arena(), node);
    ZMLNode* const before = const_cast<ZMLNode*>(position.node_);
    if (before == nullptr) {
        append_child(copy);
    } else {
        // Children link forward only (a parsed tree is never walked backwards), so the
        // child before `before` is found from the first.
        copy->next_ = before;
        if (before == first_child_) {
            first_child_ = copy;
        } else {
            ZMLNode* previous = first_child_;
            while (previous->next_ != before) previous = previous->next_;
            previous->next_ = copy;
        }
        ++child_count_;
    }
    copy->parent_ = this;
    return iterator(copy);
}

std::string writable_attribute_value(std::string_view value)
{
    std::string writable(value);
    std::replace(writable.begin(), writable.end(), '\0', ' ');
    std::replace(writable.begin(), writable.end(), '\r', ' ');
    for (std::size_t at = writable.find("<!--"); at != std::string::npos; at = writable.find("<!--", at))
        writable[at + 1] = ' ';
    if (writable.find('\'') != std::string::npos) std::replace(writable.begin(), writable.end(), '"', ' ');
    return writable;
}

}  // namespace qrn
