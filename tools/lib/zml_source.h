#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>

#include "engine/io/zml_node.h"

namespace qrn::tools {

// A hand-written Zml source file (scene descriptions, image recipes): the tree
// plus the line on which each element starts, so every complaint can name the
// file, the element and the line. Values are read through the checked getters,
// which throw SourceError for anything malformed.
class ZmlSource {
public:
    // Parses `text`, read from `file`; a parse fault throws std::runtime_error
    // naming the file and the line.
    ZmlSource(std::string file, const std::string& text);

    const std::string& file() const noexcept { return file_; }
    const ZMLNode& root() const noexcept { return root_; }

    // The line (from 1) on which the element's start tag stands.
    int line_of(const ZMLNode& element) const;

    // Throws SourceError naming the element and its line.
    [[noreturn]] void fail(const ZMLNode& element, const std::string& what) const;

    // Refuses any attribute whose name is not in `known`.
    void check_attributes(const ZMLNode& element, std::initializer_list<const char*> known) const;

    // The attribute's value; a missing one is an error unless a fallback is given.
    std::string text(const ZMLNode& element, const char* key) const;
    std::string text(const ZMLNode& element, const char* key, const std::string& fallback) const;
    // Whole numbers, decimal numbers and colours ("rrggbb" or "rrggbbaa", answered
    // as A8R8G8B8) with range checks.
    long integer(const ZMLNode& element, const char* key, long low, long high) const;
    long integer(const ZMLNode& element, const char* key, long low, long high, long fallback) const;
    float number(const ZMLNode& element, const char* key, float fallback) const;
    std::uint32_t colour(const ZMLNode& element, const char* key) const;

private:
    void number_lines(const std::string& text);

    std::string file_;
    ZMLNode root_;
    std::map<const ZMLNode*, int> lines_;
};

// Parses an "rrggbb" or "rrggbbaa" colour into A8R8G8B8 (opaque without alpha);
// false for anything else.
bool parse_colour(const std::string& text, std::uint32_t& argb);

}  // namespace qrn::tools
