// The Zml reader takes a whole document at once: a string without its carriage
// returns, an archive (plain or enciphered) in line form. These cases check what that
// preparation and the single pass over it must keep: line numbers far into a file and
// at its very end, documents without a final line end, carriage returns wherever they
// fall in the blocks the preparation copies, and stretches longer than those blocks.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/io/archive.h"
#include "engine/io/zml_node.h"
#include "tests/support/memory_data_store.h"

namespace qrn {
namespace {

KeyTable document_test_keys()
{
    KeyTable keys;
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = 0x5A000000u + static_cast<std::uint32_t>(i * 29 + 3);
    return keys;
}

std::string enciphered_document(const std::string& plain, const KeyTable& keys)
{
    std::string bytes = plain;
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ (keys[i % 32] & 0xFF));
    return bytes;
}

// How a document reads: "tree ..." with the names, attributes and text of every node,
// or "error ..." with the message.
std::string outline(const ZMLNode& node)
{
    std::string text = "<" + node.name();
    for (const auto& [key, value] : node.attributes()) text += " " + key + "=[" + value + "]";
    text += ">[" + node.text() + "]";
    for (auto child = node.children_begin(); child != node.children_end(); ++child) text += outline(**child);
    return text + "</>";
}

template <class Load>
std::string read_outcome(Load load)
{
    try {
        ZMLNode node;
        load(node);
        return "tree " + outline(node);
    } catch (const std::runtime_error& error) {
        return std::string("error ") + error.what();
    }
}

std::string from_string(const std::string& text)
{
    return read_outcome([&](ZMLNode& node) { node.load_from_string(text); });
}

std::string from_plain_archive(const std::string& bytes, const std::string& name = "doc.xml")
{
    return read_outcome([&](ZMLNode& node) {
        Archive archive = corvane_test::fixed_archive(name, bytes);
        node.load(archive);
    });
}

std::string from_enciphered_archive(const std::string& plain, const std::string& name = "doc.xml")
{
    const KeyTable keys = document_test_keys();
    return read_outcome([&](ZMLNode& node) {
        Archive archive = corvane_test::fixed_archive(name, enciphered_document(plain, keys));
        node.load_encrypted(archive, keys);
    });
}

// A settings-like document of `lines` lines, each ending in `line_end`.
std::string long_document(int lines, const std::string& line_end)
{
    std::string text = "<settings>" + line_end;
    for (int i = 1; i < lines - 1; ++i)
        text += "\t<value name=\"v" + std::to_string(i) + "\" text='" + std::string(i % 40, 'x') + "'/>" + line_end;
    return text + "</settings>" + line_end;
}

TEST(ZmlDocument, FaultsFarIntoAFileNameTheirLineInEveryReader)
{
    // Past many blocks of the archive, with comments over several lines on the way.
    std::string text = long_document(2000, "\r\n");
    text.insert(text.find("<value name=\"v10\""), "<!-- a comment\r\nover\r\nthree lines -->");
    // The fault on what becomes line 1503 (two more lines come from the comment).
    const std::size_t place = text.find("<value name=\"v1500\"");
    text.replace(place, 6, "<1alue");
    for (const std::string& outcome : {from_plain_archive(text), from_enciphered_archive(text)})
        EXPECT_EQ(outcome, "error doc.xml (1503): Expected identifyer");
    EXPECT_EQ(from_string(text), "error Expected identifyer");

    // The same from a position inside an archive: its lines count from there.
    const std::string prefix = "ignored line\r\nand another\n";
    const std::string outcome = read_outcome([&](ZMLNode& node) {
        Archive archive = corvane_test::fixed_archive("pack.bin", prefix + text);
        archive.set_position(static_cast<std::uint32_t>(prefix.size()));
        node.load(archive);
    });
    EXPECT_EQ(outcome, "error pack.bin (1503): Expected identifyer");
}

TEST(ZmlDocument, FaultsAtTheEndOfTheDataNameTheLastLine)
{
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {long_document(300, "\n").substr(0, long_document(300, "\n").size() - 13), "(299): Expected <"},  // root unclosed
        {"<r>\n<a v=\"open", "(2): Expected \""},
        {"<r>\n<a v='open\n\n", "(3): Expected '"},  // the empty third line ends the file
        {"<r>\n<a v=open", "(2): Unexpected end of file"},
        {"<r>\n<!-- open\n", "(2): Zml parser: expected -->"},
        {"<r>\n<!-- open", "(2): Zml parser: expected -->"},
        {"<r>\r\n\r\n</r", "(3): Error in closing tag (</r>)"},
        {"<r>\r\n\r\n</", "(3): Expected identifier"},
        {"<r>\r\n\r\n<a/", "(3): Expected >"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(from_plain_archive(c.text), std::string("error doc.xml ") + c.message) << c.text;
        EXPECT_EQ(from_enciphered_archive(c.text), std::string("error doc.xml ") + c.message) << c.text;
        const std::string message = c.message;
        EXPECT_EQ(from_string(c.text), "error " + message.substr(message.find(": ") + 2)) << c.text;
    }
}

TEST(ZmlDocument, ReadsDocumentsWithoutAFinalLineEnd)
{
    const struct {
        const char* text;
        const char* tree;
    } cases[] = {
        {"<r a='1'>\r\n\t<i/>\r\n</r>", "tree <r a=[1]>[\n]<i>[]</></>"},
        {"<r>t</r>", "tree <r>[t]</>"},
        {"<r/>", "tree <r>[]</>"},
        {"<?xml version=\"1.0\"?>\n<r>\n</r>", "tree <r>[\n]</>"},
        {"<r>\n</r><!-- after the root, never read", "tree <r>[\n]</>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(from_plain_archive(c.text), c.tree) << c.text;
        EXPECT_EQ(from_enciphered_archive(c.text), c.tree) << c.text;
        EXPECT_EQ(from_string(c.text), c.tree) << c.text;
    }
}

TEST(ZmlDocument, CarriageReturnsReadAlikeWhereverTheyFall)
{
    // Carriage returns at every distance from each other and from the start, so that
    // they fall at every place of the blocks in which the text is copied.
    const std::string plain = long_document(120, "\n");
    const std::string expected = from_string(plain);
    ASSERT_EQ(expected.rfind("tree ", 0), 0u) << expected;
    for (std::size_t step = 1; step <= 70; ++step) {
        std::string with_returns;
        for (std::size_t i = 0; i < plain.size(); ++i) {
            if (i % step == step / 2) with_returns += '\r';
            with_returns += plain[i];
        }
        EXPECT_EQ(from_string(with_returns), expected) << "a carriage return every " << step << " bytes";
    }

    // Archives drop only the carriage return of a CR LF pair; lines of every length.
    std::string crlf_lines = "<r>\r\n";
    std::string lf_lines = "<r>\n";
    for (int length = 0; length < 90; ++length) {
        const std::string line = "\t<v t='" + std::string(length, 'y') + (length % 3 == 0 ? "\r" : "") + "'/>";
        crlf_lines += line + "\r\n";
        lf_lines += line + "\n";
    }
    crlf_lines += "</r>\r\n";
    lf_lines += "</r>\n";
    const std::string archive_tree = from_plain_archive(lf_lines);
    ASSERT_EQ(archive_tree.rfind("tree ", 0), 0u) << archive_tree;
    EXPECT_NE(archive_tree.find("yyy\r]"), std::string::npos);  // a carriage return inside a line stays
    EXPECT_EQ(from_plain_archive(crlf_lines), archive_tree);
    EXPECT_EQ(from_enciphered_archive(crlf_lines), archive_tree);
}

TEST(ZmlDocument, LongStretchesEndOnlyAtTheirOwnBytes)
{
    const std::string long_text(40, 't');
    const std::string long_value(40, 'v');
    const struct {
        std::string text;
        std::string tree;
    } cases[] = {
        // A '<' that opens no comment, a comment and the quote, past the first blocks.
        {"<a v=\"" + long_value + "<w" + long_value + "\"/>", "tree <a v=[" + long_value + "<w" + long_value + "]>[]</>"},
        {"<a v='" + long_value + "<!-- c -->" + long_value + "'/>", "tree <a v=[" + long_value + long_value + "]>[]</>"},
        {"<a>" + long_text + "<!-- c --><!-- d -->" + long_text + "</a>", "tree <a>[" + long_text + long_text + "]</>"},
        // A bare value may start with a byte above 127.
        {"<a v=\xe9" + long_value + "/>", "tree <a v=[\xe9" + long_value + "]>[]</>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(from_string(c.text), c.tree) << c.text;
        EXPECT_EQ(from_plain_archive(c.text), c.tree) << c.text;
    }
    EXPECT_EQ(from_string("<a>" + long_text + std::string(1, '\0') + "</a>"), "error Expected <");
}

TEST(ZmlDocument, ManyAttributesAndJoinedValuesStayIntactBesideTheNodesReadAfterThem)
{
    // Attributes past the first few, in and out of order, a repeated name, and values
    // joined across comments, each followed by further elements of the same tree.
    const struct {
        std::string text;
        std::string tree;
    } cases[] = {
        {"<r><a k9='9' k1=\"1\" k5=5 k3 k1='dup' k7=\"7\" k2='2' k8=\"8\" k4=\"4\" k6=\"6\"/><b n=\"1\"/></r>",
         "tree <r>[]<a k1=[1] k2=[2] k3=[] k4=[4] k5=[5] k6=[6] k7=[7] k8=[8] k9=[9]>[]</><b n=[1]>[]</></>"},
        {"<r><a a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\"/><b a=\"6\" b=\"7\" c=\"8\" d=\"9\"/></r>",
         "tree <r>[]<a a=[1] b=[2] c=[3] d=[4] e=[5]>[]</><b a=[6] b=[7] c=[8] d=[9]>[]</></>"},
        {"<r><a v=\"x<!-- c -->y\" w='z'/><b v=\"1\" w=\"2\"/><c n='3'>t</c></r>",
         "tree <r>[]<a v=[xy] w=[z]>[]</><b v=[1] w=[2]>[]</><c n=[3]>[t]</></>"},
        {"<r><a v<!-- c -->w=\"1\"/><b/></r>", "tree <r>[]<a vw=[1]>[]</><b>[]</></>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(from_string(c.text), c.tree) << c.text;
        EXPECT_EQ(from_plain_archive(c.text), c.tree) << c.text;
    }
    // A name or value cut off by the end of the data.
    for (const std::string text : {"<a k", "<a k=", "<a k=\""}) {
        const std::string message = text.back() == '"' ? "Expected \"" : "Unexpected end of file";
        EXPECT_EQ(from_string(text), "error " + message) << text;
    }
}

TEST(ZmlDocument, NestingToTheLimitReadsAndEachElementClosesBackToItsParent)
{
    // The root and 1000 levels below it read; the sibling after them belongs to the root.
    const auto nested = [](int levels) {
        std::string text = "<r>";
        for (int i = 0; i < levels; ++i) text += "<a i='" + std::to_string(i) + "'>";
        text += "x";
        for (int i = 0; i < levels; ++i) text += "</a>";
        return text + "<s/></r>";
    };
    ZMLNode root;
    root.load_from_string(nested(1000));
    ASSERT_EQ(root.child_count(), 2u);
    EXPECT_EQ((*std::next(root.children_begin()))->name(), "s");
    const ZMLNode* node = &root;
    for (int level = 0; level < 1000; ++level) {
        ASSERT_EQ(node->child_count(), 1u + (level == 0 ? 1u : 0u)) << level;
        node = *node->children_begin();
        ASSERT_EQ(node->attribute("i"), std::to_string(level));
    }
    EXPECT_EQ(node->child_count(), 0u);
    EXPECT_EQ(node->text(), "x");

    EXPECT_EQ(from_string(nested(1001)), "error Zml parser: elements nested too deeply");
}

}  // namespace
}  // namespace qrn
