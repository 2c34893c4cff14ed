#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/io/archive.h"
#include "engine/io/zml_node.h"
#include "tests/support/memory_data_store.h"

namespace qrn {
namespace {

using corvane_test::fixed_archive;
using corvane_test::growable_archive;

ZMLNode load_text(const std::string& text, const std::string& name = "N")
{
    Archive archive = fixed_archive(name, text);
    ZMLNode node;
    node.load(archive);
    return node;
}

std::string saved(const ZMLNode& node)
{
    auto bytes = std::make_shared<std::string>();
    Archive archive = growable_archive("out", bytes);
    node.save(archive);
    return *bytes;
}

std::string encrypted(const std::string& plain, const KeyTable& keys)
{
    std::string bytes = plain;
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ (keys[i % 32] & 0xFF));
    return bytes;
}

// Answers the what() of the std::runtime_error that `action` throws ("" when none).
template <class Action>
std::string error_of(Action action)
{
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

std::vector<std::string> child_names(const ZMLNode& node)
{
    std::vector<std::string> names;
    for (auto child = node.children_begin(); child != node.children_end(); ++child) names.push_back((*child)->name());
    return names;
}

TEST(ZMLNode, ReadsEveryAttributeFormAndWritesThemBackSortedInDoubleQuotes)
{
    const ZMLNode node = load_text("<a x=\"1\" y='2' z=3 w/>\r\n");
    EXPECT_EQ(node.name(), "a");
    EXPECT_EQ(node.attributes(), (std::map<std::string, std::string>{{"w", ""}, {"x", "1"}, {"y", "2"}, {"z", "3"}}));
    EXPECT_EQ(node.text(), "");
    EXPECT_EQ(node.child_count(), 0u);
    EXPECT_EQ(saved(node), "<a w=\"\" x=\"1\" y=\"2\" z=\"3\"/>\r\n");
}

TEST(ZMLNode, KeepsTheFirstOfARepeatedAttributeUntilItIsSet)
{
    ZMLNode node = load_text("<a x=\"1\" x=\"2\" spaced = \"v\" bare=b/>");
    EXPECT_EQ(node.attribute("x"), "1");
    EXPECT_EQ(node.attribute("spaced"), "v");
    EXPECT_EQ(node.attribute("bare"), "b");
    EXPECT_FALSE(node.has_attribute("missing"));
    EXPECT_EQ(node.attribute("missing"), "");
    node.set_attribute("x", "2");
    EXPECT_EQ(node.attribute("x"), "2");
}

TEST(ZMLNode, TextIsTheRunBeforeTheClosingTag)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"<a>hello</a>", "hello"},        {"<a>hello<b/>world</a>", "world"},
        {"<a>hello<b/></a>", ""},         {"<a>  two\n lines </a>", "  two\n lines "},
        {"<a>x<!-- note -->y</a>", "xy"}, {"<a>1 > 0</a>", "1 > 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(load_text(c.text).text(), c.expected) << c.text;
}

TEST(ZMLNode, ReadsNestedElementsInDocumentOrder)
{
    const ZMLNode root = load_text(
        "<?xml version=\"1.0\"?>\r\n<!DOCTYPE settings>\r\n<!-- before the root -->\r\n"
        "<settings>\r\n\t<block name=\"a\">\r\n\t\t<float value='0.5'/>\r\n\t</block>\r\n"
        "\t<!-- between children -->\r\n\t<block name=\"b\"/>\r\n</settings>");  // no final line end
    EXPECT_EQ(root.name(), "settings");
    ASSERT_EQ(child_names(root), (std::vector<std::string>{"block", "block"}));
    const ZMLNode& first = **root.children_begin();
    EXPECT_EQ(first.attribute("name"), "a");
    EXPECT_EQ(child_names(first), std::vector<std::string>{"float"});
    EXPECT_EQ((*first.children_begin())->attribute("value"), "0.5");
    EXPECT_EQ(first.parent(), nullptr);  // parsed nodes have no parent
    EXPECT_EQ(root.text(), "\n");        // the line end after the last child; the archive drops its CR
}

TEST(ZMLNode, RemovesCommentsWhereverTheyStand)
{
    const struct {
        const char* text;
        const char* value;
        const char* content;
    } cases[] = {
        {"<a v=\"x<!-- gone -->y\">t</a>", "xy", "t"},
        {"<a v=\"1\"><!-- a --->t</a>", "1", "t"},           // more dashes before the end still end it
        {"<a v=\"1\"><!--->-->t</a>", "1", "t"},             // the "--" of the opening does not count
        {"<a v=\"1\"><!-- a --><!-- b -->t</a>", "1", "t"},  // a comment right after a comment
    };
    for (const auto& c : cases) {
        ZMLNode node;
        node.load_from_string(c.text);
        EXPECT_EQ(node.attribute("v"), c.value) << c.text;
        EXPECT_EQ(node.text(), c.content) << c.text;
    }
    // Without "--" it is no comment, and a '<' in content starts an element.
    ZMLNode node;
    EXPECT_EQ(error_of([&] { node.load_from_string("<a><!x>t</a>"); }), "Expected identifyer");
}

// The reader takes plain stretches of bytes at once: each case has a stretch end
// at a comment, a line end or a carriage return in the middle of a name,
// a value or the text, and reads as if the bytes had come one by one.
TEST(ZMLNode, ReadsNamesValuesAndTextAcrossCommentsAndLineEnds)
{
    const struct {
        std::string text;
        const char* name;
        const char* value;
        const char* content;
    } cases[] = {
        {"<na<!-- c -->me v=\"1\">t</name>", "name", "1", "t"},
        {"<a v=x<!-- c -->y/>", "a", "xy", ""},
        {"<a v='x<y'>t</a>", "a", "x<y", "t"},
        {"<a v=\"x\ny\">t\r\nu</a>", "a", "x\ny", "t\nu"},
        {"<a v=\"x\r\r\ny\"\r>t<!-- c -->\r\nu</a>", "a", "x\ny", "t\nu"},
    };
    for (const auto& c : cases) {
        ZMLNode node;
        node.load_from_string(c.text);
        EXPECT_EQ(node.name(), c.name) << c.text;
        EXPECT_EQ(node.attribute("v"), c.value) << c.text;
        EXPECT_EQ(node.text(), c.content) << c.text;
        if (c.text.find('\r') == std::string::npos) {  // archives end lines at a carriage return too
            const ZMLNode from_archive = load_text(c.text);
            EXPECT_EQ(from_archive.attribute("v"), c.value) << c.text;
        }
    }
    ZMLNode node;
    // A NUL ends the data, inside a quoted value as anywhere.
    EXPECT_EQ(error_of([&] { node.load_from_string(std::string("<a v=\"x\0y\"/>", 12)); }), "Expected \"");
    EXPECT_EQ(error_of([&] { node.load_from_string(std::string("<a v=x\0y/>", 11)); }), "Unexpected end of file");
}

// Each kind of stretch keeps exactly its own bytes: bytes above 127 (signed in a
// char), the other quote, '<' where it opens no element, and the bytes that end
// a bare value or a name.
TEST(ZMLNode, EachStretchEndsOnlyAtItsOwnBytes)
{
    const struct {
        std::string text;
        const char* name;
        const char* value;
        const char* content;
    } cases[] = {
        {"<a v=\"\xe9'\xff<\">\xe4 > 'x' \"y\"</a>", "a", "\xe9'\xff<", "\xe4 > 'x' \"y\""},
        {"<a v='\x80\"<'/>", "a", "\x80\"<", ""},
        {"<a v=x<y\"'=z/>", "a", "x<y\"'=z", ""},
        {"<a v=x\xa0y>t</a>", "a", "x\xa0y", "t"},
        {"<a_9Z v=1\t>t</a_9Z>", "a_9Z", "1", "t"},
        {"<a v=1>t<b/>u</a>", "a", "1", "u"},
        {"<a v=1>0123456789abcdefghij<!-- c -->k > l</a>", "a", "1", "0123456789abcdefghijk > l"},
        {"<a v=1>0123456789abcdefghij\nklm\r\n</a>", "a", "1", "0123456789abcdefghij\nklm\n"},
    };
    for (const auto& c : cases) {
        ZMLNode node;
        node.load_from_string(c.text);
        EXPECT_EQ(node.name(), c.name) << c.text;
        EXPECT_EQ(node.attribute("v"), c.value) << c.text;
        EXPECT_EQ(node.text(), c.content) << c.text;
        EXPECT_EQ(load_text(c.text).attribute("v"), c.value) << c.text;
    }
    ZMLNode node;
    // A byte above 127 is no identifier byte.
    EXPECT_EQ(error_of([&] { node.load_from_string("<a\xe9/>"); }), "Expected > or identifier");
    // A NUL ends the data in long text too.
    EXPECT_EQ(error_of([&] { node.load_from_string(std::string("<a>0123456789abcdefghij\0k</a>", 29)); }),
              "Expected <");
    EXPECT_EQ(error_of([&] { node.load_from_string("<a>0123456789abcdefghij"); }), "Expected <");
}

TEST(ZMLNode, ReportsEveryFaultWithTheArchiveNameAndLine)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"\n\nx", "Expected <"},
        {"\n\n<1>", "Expected identifyer"},
        {"\n\n<?xml?><r/>", "Expected identifyer"},  // no processing instruction after an empty line
        {"<a\n\n1>", "Expected > or identifier"},
        {"<a\n\nx=\"1", "Expected \""},
        {"<a\n\nx='1", "Expected '"},
        {"<a\n\nx=1", "Unexpected end of file"},
        {"<?xml\n\nversion", "Unexpected end of file"},
        {"<!DOCTYPE\n\nx", "Unexpected end of file"},
        {"\n\n\t", "Unexpected end of file"},
        {"<a\n\n/x", "Expected >"},
        {"<a>\n\n</1>", "Expected identifier"},
        {"<a>\n\n</b>", "Identifiers must match (<a> ... </b>)"},
        {"<a>\n\n</a x>", "Error in closing tag (</a>)"},
        {"<a>\n\n<!-- never closed", "Zml parser: expected -->"},
        {"<r>\n\ntext", "Expected <"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of([&] { load_text(c.text, "data\\x.xml"); }), std::string("data\\x.xml (3): ") + c.message)
            << c.text;
        ZMLNode node;
        EXPECT_EQ(error_of([&] { node.load_from_string(c.text); }), c.message) << c.text;
    }
}

