#include "engine/io/zml_parser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "engine/io/archive.h"
#include "engine/io/zml_arena.h"
#include "engine/io/zml_bytes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qrn {
namespace {

// Deeper nesting is refused: copying and writing a tree recurse once per level.
constexpr std::size_t kZmlMaxDepth = 1000;

// The kinds of stretch the parser takes, as bits of a byte's class, so that the
// byte loops test one table entry per byte.
enum ZmlByteKind : std::uint8_t {
    kZmlIdentifierByte = 1,    // continues an identifier
    kZmlWhitespaceByte = 2,    // tab, line feed or blank
    kZmlDoubleQuotedByte = 4,  // inside a value in double quotes
    kZmlSingleQuotedByte = 8,  // inside a value in single quotes
    kZmlBareValueByte = 16,    // inside an unquoted value
    kZmlTextByte = 32,         // inside text before a tag
};

using ZmlByteKinds = std::array<std::uint8_t, 256>;

// Which stretches a byte belongs to, as far as the byte itself says: a '<' belongs to
// a value unless it opens a comment, and a NUL ends every stretch.
constexpr ZmlByteKinds kZmlKeptBytes = [] {
    ZmlByteKinds kinds{};
    for (int i = 0; i < 256; ++i) {
        const char c = static_cast<char>(i);
        std::uint8_t bits = 0;
        if (zml_bytes::continues_identifier(c)) bits |= kZmlIdentifierByte;
        if (zml_bytes::is_whitespace(c)) bits |= kZmlWhitespaceByte;
        if (c != '"') bits |= kZmlDoubleQuotedByte;
        if (c != '\'') bits |= kZmlSingleQuotedByte;
        if (!zml_bytes::is_whitespace(c) && c != '>' && c != '/') bits |= kZmlBareValueByte;
        if (c != '<') bits |= kZmlTextByte;
        if (c == 0) bits = 0;
        kinds[static_cast<std::size_t>(i)] = bits;
    }
    return kinds;
}();

// The same without '<', which a scan looks at more closely.
constexpr ZmlByteKinds kZmlPlainBytes = [] {
    ZmlByteKinds kinds = kZmlKeptBytes;
    kinds[static_cast<unsigned char>('<')] = 0;
    return kinds;
}();

constexpr bool zml_keeps(std::uint8_t kind, char c) { return (kZmlKeptBytes[static_cast<unsigned char>(c)] & kind) != 0; }

constexpr bool opens_zml_comment(const char* after_less_than)
{
    // Stops at a NUL, so it never reads past the end of a prepared document.
    return after_less_than[0] == '!' && after_less_than[1] == '-' && after_less_than[2] == '-';
}

// The first byte from `at` on that is `a`, `b` or NUL; there is one at the latest at
// the document's end, and the padding behind it lets the search read whole blocks.
inline const char* find_zml_byte(const char* at, char a, char b)
{
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(a);
    const __m128i second = _mm_set1_epi8(b);
    const __m128i zero = _mm_setzero_si128();
    for (;; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, first), _mm_cmpeq_epi8(block, second)),
                                          _mm_cmpeq_epi8(block, zero));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0) return at + __builtin_ctz(mask);
    }
#else
    while (*at != a && *at != b && *at != 0) ++at;
    return at;
#endif
}

