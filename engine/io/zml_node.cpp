#include "engine/io/zml_node.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/io/archive.h"
#include "engine/io/zml_arena.h"
#include "engine/io/zml_char_stream.h"
#include "platform/win32/debug_output.h"

namespace qrn {
namespace {

// Deeper nesting is refused rather than risking the native stack.
constexpr int kMaxDepth = 1000;

constexpr bool is_whitespace(char c) { return c == '\t' || c == '\n' || c == ' '; }
constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool starts_identifier(char c) { return is_letter(c) || c == '_'; }
constexpr bool continues_identifier(char c) { return starts_identifier(c) || (c >= '0' && c <= '9'); }

// The kinds of stretch the parser takes, as bits of a byte's class, so that the
// byte loops test one table entry per byte.
enum ByteClass : std::uint8_t {
    kIdentifierByte = 1,      // continues an identifier
    kWhitespaceByte = 2,      // tab, line feed or blank
    kDoubleQuotedByte = 4,    // inside a value in double quotes
    kSingleQuotedByte = 8,    // inside a value in single quotes
    kBareValueByte = 16,      // inside an unquoted value
    kTextByte = 32,           // inside text before a tag
};

using ByteClasses = std::array<std::uint8_t, 256>;

constexpr ByteClasses byte_classes()
{
    ByteClasses classes{};
    for (int i = 0; i < 256; ++i) {
        const char c = static_cast<char>(i);
        std::uint8_t bits = 0;
        if (continues_identifier(c)) bits |= kIdentifierByte;
        if (is_whitespace(c)) bits |= kWhitespaceByte;
        if (c != '"') bits |= kDoubleQuotedByte;
        if (c != '\'') bits |= kSingleQuotedByte;
        if (!is_whitespace(c) && c != '>' && c != '/') bits |= kBareValueByte;
        if (c != '<') bits |= kTextByte;
        classes[static_cast<std::size_t>(i)] = bits;
    }
    return classes;
}

constexpr ByteClasses kByteClasses = byte_classes();

// The same without '<' and NUL, which end every run a stream lends.
constexpr ByteClasses kRunByteClasses = [] {
    ByteClasses classes = kByteClasses;
    classes[0] = 0;
    classes[static_cast<unsigned char>('<')] = 0;
    return classes;
}();

// The bytes of one kind of stretch.
template <std::uint8_t Class>
struct Kept {
    static constexpr bool kAllButMarkup = Class == kTextByte;
    bool operator()(char c) const { return (kByteClasses[static_cast<unsigned char>(c)] & Class) != 0; }
    bool in_run(char c) const { return (kRunByteClasses[static_cast<unsigned char>(c)] & Class) != 0; }
};

bool is_identifier(std::string_view name)
{
    if (name.empty() || !starts_identifier(name.front())) return false;
    for (char c : name)
        if (!continues_identifier(c)) return false;
    return true;
}

}  // namespace

// The recursive-descent parser of one element and the prolog before the root.
class ZMLNode::Parser {
public:
    Parser(CharStream& stream, Arena& arena) : stream_(stream), arena_(arena) {}

    void skip_prolog()
    {
        char c = stream_.get();
        if (c == '<') {
            const char next = stream_.get();
            if (next == '?') {
                // A processing instruction, up to "?>" (the '?' of "<?" counts).
                for (char last = '?';;) {
                    const char d = stream_.get();
                    if (d == 0) stream_.error("Unexpected end of file");
                    if (d == '>' && last == '?') break;
                    last = d;
                }
                c = stream_.get();
                if (c == 0) stream_.error("Unexpected end of file");
            } else {
                stream_.unget(next);
            }
        }
        c = skip_whitespace(c);
        if (c == '<') {
            const char next = stream_.get();
            if (next != '!') {
                stream_.unget(next);
                stream_.unget('<');
                return;
            }
            // One declaration such as a document type, up to its '>'.
            for (char d = stream_.get(); d != '>'; d = stream_.get())
                if (d == 0) stream_.error("Unexpected end of file");
            c = skip_whitespace(stream_.get());
        }
        if (c == 0) stream_.error("Unexpected end of file");
        if (c != '<') stream_.error("Expected <");
        stream_.unget('<');
    }

