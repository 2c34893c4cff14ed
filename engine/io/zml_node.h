#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "engine/io/key_table.h"

namespace qrn {

class Archive;

// One element of Zml, the engine's small XML-like dialect: a name, attributes (ordered
// by the byte values of their names), the element's text and its children in document
// order. A node owns its subtree.
//
// The dialect has no entities or escapes; comments ("<!-- ... -->") are removed
// wherever they stand. Parse faults throw std::runtime_error; read from an archive, the
// message starts with the archive's name and the line: "name (3): Expected <".
//
// The text of an element is the run of characters directly before its closing tag, so
// line breaks and indentation written around it are part of it on reading.
class ZMLNode {
public:
    using Children = std::list<std::unique_ptr<ZMLNode>>;
    using iterator = Children::iterator;
    using const_iterator = Children::const_iterator;

    class CharStream;
    class ArchiveCharStream;
    class EncryptedArchiveCharStream;
    class StringCharStream;

    ZMLNode();
    ~ZMLNode();

    // A deep copy (its parent is null).
    ZMLNode(const ZMLNode& other);
    ZMLNode& operator=(const ZMLNode& other);

    // Replaces this node's name, attributes, text and children with a deep copy of
    // `source`'s (children in order). The parent stays.
    void copy_from(const ZMLNode& source);

    // Replace this node by the root element read from the archive's position: plain,
    // enciphered with `keys` (key index = byte offset mod 32), or from a string.
    // Anything after the root element is not read. On a fault the node is unchanged.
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

    std::string name() const { return name_; }
    void set_name(const std::string& name) { name_ = name; }

    bool has_attribute(const std::string& key) const { return attributes_.contains(key); }
    // The value, or an empty string when the attribute is absent.
    std::string attribute(const std::string& key) const;
    // Inserts or replaces.
    void set_attribute(const std::string& key, const std::string& value) { attributes_[key] = value; }
    const std::map<std::string, std::string>& attributes() const noexcept { return attributes_; }

    // There is no text setter: text comes only from parsing.
    std::string text() const { return text_; }

    iterator children_begin() { return children_.begin(); }
    iterator children_end() { return children_.end(); }
    const_iterator children_begin() const { return children_.begin(); }
    const_iterator children_end() const { return children_.end(); }
    std::size_t child_count() const noexcept { return children_.size(); }

    // Inserts a deep copy of `node` before `position`, with this node as its parent, and
    // answers the copy's position.
    iterator add_child(const_iterator position, const ZMLNode& node);

    // The node into which add_child inserted this one; null for every other node.
    ZMLNode* parent() const noexcept { return parent_; }

private:
    class Parser;
    class Writer;

    // Parses the root element from `stream` into this node, which stays unchanged on a fault.
    void load_from(CharStream& stream);
    void swap_content(ZMLNode& other) noexcept;

    std::string name_;
    std::map<std::string, std::string> attributes_;
    std::string text_;
    Children children_;
    ZMLNode* parent_ = nullptr;
};

}  // namespace qrn