TEST(ZMLNode, AStringCutOffAfterALessThanSignFailsInTheOuterElement)
{
    // Only a string can end right after a '<' (archive lines end in a line feed): the
    // inner element ends there, and the outer one then misses its '<'.
    ZMLNode node;
    EXPECT_EQ(error_of([&] { node.load_from_string("<r><a>x<"); }), "Expected <");
}

TEST(ZMLNode, AFailedLoadLeavesTheNodeAsItWas)
{
    ZMLNode node = load_text("<kept a=\"1\"><child/></kept>");
    EXPECT_THROW(node.load_from_string("<new b=\"2\"><x></y></new>"), std::runtime_error);
    EXPECT_EQ(node.name(), "kept");
    EXPECT_EQ(node.attribute("a"), "1");
    EXPECT_EQ(child_names(node), std::vector<std::string>{"child"});
}

TEST(ZMLNode, ReadsLineFeedOnlyFilesWhole)
{
    const ZMLNode node = load_text("<r>\n\t<item name=\"last\"/>\n</r>\n");
    EXPECT_EQ(child_names(node), std::vector<std::string>{"item"});
    EXPECT_EQ((*node.children_begin())->attribute("name"), "last");
}

TEST(ZMLNode, RefusesNestingDeeperThanTheParserAllows)
{
    std::string deep;
    for (int i = 0; i < 2000; ++i) deep += "<a>";
    ZMLNode node;
    EXPECT_EQ(error_of([&] { node.load_from_string(deep); }), "Zml parser: elements nested too deeply");
}

