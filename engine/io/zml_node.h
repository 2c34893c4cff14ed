#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/io/key_table.h"

namespace qrn {

class Archive;

// One element of Zml, the engine's small XML-like dialect: a name, attributes (ordered
// by the byte values of their names), the element's text and its children in document
// order. A node owns its subtree.
//
// A tree keeps its nodes and strings in one arena: a node that the program declares
// (or copies) owns the arena of its tree, and the nodes below it live in that arena
// until it is destroyed or replaced by a load or an assignment. References to nodes
// below a tree's root stay valid as long as that happens to neither.
//
// The dialect has no entities or escapes; comments ("<!-- ... -->") are removed
// wherever they stand. Parse faults throw std::runtime_error; read from an archive, the
// message starts with the archive's name and the line: "name (3): Expected <".
//
// The text of an element is the run of characters directly before its closing tag, so
// line breaks and indentation written around it are part of it on reading.
class ZMLNode {
public:
    // Walks a node's children in document order; *it is a pointer to the child.
    template <class Node>
    class ChildIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Node*;
        using difference_type = std::ptrdiff_t;
        using pointer = Node* const*;
        using reference = Node*;

        ChildIterator() = default;
        explicit ChildIterator(Node* node) noexcept : node_(node) {}
        template <class Other>
            requires std::is_convertible_v<Other*, Node*>
        ChildIterator(ChildIterator<Other> other) noexcept : node_(other.node_)  // NOLINT: iterator to const_iterator
        {
        }

        Node* operator*() const noexcept { return node_; }
        ChildIterator& operator++() noexcept
        {
            node_ = node_->next_;
            return *this;
        }
        ChildIterator operator++(int) noexcept
        {
            ChildIterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const ChildIterator& other) const noexcept = default;

    private:
        template <class>
        friend class ChildIterator;
        friend class ZMLNode;
        Node* node_ = nullptr;
    };
    using iterator = ChildIterator<ZMLNode>;
    using const_iterator = ChildIterator<const ZMLNode>;

    ZMLNode();
    ~ZMLNode();

    // A deep copy (its parent is null).
    ZMLNode(const ZMLNode& other);
    ZMLNode& operator=(const ZMLNode& other);

    // Replaces this node's name, attributes, text and children with a deep copy of
    // `source`'s (children in order). The parent stays.
    void copy_from(const ZMLNode& source);

    // Replace this node by the root element read from the archive's position: plain,
    // enciphered with `keys` (key index = byte offset mod 32), or from a string. The
    // archive is read to its end; anything after the root element is ignored. On a
    // fault the node is unchanged and one debug-output line names the archive.
    void load(Archive& archive);
    void load_encrypted(Archive& archive, const KeyTable& keys);
    void load_from_string(const std::string& text);

    // Write the tree as text at the archive's position: one element per line, indented
    // by tabs, lines ending in CR LF, attributes in map order, each value in double
    // quotes (in single quotes when it holds a double quote). The enciphered form XORs
    // the same bytes with the key table from index 0. Throws std::runtime_error, before
    // writing anything, for a tree that would not read back as written: a name that is
    // no identifier, a value holding both quote characters, a NUL, a carriage return or
    // "<!--", or text holding '<', a NUL or a carriage return. Archive faults pass through.
    void save(Archive& archive) const;
    void save_encrypted(Archive& archive, const KeyTable& keys) const;

    std::string name() const { return std::string(name_); }
    void set_name(const std::string& name);

    bool has_attribute(const std::string& key) const { return find_attribute(key) != nullptr; }
    // The value, or an empty string when the attribute is absent.
    std::string attribute(const std::string& key) const;
    // Inserts or replaces.
    void set_attribute(const std::string& key, const std::string& value);
    // A copy of the attributes, ordered by name.
    std::map<std::string, std::string> attributes() const;

    // There is no text setter: text comes only from parsing.
    std::string text() const { return std::string(text_); }

    iterator children_begin() noexcept { return iterator(first_child_); }
    iterator children_end() noexcept { return iterator(); }
    const_iterator children_begin() const noexcept { return const_iterator(first_child_); }
    const_iterator children_end() const noexcept { return const_iterator(); }
    std::size_t child_count() const noexcept { return child_count_; }

    // Inserts a deep copy of `node` before `position`, with this node as its parent, and
    // answers the copy's position.
    iterator add_child(const_iterator position, const ZMLNode& node);

    // The node into which add_child inserted this one; null for every other node.
    ZMLNode* parent() const noexcept { return parent_; }

private:
    class Arena;
    class Parser;
    class Writer;

    struct Attribute {
        std::string_view key;
        std::string_view value;
    };

    // A node of the tree whose memory is `arena`.
    explicit ZMLNode(Arena& arena) noexcept;

    // The arena of this node's tree, made first for a node the program declared.
    Arena& arena();
    bool owns_arena() const noexcept { return arena_ == nullptr || owns_arena_; }

    // Reads the root element from `archive` into `loaded`, a fresh tree, and takes it.
    void load_archive(Archive& archive, const KeyTable* keys, ZMLNode& loaded);
    static void report_load_failure(const Archive& archive, const std::exception& error);
    // Makes this node's content that of `loaded` (a tree of its own), leaving
    // `loaded` with this node's former content.
    void take_content(ZMLNode& loaded);
    void swap_content(ZMLNode& other) noexcept;
    // A deep copy of `source` (its name, attributes, text and subtree) in `arena`.
    static ZMLNode* copy_into(Arena& arena, const ZMLNode& source);
    void copy_content_into(Arena& arena, const ZMLNode& source);
    void append_child(ZMLNode* child) noexcept;
    const Attribute* find_attribute(std::string_view key) const noexcept;
    std::span<const Attribute> attribute_span() const noexcept { return {attributes_, attribute_count_}; }

    // Kept small: a large document's tree has a node for every few dozen bytes.
    Arena* arena_ = nullptr;  // deleted with this node when it owns it
    std::string_view name_;
    std::string_view text_;
    Attribute* attributes_ = nullptr;  // sorted by key
    std::uint32_t attribute_count_ = 0;
    std::uint32_t attribute_capacity_ = 0;
    std::uint32_t child_count_ = 0;
    bool owns_arena_ = false;  // only a node the program declared
    ZMLNode* first_child_ = nullptr;
    ZMLNode* last_child_ = nullptr;
    ZMLNode* next_ = nullptr;  // the next sibling
    ZMLNode* parent_ = nullptr;
};

// `value` made into an attribute value that save() can write and a load reads back:
// NUL and carriage return become blanks, so does the '!' of every "<!--", and when
// the value holds both quote characters its double quotes do. The rest is kept.
std::string writable_attribute_value(std::string_view value);

}  // namespace qrn
