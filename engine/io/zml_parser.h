#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/key_table.h"
#include "engine/io/zml_node.h"

namespace qrn {

class Archive;

// Reads Zml from a whole document held in the arena of the tree being built. The
// document is first brought into the form the dialect is read in: from a string,
// every carriage return left out; from an archive, each line (up to a line feed or
// NUL) followed by one line feed, the carriage return of a CR LF pair dropped. The
// parser then walks it once, in place: names, values and text are stretches of the
// document, copied only where a comment splits one. Comments ("<!--" up to the first
// "-->") are skipped wherever they stand.
class ZMLNode::Parser {
public:
    // Readable bytes behind the NUL that ends a prepared document, so that scans may
    // look at a block of bytes at a time.
    static constexpr std::size_t kPadding = 16;

    // The document in `arena`, followed by a NUL and kPadding more bytes.
    static std::string_view prepare_string(const std::string& text, Arena& arena);
    // The archive's bytes from its position to its end (deciphered with `keys` from key
    // index 0 when given), in `arena`. Read errors of the archive pass through.
    static std::string_view read_archive(Archive& archive, const KeyTable* keys, Arena& arena);

    // Over a prepared document; `source`, when given, is the archive's name, which
    // faults then name with the line ("name (3): Expected <").
    Parser(std::string_view document, Arena& arena, const std::string* source) noexcept;

    // Skips the prolog and reads the root element into `root`, a fresh node.
    void parse_document(ZMLNode& root);

private:
    // A place in the document and the byte read before it.
    struct Step {
        const char* at;
        char c;
    };

    char get(const char*& at) const;
    Step after_comments(const char* at) const;

    const char* skip_prolog(const char* at) const;
    void parse_elements(ZMLNode& root, char c, const char* at);
    Step parse_tag(ZMLNode& node, char c, const char* at);
    static std::uint32_t sort_attributes(Attribute* attributes, std::uint32_t count);
    Attribute* grow_attributes(const Attribute* attributes, std::uint32_t count, std::uint32_t capacity);
    const char* parse_closing_tag(const ZMLNode& node, const char* at);

    template <std::uint8_t Kind>
    static const char* scan(const char* at) noexcept;
    template <std::uint8_t Kind>
    char take(std::string_view& out, const char* start, const char*& at);
    template <std::uint8_t Kind>
    char take_from(std::string_view& out, const char* start, const char* end, const char*& at);
    template <std::uint8_t Kind>
    char take_quoted(std::string_view& out, const char*& at);
    template <std::uint8_t Kind>
    Step take_joined(std::string_view& out, const char* start, const char* end, Step next);
    char skip_whitespace(char c, const char*& at) const;

    // Throws the message; `at` follows the last byte read, whose line an archive's
    // message names.
    [[noreturn]] void fail(const char* at, const std::string& message) const;

    const char* begin_;  // the document
    const char* end_;    // its terminating NUL
    Arena& arena_;
    const std::string* source_;
    std::string joined_;          // a stretch split by a comment, being joined
    std::vector<ZMLNode*> open_;  // the elements whose content is being read, outermost first
};

}  // namespace qrn