TEST(ZMLNode, WritesTheExactLayout)
{
    const ZMLNode tree = load_text("<r a=\"1\"><i/></r>");
    EXPECT_EQ(saved(tree), "<r a=\"1\">\r\n\t<i/>\r\n</r>\r\n");

    // Text goes on a line of its own, so on reading it gains the line breaks and the
    // indentation of the closing tag.
    const ZMLNode with_text = load_text("<r><t>hello</t></r>");
    EXPECT_EQ(saved(with_text), "<r>\r\n\t<t>\r\nhello\r\n\t</t>\r\n</r>\r\n");
    const ZMLNode reread = load_text(saved(with_text));
    EXPECT_EQ((*reread.children_begin())->text(), "\nhello\n\t");
}

TEST(ZMLNode, AValueHoldingAQuoteReadsBackAsWritten)
{
    ZMLNode node;
    node.set_name("player");
    node.set_attribute("name", "Dan \"The Man\"");
    node.set_attribute("motto", "it's <fine> / done");
    const std::string text = saved(node);
    EXPECT_EQ(text, "<player motto=\"it's <fine> / done\" name='Dan \"The Man\"'/>\r\n");
    const ZMLNode reread = load_text(text);
    EXPECT_EQ(reread.attributes(), node.attributes());
}