    void parse(ZMLNode& node, int depth)
    {
        if (depth > kMaxDepth) stream_.error("Zml parser: elements nested too deeply");
        const char c = skip_whitespace(stream_.get());
        if (c != '<') stream_.error("Expected <");
        parse_element(node, depth, stream_.get());
    }

private:
    // An element from its opening tag's byte after the '<' (`c`) on.
    void parse_element(ZMLNode& node, int depth, char c)
    {
        if (!starts_identifier(c)) stream_.error("Expected identifyer");
        c = take(Kept<kIdentifierByte>{}, node.name_, c);
        c = skip_whitespace(c);

        attributes_.clear();
        while (c != '>' && c != '/') {
            if (c == 0) stream_.error("Unexpected end of file");
            if (!starts_identifier(c)) stream_.error("Expected > or identifier");
            Attribute attribute;
            c = skip_whitespace(take(Kept<kIdentifierByte>{}, attribute.key, c));
            if (c == '=') {
                c = skip_whitespace(stream_.get());
                if (c == '"' || c == '\'') {
                    const char quote = c;
                    c = quote == '"' ? take(Kept<kDoubleQuotedByte>{}, attribute.value)
                                     : take(Kept<kSingleQuotedByte>{}, attribute.value);
                    if (c == 0) stream_.error(quote == '"' ? "Expected \"" : "Expected '");
                    c = stream_.get();
                } else if (c != 0 && !is_whitespace(c) && c != '>' && c != '/') {
                    c = take(Kept<kBareValueByte>{}, attribute.value, c);
                }
                c = skip_whitespace(c);
            }
            attributes_.push_back(attribute);
        }
        store_attributes(node);

        if (c == '/') {
            if (stream_.get() != '>') stream_.error("Expected >");
            return;
        }
        parse_content(node, depth);
    }

    // Gives the node the attributes read, sorted by name, the first of a name kept.
    void store_attributes(ZMLNode& node)
    {
        if (attributes_.empty()) return;
        const auto by_key = [](const Attribute& a, const Attribute& b) { return a.key < b.key; };
        // Written files have them sorted already.
        if (std::adjacent_find(attributes_.begin(), attributes_.end(), [](const Attribute& a, const Attribute& b) {
                return !(a.key < b.key);
            }) != attributes_.end()) {
            std::stable_sort(attributes_.begin(), attributes_.end(), by_key);
            const auto last = std::unique(attributes_.begin(), attributes_.end(),
                                          [](const Attribute& a, const Attribute& b) { return a.key == b.key; });
            attributes_.erase(last, attributes_.end());
        }
        const auto count = static_cast<std::uint32_t>(attributes_.size());
        node.attributes_ = arena_.allocate_array<Attribute>(count);
        std::copy(attributes_.begin(), attributes_.end(), node.attributes_);
        node.attribute_count_ = node.attribute_capacity_ = count;
    }

    // After the '>' of an opening tag: text, children and the closing tag.
    void parse_content(ZMLNode& node, int depth)
    {
        for (;;) {
            std::string_view run;
            char c = take(Kept<kTextByte>{}, run);
            if (c == 0) stream_.error("Expected <");
            c = stream_.get();
            if (c == 0) return;  // the data ends inside the element: no closing tag, no text
            if (c == '/') {
                node.text_ = run;  // only the run before the closing tag is the text
                std::string_view closing;
                c = stream_.get();
                if (!starts_identifier(c)) stream_.error("Expected identifier");
                c = skip_whitespace(take(Kept<kIdentifierByte>{}, closing, c));
                if (closing != node.name_)
                    stream_.error("Identifiers must match (<" + std::string(node.name_) + "> ... </" +
                                  std::string(closing) + ">)");
                if (c != '>') stream_.error("Error in closing tag (</" + std::string(closing) + ">)");
                return;
            }
            auto* child = new (arena_.allocate(sizeof(ZMLNode), alignof(ZMLNode))) ZMLNode(arena_);
            node.append_child(child);
            if (depth + 1 > kMaxDepth) stream_.error("Zml parser: elements nested too deeply");
            parse_element(*child, depth + 1, c);
        }
    }