// Copies `count` bytes from `in` to `out` leaving out every carriage return; answers
// the end of the output. Writes up to 16 bytes past the output's end, never past
// `out` + `count`.
char* copy_without_carriage_returns(const char* in, std::size_t count, char* out)
{
    const char* const end = in + count;
#if defined(__SSE2__)
    // 64 bytes at a time: their four blocks are looked at independently, and the
    // stretches between carriage returns are copied in blocks of 16 bytes, each
    // store's overshoot overwritten by the next. (A loop that stops at each carriage
    // return mispredicts about once a line of CR LF text.) The last 80 bytes are left
    // to the byte loop, so that no load or store passes either end.
    const __m128i cr = _mm_set1_epi8('\r');
    const auto load = [](const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    const auto store = [](char* at, __m128i block) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), block); };
    const auto returns_in = [&](__m128i block) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr))));
    };
    while (end - in >= 80) {
        const __m128i b0 = load(in), b1 = load(in + 16), b2 = load(in + 32), b3 = load(in + 48);
        std::uint64_t returns = returns_in(b0) | returns_in(b1) << 16 | returns_in(b2) << 32 | returns_in(b3) << 48;
        if (returns == 0) {
            store(out, b0);
            store(out + 16, b1);
            store(out + 32, b2);
            store(out + 48, b3);
            in += 64;
            out += 64;
            continue;
        }
        std::size_t from = 0;
        for (;;) {
            const std::size_t to = returns == 0 ? 64 : static_cast<std::size_t>(__builtin_ctzll(returns));
            for (std::size_t i = from; i < to; i += 16) store(out + (i - from), load(in + i));
            out += to - from;
            if (returns == 0) break;
            from = to + 1;
            returns &= returns - 1;
        }
        in += 64;
    }
#endif
    for (; in != end; ++in)
        if (*in != '\r') *out++ = *in;
    return out;
}

// Brings archive bytes into line form: each line feed or NUL becomes a line feed,
// dropping a carriage return right before it (before a line feed only, unless
// `drop_before_nul`). `line_start` is where the output began, which no dropped byte
// may precede. Writes up to 16 bytes past the output's end, never past `out` + `count`.
char* copy_archive_lines(const char* in, std::size_t count, char* out, const char* line_start, bool drop_before_nul)
{
    const char* const end = in + count;
    const auto end_line = [&](char terminator) {
        if ((terminator == '\n' || drop_before_nul) && out > line_start && out[-1] == '\r') --out;
        *out++ = '\n';
    };
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (end - in >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        const auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, lf), _mm_cmpeq_epi8(block, zero))));
        if (mask == 0) {
            in += 16;
            out += 16;
        } else {
            const int before = __builtin_ctz(mask);
            in += before;
            out += before;
            end_line(*in++);
        }
    }
#endif
    for (; in != end; ++in) {
        if (*in == '\n' || *in == '\0')
            end_line(*in);
        else
            *out++ = *in;
    }
    return out;
}

}  // namespace

std::string_view ZMLNode::Parser::prepare_string(const std::string& text, Arena& arena)
{
    char* const document = arena.allocate_array<char>(text.size() + 1 + kPadding);
    char* const end = copy_without_carriage_returns(text.data(), text.size(), document);
    std::memset(end, 0, 1 + kPadding);
    return {document, static_cast<std::size_t>(end - document)};
}

std::string_view ZMLNode::Parser::read_archive(Archive& archive, const KeyTable* keys, Arena& arena)
{
    // Read a block at a time into the document, each brought into line form on the way.
    constexpr std::uint32_t kBlock = 16 * 1024;  // a multiple of the 32 keys
    static_assert(kBlock % std::tuple_size_v<KeyTable> == 0);
    const std::uint32_t length = archive.size() - std::min(archive.position(), archive.size());
    char* const document = arena.allocate_array<char>(std::size_t{length} + 2 + kPadding);
    char* end = document;

    std::array<char, std::tuple_size_v<KeyTable>> key_bytes{};
    if (keys != nullptr)
        for (std::size_t i = 0; i < key_bytes.size(); ++i) key_bytes[i] = static_cast<char>((*keys)[i] & 0xFF);

    std::array<char, kBlock> block;
    bool ends_with_terminator = false;
    for (std::uint32_t left = length; left > 0;) {
        const std::uint32_t wanted = std::min(kBlock, left);
        const std::uint32_t got = archive.checked_read(block.data(), wanted);
        if (got == 0) break;
        if (keys != nullptr) {
            // Every block starts at a multiple of 32 bytes, so at key index 0.
            std::uint32_t i = 0;
            for (; i + key_bytes.size() <= got; i += key_bytes.size())
                for (std::size_t k = 0; k < key_bytes.size(); ++k) block[i + k] ^= key_bytes[k];
            for (std::size_t k = 0; i < got; ++i, ++k) block[i] ^= key_bytes[k];
        }
        end = copy_archive_lines(block.data(), got, end, document, keys != nullptr);
        ends_with_terminator = block[got - 1] == '\n' || block[got - 1] == '\0';
        left -= got;
        if (got < wanted) break;  // the store holds less than the archive claims
    }
    // The last line has its line feed too, and even an empty archive has one line.
    if (!ends_with_terminator) *end++ = '\n';
    std::memset(end, 0, 1 + kPadding);
    return {document, static_cast<std::size_t>(end - document)};
}

