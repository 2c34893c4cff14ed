#include "engine/io/zml_node.h"

#include <array>
#include <cstdint>
#include <stdexcept>

#include "engine/io/archive.h"
#include "engine/io/zml_char_stream.h"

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

bool is_identifier(const std::string& name)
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
    explicit Parser(CharStream& stream) : stream_(stream) {}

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
        c = read_identifier(c, node.name_);
        c = skip_whitespace(c);

        while (c != '>' && c != '/') {
            if (c == 0) stream_.error("Unexpected end of file");
            if (!starts_identifier(c)) stream_.error("Expected > or identifier");
            std::string key;
            c = skip_whitespace(read_identifier(c, key));
            std::string value;
            if (c == '=') {
                c = skip_whitespace(stream_.get());
                if (c == '"' || c == '\'') {
                    const char quote = c;
                    c = quote == '"' ? take(Kept<kDoubleQuotedByte>{}, value) : take(Kept<kSingleQuotedByte>{}, value);
                    if (c == 0) stream_.error(quote == '"' ? "Expected \"" : "Expected '");
                    c = stream_.get();
                } else if (c != 0 && !is_whitespace(c) && c != '>' && c != '/') {
                    value += c;
                    c = take(Kept<kBareValueByte>{}, value);
                }
                c = skip_whitespace(c);
            }
            node.attributes_.try_emplace(std::move(key), std::move(value));  // the first of a name stays
        }

        if (c == '/') {
            if (stream_.get() != '>') stream_.error("Expected >");
            return;
        }
        parse_content(node, depth);
    }

    // After the '>' of an opening tag: text, children and the closing tag.
    void parse_content(ZMLNode& node, int depth)
    {
        std::string run;
        for (;;) {
            char c = take(Kept<kTextByte>{}, run);
            if (c == 0) stream_.error("Expected <");
            c = stream_.get();
            if (c == 0) return;  // the data ends inside the element: no closing tag, no text
            if (c == '/') {
                node.text_ = std::move(run);
                std::string closing;
                c = stream_.get();
                if (!starts_identifier(c)) stream_.error("Expected identifier");
                c = skip_whitespace(read_identifier(c, closing));
                if (closing != node.name_)
                    stream_.error("Identifiers must match (<" + node.name_ + "> ... </" + closing + ">)");
                if (c != '>') stream_.error("Error in closing tag (</" + closing + ">)");
                return;
            }
            auto& child = node.children_.emplace_back(std::make_unique<ZMLNode>());
            if (depth + 1 > kMaxDepth) stream_.error("Zml parser: elements nested too deeply");
            parse_element(*child, depth + 1, c);
            run.clear();  // only the run before the closing tag is the text
        }
    }

    // Appends the bytes from the stream for which keep(c) holds; answers the first
    // byte that ends them (0 at the end of the data, whatever keep says).
    template <class Keep>
    char take(Keep keep, std::string& out)
    {
        for (;;) {
            out += stream_.take_run(keep);
            const char c = stream_.get();
            if (c == 0 || !keep(c)) return c;
            out += c;
        }
    }

    // Reads an identifier starting with `first`; answers the character after it.
    char read_identifier(char first, std::string& out)
    {
        out = first;
        return take(Kept<kIdentifierByte>{}, out);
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
};

// Writes a tree as text, one checked_write per line, optionally enciphered.
class ZMLNode::Writer {
public:
    Writer(Archive& archive, const KeyTable* keys) : archive_(archive), keys_(keys) {}

    static void check(const ZMLNode& node)
    {
        const auto refuse = [&](const std::string& why) {
            throw std::runtime_error("ZMLNode::save() cannot write <" + node.name_ + ">: " + why);
        };
        if (!is_identifier(node.name_)) refuse("its name is not an identifier");
        for (const auto& [key, value] : node.attributes_) {
            if (!is_identifier(key)) refuse("the attribute name '" + key + "' is not an identifier");
            if (value.find('"') != std::string::npos && value.find('\'') != std::string::npos)
                refuse("the value of '" + key + "' holds both quote characters");
            if (value.find_first_of(std::string("\0\r", 2)) != std::string::npos ||
                value.find("<!--") != std::string::npos)
                refuse("the value of '" + key + "' holds a NUL, a carriage return or \"<!--\"");
        }
        if (node.text_.find_first_of(std::string("<\0\r", 3)) != std::string::npos)
            refuse("its text holds '<', a NUL or a carriage return");
        for (const auto& child : node.children_) check(*child);
    }

    void write_node(const ZMLNode& node, int depth)
    {
        const bool closing_tag = !node.children_.empty() || !node.text_.empty();
        line_.assign(depth, '\t');
        line_ += '<';
        line_ += node.name_;
        for (const auto& [key, value] : node.attributes_) {
            const char quote = value.find('"') == std::string::npos ? '"' : '\'';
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
        for (const auto& child : node.children_) write_node(*child, depth + 1);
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

ZMLNode::ZMLNode(const ZMLNode& other) { copy_from(other); }

ZMLNode& ZMLNode::operator=(const ZMLNode& other)
{
    if (this != &other) copy_from(other);
    return *this;
}

void ZMLNode::copy_from(const ZMLNode& source)
{
    if (this == &source) return;
    Children children;
    for (const auto& child : source.children_) children.push_back(std::make_unique<ZMLNode>(*child));
    name_ = source.name_;
    attributes_ = source.attributes_;
    text_ = source.text_;
    children_ = std::move(children);
}

void ZMLNode::swap_content(ZMLNode& other) noexcept
{
    name_.swap(other.name_);
    attributes_.swap(other.attributes_);
    text_.swap(other.text_);
    children_.swap(other.children_);
}

void ZMLNode::load_from(CharStream& stream)
{
    ZMLNode loaded;
    Parser parser(stream);
    parser.skip_prolog();
    parser.parse(loaded, 0);
    swap_content(loaded);
}

void ZMLNode::load(Archive& archive)
{
    ArchiveCharStream stream(archive);
    load_from(stream);
}

void ZMLNode::load_encrypted(Archive& archive, const KeyTable& keys)
{
    EncryptedArchiveCharStream stream(archive, keys);
    load_from(stream);
}

void ZMLNode::load_from_string(const std::string& text)
{
    StringCharStream stream(text);
    load_from(stream);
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

std::string ZMLNode::attribute(const std::string& key) const
{
    const auto found = attributes_.find(key);
    return found == attributes_.end() ? std::string() : found->second;
}

ZMLNode::iterator ZMLNode::add_child(const_iterator position, const ZMLNode& node)
{
    const auto copy = children_.insert(position, std::make_unique<ZMLNode>(node));
    (*copy)->parent_ = this;
    return copy;
}

}  // namespace qrn