    // Takes the bytes from the stream for which keep(c) holds, after `first` when it
    // is given (a byte already got that starts them), into `out`; answers the first
    // byte that ends them (0 at the end of the data, whatever keep says). A stretch
    // that lies whole in a stable run stays where it is; any other is copied into the
    // arena.
    template <class Keep>
    char take(Keep keep, std::string_view& out, int first = -1)
    {
        std::string_view in_place;
        bool whole = stream_.stable();
        scratch_.clear();
        if (first >= 0) {
            const char* at = stream_.last_in_place(static_cast<char>(first));
            const std::string_view rest = stream_.take_run(keep);
            if (at != nullptr) {
                in_place = std::string_view(at, rest.size() + 1);
            } else {
                whole = false;
                scratch_ += static_cast<char>(first);
                scratch_ += rest;
            }
        } else {
            in_place = stream_.take_run(keep);
            if (!whole) scratch_ += in_place;
        }
        char c = stream_.get();
        if (c == 0 || !keep(c)) {
            out = whole ? in_place : arena_.copy(scratch_);
            return c;
        }
        if (whole) scratch_.assign(in_place);
        for (;;) {
            scratch_ += c;
            scratch_ += stream_.take_run(keep);
            c = stream_.get();
            if (c == 0 || !keep(c)) break;
        }
        out = arena_.copy(scratch_);
        return c;
    }

    char skip_whitespace(char c)
    {
        while (is_whitespace(c)) {
            stream_.take_run(Kept<kWhitespaceByte>{});
            c = stream_.get();
        }
        return c;
    }

    CharStream& stream_;
    Arena& arena_;
    std::vector<Attribute> attributes_;  // of the element being read
    std::string scratch_;                // a stretch being joined from pieces
};

// Writes a tree as text, one checked_write per line, optionally enciphered.
class ZMLNode::Writer {
public:
    Writer(Archive& archive, const KeyTable* keys) : archive_(archive), keys_(keys) {}

    static void check(const ZMLNode& node)
    {
        const auto refuse = [&](const std::string& why) {
            throw std::runtime_error("ZMLNode::save() cannot write <" + std::string(node.name_) + ">: " + why);
        };
        if (!is_identifier(node.name_)) refuse("its name is not an identifier");
        for (const auto& [key, value] : node.attribute_span()) {
            const std::string quoted_key = "'" + std::string(key) + "'";
            if (!is_identifier(key)) refuse("the attribute name " + quoted_key + " is not an identifier");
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
ZMLNode::~ZMLNode() = default;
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
        own_arena_ = std::make_unique<Arena>();
        arena_ = own_arena_.get();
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
    child->previous_ = last_child_;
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
    own_arena_.swap(other.own_arena_);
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

void ZMLNode::load_from(CharStream& stream, ZMLNode& loaded)
{
    Parser parser(stream, loaded.arena());
    parser.skip_prolog();
    parser.parse(loaded, 0);
    take_content(loaded);
}

void ZMLNode::load(Archive& archive)
{
    try {
        ZMLNode loaded;
        ArchiveCharStream stream(archive);
        load_from(stream, loaded);
    } catch (const std::exception& error) {
        report_load_failure(archive, error);
        throw;
    }
}

void ZMLNode::load_encrypted(Archive& archive, const KeyTable& keys)
{
    try {
        ZMLNode loaded;
        EncryptedArchiveCharStream stream(archive, keys);
        load_from(stream, loaded);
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
    StringCharStream stream(text, loaded.arena());
    load_from(stream, loaded);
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
        copy->next_ = before;
        copy->previous_ = before->previous_;
        if (before->previous_ != nullptr)
            before->previous_->next_ = copy;
        else
            first_child_ = copy;
        before->previous_ = copy;
        ++child_count_;
    }
    copy->parent_ = this;
    return iterator(copy);
}

}  // namespace qrn