ZMLNode::Parser::Parser(std::string_view document, Arena& arena, const std::string* source) noexcept
    : begin_(document.data()), end_(document.data() + document.size()), arena_(arena), source_(source)
{
}

// The parsing functions keep their place in the document in a local `at` (the next
// byte to read), which stays in a register where a member would be stored and
// loaded again around every write into the tree.

// The next byte, comments left out; 0 at a NUL, and from then on at the end.
[[gnu::always_inline]] inline char ZMLNode::Parser::get(const char*& at) const
{
    const char c = *at++;
    if (c == '<' && opens_zml_comment(at)) [[unlikely]] {
        const Step step = after_comments(at);
        at = step.at;
        return step.c;
    }
    if (c == 0 && at - 1 == end_) [[unlikely]]
        --at;
    return c;
}

// `at` follows the '<' of a comment: the byte after it and any comments that follow.
[[gnu::noinline]] ZMLNode::Parser::Step ZMLNode::Parser::after_comments(const char* at) const
{
    for (;;) {
        at += 3;  // behind "!--"
        while (!(at[0] == '-' && at[1] == '-' && at[2] == '>')) {
            if (*at == 0) fail(at, "Zml parser: expected -->");
            ++at;
        }
        at += 3;
        const char c = *at;
        if (at != end_) ++at;
        if (c != '<' || !opens_zml_comment(at)) return {at, c};
    }
}

void ZMLNode::Parser::parse_document(ZMLNode& root)
{
    const char* at = skip_prolog(begin_);
    const char c = skip_whitespace(get(at), at);
    if (c != '<') fail(at, "Expected <");
    const char first = get(at);
    parse_elements(root, first, at);
}

// Answers the place of the root element's '<'.
const char* ZMLNode::Parser::skip_prolog(const char* at) const
{
    char c = get(at);
    if (c == '<') {
        const char* const after_less_than = at;
        const char next = get(at);
        if (next == '?') {
            // A processing instruction, up to "?>" (the '?' of "<?" counts).
            for (char last = '?';;) {
                const char d = get(at);
                if (d == 0) fail(at, "Unexpected end of file");
                if (d == '>' && last == '?') break;
                last = d;
            }
            c = get(at);
            if (c == 0) fail(at, "Unexpected end of file");
        } else {
            at = after_less_than;  // read it again
        }
    }
    c = skip_whitespace(c, at);
    if (c == '<') {
        const char* const less_than = at - 1;
        const char next = get(at);
        if (next != '!') return less_than;
        // One declaration such as a document type, up to its '>'.
        for (char d = get(at); d != '>'; d = get(at))
            if (d == 0) fail(at, "Unexpected end of file");
        c = skip_whitespace(get(at), at);
    }
    if (c == 0) fail(at, "Unexpected end of file");
    if (c != '<') fail(at, "Expected <");
    return at - 1;
}

