#include <gtest/gtest.h>

#include <numeric>

#include "engine/script/archive_tokenizer.h"
#include "tests/support/memory_data_store.h"

namespace qrn {
namespace {

// Every token's text up to the end, with "<EOF>" for the end.
std::vector<std::string> texts(Tokenizer& tokenizer)
{
    std::vector<std::string> result;
    for (Token token = tokenizer.next_token(); token.kind != TokenKind::EndOfFile; token = tokenizer.next_token())
        result.push_back(token.text);
    result.push_back("<EOF>");
    return result;
}

// Keys whose low bytes differ from each other and from their high bytes.
KeyTable test_keys()
{
    KeyTable keys{};
    for (std::uint32_t i = 0; i < keys.size(); ++i) keys[i] = 0x5A00 + i * 37u + 11u;
    return keys;
}

std::string encipher(const std::string& plain, const KeyTable& keys)
{
    std::string stored = plain;
    for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<char>(stored[i] ^ (keys[i % 32] & 0xFF));
    return stored;
}

TEST(ArchiveTokenizer, DeliversTheLastLineWholeWithoutALineEnd)
{
    Archive archive = corvane_test::fixed_archive("s.qsf", "x:=1;");
    ArchiveTokenizer tokenizer(archive);
    EXPECT_EQ(texts(tokenizer), (std::vector<std::string>{"x", ":=", "1", ";", "<EOF>"}));
    EXPECT_EQ(tokenizer.line(), 1);
}

TEST(ArchiveTokenizer, CrLfLineEndsLeaveNoTraceAndErrorsNameTheArchiveAndLine)
{
    Archive archive = corvane_test::fixed_archive("menu.qsf", "a\r\nb // note\r\n\r\nc d:e");
    ArchiveTokenizer tokenizer(archive);
    EXPECT_EQ(tokenizer.next_token().text, "a");
    EXPECT_EQ(tokenizer.next_token().text, "b");
    EXPECT_EQ(tokenizer.next_token().text, "c");
    EXPECT_EQ(tokenizer.next_token().text, "d");
    try {
        tokenizer.next_token();
        FAIL() << "no error";
    } catch (const ScriptParsingError& error) {
        EXPECT_STREQ(error.what(), "menu.qsf: line 4: Unexpected token \":\"");
    }
}

TEST(ArchiveTokenizer, ReadsFromTheArchivesPosition)
{
    Archive archive = corvane_test::fixed_archive("s.qsf", "skipped\nkept");
    archive.set_position(8);
    ArchiveTokenizer tokenizer(archive);
    EXPECT_EQ(texts(tokenizer), (std::vector<std::string>{"kept", "<EOF>"}));
}

TEST(EncryptedArchiveTokenizer, DecipheresLinesWithTheKeyOfEachBytesOffset)
{
    const KeyTable keys = test_keys();
    // A line longer than one 512-byte block, a CR as the last byte of a block with
    // its LF in the next one, and lines whose keys run on across line ends.
    const std::string long_name(600, 'n');
    std::string first_line = "first";
    first_line.append(511 - first_line.size(), ' ');  // each line is read in blocks from its start
    const std::string plain = long_name + "\n" + first_line + "\r\n" + "second\r\nthird";
    ASSERT_EQ(plain[601 + 511], '\r');

    Archive archive = corvane_test::fixed_archive("s.qsf.enc", encipher(plain, keys));
    EncryptedArchiveTokenizer tokenizer(archive, keys);
    EXPECT_EQ(texts(tokenizer), (std::vector<std::string>{long_name, "first", "second", "third", "<EOF>"}));
    EXPECT_EQ(tokenizer.line(), 4);
    EXPECT_EQ(archive.position(), archive.size());
}

TEST(EncryptedArchiveTokenizer, KeysCountFromTheStartingPositionAndErrorsNameTheFile)
{
    const KeyTable keys = test_keys();
    const std::string enciphered = encipher("a\nb\n\"open", keys);
    Archive archive = corvane_test::fixed_archive("s.qsf.enc", "HEADER" + enciphered);
    archive.set_position(6);
    EncryptedArchiveTokenizer tokenizer(archive, keys);
    EXPECT_EQ(tokenizer.next_token().text, "a");
    EXPECT_EQ(tokenizer.next_token().text, "b");
    try {
        tokenizer.next_token();
        FAIL() << "no error";
    } catch (const ScriptParsingError& error) {
        EXPECT_STREQ(error.what(), "s.qsf.enc: line 3: Can't have strings over multiple lines \" expected");
    }
}

}  // namespace
}  // namespace qrn