TEST(ZMLNode, RefusesToWriteWhatWouldNotReadBack)
{
    const auto node_with = [](const std::string& name, const std::string& key, const std::string& value) {
        ZMLNode node;
        node.set_name(name);
        node.set_attribute(key, value);
        return node;
    };
    const struct {
        const char* what;
        ZMLNode node;
        const char* message;
    } cases[] = {
        {"both quotes", node_with("p", "n", "a\"b'c"), "the value of 'n' holds both quote characters"},
        {"comment start", node_with("p", "n", "a<!--b"), "the value of 'n' holds a NUL, a carriage return or"},
        {"carriage return", node_with("p", "n", "a\r\nb"), "the value of 'n' holds a NUL, a carriage return or"},
        {"NUL", node_with("p", "n", std::string("a\0b", 3)), "the value of 'n' holds a NUL, a carriage return or"},
        {"attribute name", node_with("p", "two words", "v"), "the attribute name 'two words' is not an identifier"},
        {"element name", node_with("9p", "n", "v"), "its name is not an identifier"},
        {"text with a lone CR", load_text("<p>a\rb</p>"), "its text holds '<', a NUL or a carriage return"},
    };
    for (const auto& c : cases) {
        auto bytes = std::make_shared<std::string>();
        Archive archive = growable_archive("out", bytes);
        const std::string error = error_of([&] { c.node.save(archive); });
        EXPECT_NE(error.find("ZMLNode::save() cannot write <"), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(bytes->empty()) << c.what;  // refused before anything was written
    }

    // Children are checked too, before the first line goes out.
    ZMLNode root = load_text("<root><child>x</child></root>");
    ZMLNode holder = load_text("<holder/>");
    holder.add_child(holder.children_end(), node_with("bad", "n", "a\"b'"));
    root.add_child(root.children_end(), holder);
    auto bytes = std::make_shared<std::string>();
    Archive archive = growable_archive("out", bytes);
    EXPECT_NE(error_of([&] { root.save(archive); }).find("cannot write <bad>"), std::string::npos);
    EXPECT_TRUE(bytes->empty());
}

TEST(ZMLNode, AWritableAttributeValueIsWrittenAndReadsBackWithOnlyTheUnwritableBytesBlanked)
{
    const struct {
        const char* what;
        std::string value;
        std::string writable;
    } cases[] = {
        {"plain text stays", "a <b> / c", "a <b> / c"},
        {"one kind of quote stays", "say \"hi\"", "say \"hi\""},
        {"NUL", std::string("a\0b", 3), "a b"},
        {"carriage return", "a\r\nb", "a \nb"},
        {"comment starts", "<!--x<!---->", "< --x< ---->"},
        {"both quotes", "he said \"it's\"", "he said  it's "},
        {"all at once", std::string("\r<!--\"'\0", 8), " < -- ' "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(writable_attribute_value(c.value), c.writable);
        ZMLNode node;
        node.set_name("line");
        node.set_attribute("text", writable_attribute_value(c.value));
        std::string text;
        ASSERT_NO_THROW(text = saved(node));
        EXPECT_EQ(load_text(text).attributes(), node.attributes());
    }
}

TEST(ZMLNode, EncipheredFilesUseTheKeyOfEachByteOffset)
{
    KeyTable keys;
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = 0xABCD0000u + static_cast<std::uint32_t>(i * 37 + 1);

    // Short lines and one line longer than a 512-byte block.
    std::string plain = "<?xml version=\"1.0\"?>\r\n<profile name=\"Settings\">\r\n";
    for (int i = 0; i < 40; ++i)
        plain += "\t<integer name=\"v" + std::to_string(i) + "\" value=\"" + std::to_string(i) + "\"/>\r\n";
    plain += "\t<string name=\"long\" value=\"" + std::string(700, 'x') + "\"/>\r\n</profile>\r\n";

    ZMLNode from_plain = load_text(plain);
    Archive enciphered = fixed_archive("N.enc", encrypted(plain, keys));
    ZMLNode from_enciphered;
    from_enciphered.load_encrypted(enciphered, keys);
    EXPECT_EQ(saved(from_enciphered), saved(from_plain));
    EXPECT_EQ(from_enciphered.child_count(), 41u);

    // The writer enciphers exactly the plain writer's bytes from key index 0.
    auto bytes = std::make_shared<std::string>();
    Archive out = growable_archive("out", bytes);
    from_plain.save_encrypted(out, keys);
    EXPECT_EQ(*bytes, encrypted(saved(from_plain), keys));

    Archive back = fixed_archive("N.enc", *bytes);
    ZMLNode round_trip;
    round_trip.load_encrypted(back, keys);
    EXPECT_EQ(saved(round_trip), saved(from_plain));

    // Faults in enciphered files carry their place as well.
    Archive broken = fixed_archive("bad.xml.enc", encrypted("<a>\r\n\r\n</b>", keys));
    EXPECT_EQ(error_of([&] { round_trip.load_encrypted(broken, keys); }),
              "bad.xml.enc (3): Identifiers must match (<a> ... </b>)");
}

TEST(ZMLNode, AddChildInsertsAnIndependentDeepCopy)
{
    ZMLNode root = load_text("<root><first/><last/></root>");
    ZMLNode extra = load_text("<extra k=\"1\"><inner/></extra>");
    const auto inserted = root.add_child(std::next(root.children_begin()), extra);
    EXPECT_EQ((*inserted)->parent(), &root);
    EXPECT_EQ((*(*inserted)->children_begin())->parent(), nullptr);  // nodes inside a copy have none
    EXPECT_EQ(child_names(root), (std::vector<std::string>{"first", "extra", "last"}));

    extra.set_attribute("k", "changed");
    extra.load_from_string("<replaced/>");
    EXPECT_EQ((*inserted)->attribute("k"), "1");
    EXPECT_EQ(child_names(**inserted), std::vector<std::string>{"inner"});

    ZMLNode copy = root;
    EXPECT_EQ(saved(copy), saved(root));
    EXPECT_EQ(copy.parent(), nullptr);
}


// A tree's nodes and strings live in memory the tree owns: a load that fails deep in
// a large document gives all of it back, and a node inside a tree keeps what it
// loads or copies in that tree's memory.
TEST(ZMLNode, AFailedLoadOfALargeDocumentLeavesRootAndInnerNodesAsTheyWere)
{
    std::string large = "<r>";
    for (int i = 0; i < 5000; ++i) large += "<e name=\"n" + std::to_string(i) + "\" b=x a='y'>text " + std::to_string(i) + "</e>";
    const std::string broken = large + "<e></f></r>";

    ZMLNode root = load_text("<kept a=\"1\"><child v=\"2\"/></kept>");
    EXPECT_EQ(error_of([&] { root.load_from_string(broken); }), "Identifiers must match (<e> ... </f>)");
    EXPECT_EQ(saved(root), "<kept a=\"1\">\r\n\t<child v=\"2\"/>\r\n</kept>\r\n");

    ZMLNode& child = **root.children_begin();
    EXPECT_EQ(error_of([&] { child.load_from_string(broken); }), "Identifiers must match (<e> ... </f>)");
    EXPECT_EQ(child.attribute("v"), "2");

    child.load_from_string(large + "</r>");
    ASSERT_EQ(child.child_count(), 5000u);
    const ZMLNode& last = **std::next(child.children_begin(), 4999);
    EXPECT_EQ(last.attribute("name"), "n4999");
    EXPECT_EQ(last.attributes(), (std::map<std::string, std::string>{{"a", "y"}, {"b", "x"}, {"name", "n4999"}}));
    EXPECT_EQ(last.text(), "text 4999");
}

TEST(ZMLNode, NodesOfATreeStayValidWhileItGrowsAndCopiesOutliveTheirSource)
{
    auto root = std::make_unique<ZMLNode>(load_text("<r><first k=\"v\">t</first></r>"));
    const ZMLNode& first = **root->children_begin();
    ZMLNode& grown = **root->add_child(root->children_end(), load_text("<second/>"));
    for (int i = 0; i < 2000; ++i) {
        grown.set_attribute("k" + std::to_string(i), std::string(40, 'x'));
        root->add_child(root->children_end(), first);
    }
    grown.set_attribute("k7", "replaced");
    EXPECT_EQ(first.attribute("k"), "v");
    EXPECT_EQ(first.text(), "t");
    EXPECT_EQ(grown.attribute("k7"), "replaced");
    EXPECT_EQ(grown.attributes().size(), 2000u);
    EXPECT_EQ(root->child_count(), 2002u);

    // A copy taken from an inner node, and one assigned over an inner node from its
    // own parent, read the same after the source tree is gone.
    const ZMLNode copy = first;
    ZMLNode assigned = load_text("<r><inner/></r>");
    (**assigned.children_begin()) = assigned;
    const std::string expected = saved(copy);
    root.reset();
    EXPECT_EQ(saved(copy), expected);
    EXPECT_EQ(saved(assigned), "<r>\r\n\t<r>\r\n\t\t<inner/>\r\n\t</r>\r\n</r>\r\n");
}

}  // namespace
}  // namespace qrn