// Where the stretch of `Kind` that goes on at `at` ends: at a byte outside it, or at a
// '<' that opens a comment.
template <std::uint8_t Kind>
[[gnu::always_inline]] inline const char* ZMLNode::Parser::scan(const char* at) noexcept
{
    // Names and blanks run a few bytes: in a file of regular shape a byte loop's end
    // is predicted well, where a search of whole blocks makes the next stretch wait
    // until its block is compared. Text and values may run long.
    if constexpr (Kind == kZmlTextByte) {
        // The text between the tags of a regular file is a few blanks of the same length.
        for (const char* const limit = at + 8; at != limit; ++at)
            if ((kZmlPlainBytes[static_cast<unsigned char>(*at)] & Kind) == 0) return at;
        return find_zml_byte(at, '<', '\0');
    } else if constexpr (Kind == kZmlIdentifierByte) {
        // Four bytes a round, as names are short: the round ends at a different branch
        // for each length, which predicts better than one loop branch.
        const auto ends = [](char c) { return (kZmlPlainBytes[static_cast<unsigned char>(c)] & Kind) == 0; };
        for (;; at += 4) {
            if (ends(at[0])) return at;
            if (ends(at[1])) return at + 1;
            if (ends(at[2])) return at + 2;
            if (ends(at[3])) return at + 3;
        }
    } else if constexpr (Kind == kZmlDoubleQuotedByte || Kind == kZmlSingleQuotedByte) {
        for (;;) {
            at = find_zml_byte(at, Kind == kZmlDoubleQuotedByte ? '"' : '\'', '<');
            if (*at != '<' || opens_zml_comment(at + 1)) return at;
            ++at;
        }
    } else {
        for (;;) {
            while ((kZmlPlainBytes[static_cast<unsigned char>(*at)] & Kind) != 0) ++at;
            if (!zml_keeps(Kind, '<') || *at != '<' || opens_zml_comment(at + 1)) return at;
            ++at;
        }
    }
}

// Takes the stretch of `Kind` that began at `start` (bytes up to `at` belong to it)
// into `out`; answers the byte that ends it, read (0 at a NUL).
template <std::uint8_t Kind>
[[gnu::always_inline]] inline char ZMLNode::Parser::take(std::string_view& out, const char* start, const char*& at)
{
    return take_from<Kind>(out, start, scan<Kind>(at), at);
}

// The same where the stretch's scan stopped at `end`.
template <std::uint8_t Kind>
[[gnu::always_inline]] inline char ZMLNode::Parser::take_from(std::string_view& out, const char* start, const char* end,
                                                              const char*& at)
{
    at = end;
    const char c = get(at);
    if (c == 0 || !zml_keeps(Kind, c)) [[likely]] {
        out = std::string_view(start, static_cast<std::size_t>(end - start));
        return c;
    }
    const Step step = take_joined<Kind>(out, start, end, {at, c});
    at = step.at;
    return step.c;
}

// A quoted value from its byte after the opening quote (`at`) on, into `out`; answers
// the byte after the closing quote, read.
template <std::uint8_t Kind>
[[gnu::always_inline]] inline char ZMLNode::Parser::take_quoted(std::string_view& out, const char*& at)
{
    constexpr char kQuote = Kind == kZmlDoubleQuotedByte ? '"' : '\'';
    const char* const end = scan<Kind>(at);
    if (*end == kQuote) [[likely]] {
        // No comment and no end of the data on the way.
        out = std::string_view(at, static_cast<std::size_t>(end - at));
        at = end + 1;
    } else if (take_from<Kind>(out, at, end, at) == 0) {
        fail(at, Kind == kZmlDoubleQuotedByte ? "Expected \"" : "Expected '");
    }
    return get(at);
}

// A comment split the stretch [start, end): `next.c`, the byte after it, goes on with
// the stretch. The pieces are joined into the arena.
template <std::uint8_t Kind>
[[gnu::noinline]] ZMLNode::Parser::Step ZMLNode::Parser::take_joined(std::string_view& out, const char* start,
                                                                       const char* end, Step next)
{
    joined_.assign(start, end);
    const char* at = next.at;
    char c = next.c;
    do {
        joined_ += c;
        const char* const piece = at;
        at = scan<Kind>(piece);
        joined_.append(piece, at);
        c = get(at);
    } while (c != 0 && zml_keeps(Kind, c));
    out = arena_.copy(joined_);
    return {at, c};
}

[[gnu::always_inline]] inline char ZMLNode::Parser::skip_whitespace(char c, const char*& at) const
{
    while ((kZmlKeptBytes[static_cast<unsigned char>(c)] & kZmlWhitespaceByte) != 0) {
        at = scan<kZmlWhitespaceByte>(at);
        c = get(at);
    }
    return c;
}

namespace {

// Attribute names in the order of their byte values (as std::string compares them).
inline bool zml_key_less(std::string_view a, std::string_view b) noexcept
{
    // Names are not empty; most differ in their first byte.
    if (a[0] != b[0]) return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i)
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    return a.size() < b.size();
}

}  // namespace

// Sorts the attributes read by name, keeping the first of each name; answers how
// many are left.
[[gnu::noinline]] std::uint32_t ZMLNode::Parser::sort_attributes(Attribute* attributes, std::uint32_t count)
{
    const auto by_key = [](const Attribute& a, const Attribute& b) { return zml_key_less(a.key, b.key); };
    std::stable_sort(attributes, attributes + count, by_key);
    const Attribute* const last = std::unique(attributes, attributes + count,
                                              [](const Attribute& a, const Attribute& b) { return a.key == b.key; });
    return static_cast<std::uint32_t>(last - attributes);
}

// A larger array for the attributes of the tag being read, holding the `count` read so far.
[[gnu::noinline]] ZMLNode::Attribute* ZMLNode::Parser::grow_attributes(const Attribute* attributes, std::uint32_t count,
                                                                       std::uint32_t capacity)
{
    Attribute* const grown = arena_.allocate_array<Attribute>(capacity);
    std::copy(attributes, attributes + count, grown);
    return grown;
}

// An opening tag from its byte after the '<' (`c`, read) on: the element's name
// and attributes; answers the place behind them and the '>' or '/' that ends them.
[[gnu::always_inline]] inline ZMLNode::Parser::Step ZMLNode::Parser::parse_tag(ZMLNode& node, char c, const char* at)
{
    if (!zml_bytes::starts_identifier(c)) fail(at, "Expected identifyer");
    c = skip_whitespace(take<kZmlIdentifierByte>(node.name_, at - 1, at), at);
    if (c == '>' || c == '/') [[unlikely]]
        return {at, c};

    // The attributes are read straight into an array of the arena, which gives back
    // the room they do not use: a copy from elsewhere would wait for the bytes just
    // written to it.
    constexpr std::uint32_t kFirstCapacity = 4;
    std::uint32_t capacity = kFirstCapacity;
    Attribute* attributes = arena_.allocate_array<Attribute>(capacity);
    std::uint32_t count = 0;
    bool sorted = true;  // as written files have them
    do {
        if (c == 0) fail(at, "Unexpected end of file");
        if (!zml_bytes::starts_identifier(c)) fail(at, "Expected > or identifier");
        if (count == capacity) [[unlikely]] {
            capacity *= 2;
            attributes = grow_attributes(attributes, count, capacity);
        }
        Attribute& attribute = attributes[count];
        const char* const key_end = scan<kZmlIdentifierByte>(at);
        // (The byte after the '=' is read only when there is one: the data ends in a NUL.)
        if (key_end[0] == '=' && (key_end[1] == '"' || key_end[1] == '\'')) [[likely]] {
            // The usual form, key="value": the bytes looked at are neither '<' nor NUL, so
            // a read of them would give them as they are.
            const char quote = key_end[1];
            attribute.key = std::string_view(at - 1, static_cast<std::size_t>(key_end - (at - 1)));
            at = key_end + 2;
            c = quote == '"' ? take_quoted<kZmlDoubleQuotedByte>(attribute.value, at)
                             : take_quoted<kZmlSingleQuotedByte>(attribute.value, at);
            c = skip_whitespace(c, at);
        } else {
            c = skip_whitespace(take_from<kZmlIdentifierByte>(attribute.key, at - 1, key_end, at), at);
            attribute.value = {};
            if (c == '=') {
                c = skip_whitespace(get(at), at);
                if (c == '"') {
                    c = take_quoted<kZmlDoubleQuotedByte>(attribute.value, at);
                } else if (c == '\'') {
                    c = take_quoted<kZmlSingleQuotedByte>(attribute.value, at);
                } else if (c != 0 && !zml_bytes::is_whitespace(c) && c != '>' && c != '/') {
                    c = take<kZmlBareValueByte>(attribute.value, at - 1, at);
                }
                c = skip_whitespace(c, at);
            }
        }
        if (count > 0) sorted = sorted && zml_key_less(attributes[count - 1].key, attribute.key);
        ++count;
    } while (c != '>' && c != '/');
    const std::uint32_t used = sorted ? count : sort_attributes(attributes, count);
    arena_.give_back(attributes + used, attributes + capacity);
    node.attributes_ = attributes;
    node.attribute_count_ = node.attribute_capacity_ = used;
    return {at, c};
}

// The elements from the root's opening tag on (`c`, the byte after its '<', read):
// each tag read, then the content of the innermost open element up to a child's
// opening tag or its own end. A loop over a stack of the open elements rather than
// a recursion, so that the nesting depth costs no native stack.
void ZMLNode::Parser::parse_elements(ZMLNode& root, char c, const char* at)
{
    open_.clear();
    ZMLNode* node = &root;  // the element whose opening tag comes next
    for (;;) {
        const Step tag = parse_tag(*node, c, at);
        at = tag.at;
        if (tag.c == '/') {
            if (get(at) != '>') fail(at, "Expected >");
        } else {
            open_.push_back(node);
        }
        for (;;) {
            if (open_.empty()) return;
            ZMLNode& parent = *open_.back();
            std::string_view run;
            c = take<kZmlTextByte>(run, at, at);
            if (c == 0) fail(at, "Expected <");
            c = get(at);
            if (c == 0) {
                open_.pop_back();  // the data ends inside the element: no closing tag, no text
                continue;
            }
            if (c == '/') {
                parent.text_ = run;  // only the run before the closing tag is the text
                at = parse_closing_tag(parent, at);
                open_.pop_back();
                continue;
            }
            node = new (arena_.allocate(sizeof(ZMLNode), alignof(ZMLNode))) ZMLNode(arena_);
            parent.append_child(node);
            if (open_.size() > kZmlMaxDepth) fail(at, "Zml parser: elements nested too deeply");
            break;
        }
    }
}

// A closing tag after its "</" (`at` behind them), which must name `node`;
// answers the place behind it.
[[gnu::noinline]] const char* ZMLNode::Parser::parse_closing_tag(const ZMLNode& node, const char* at)
{
    char c = get(at);
    if (!zml_bytes::starts_identifier(c)) fail(at, "Expected identifier");
    std::string_view closing;
    c = skip_whitespace(take<kZmlIdentifierByte>(closing, at - 1, at), at);
    if (closing != node.name_)
        fail(at, "Identifiers must match (<" + std::string(node.name_) + "> ... </" + std::string(closing) + ">)");
    if (c != '>') fail(at, "Error in closing tag (</" + std::string(closing) + ">)");
    return at;
}

void ZMLNode::Parser::fail(const char* at, const std::string& message) const
{
    if (source_ == nullptr) throw std::runtime_error(message);
    // The line of the last byte read (`at` follows it; a read at the end reads no further).
    const char* const last = at > begin_ ? at - 1 : begin_;
    const auto line = 1 + std::count(begin_, last, '\n');
    throw std::runtime_error(*source_ + " (" + std::to_string(line) + "): " + message);
}

}  // namespace qrn
