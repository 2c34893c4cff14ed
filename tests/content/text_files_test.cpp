// Text copies with the line ends of their class, and enciphered files as the
// engine's enciphered readers see them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/io/zml_node.h"
#include "engine/script/archive_tokenizer.h"
#include "tools/lib/memory_store.h"
#include "tools/lib/text_files.h"

namespace qrn::tools::testing {
namespace {

using ::testing::HasSubstr;

struct ClassCase {
    const char* path;
    LineEnd end;
};

TEST(TextFiles, TheLineEndClassFollowsTheFileKindAndFolder)
{
    const ClassCase cases[] = {
        {"data/maps/sandpit/map.qsf", LineEnd::crlf},
        {"data\\Profiles\\Settings.xml", LineEnd::crlf},
        {"data/d3d/fragments.nvo", LineEnd::crlf},
        {"data/d3d/render_methods.txt", LineEnd::crlf},
        {"data/maps/sandpit/sandpit_fog.txt", LineEnd::crlf},
        {"data/ai/north_formations.txt", LineEnd::crlf},
        {"data/graphics/environment/rock_a/properties.txt", LineEnd::crlf},
        {"data/graphics/weapons/pulsegun/properties.txt", LineEnd::lf},
        {"data/menu/main/texts.txt", LineEnd::lf},
    };
    for (const ClassCase& c : cases) EXPECT_EQ(line_end_class(c.path), c.end) << c.path;
    EXPECT_THROW(line_end_class("data/readme.txt"), std::runtime_error);
}

TEST(TextFiles, LinesOfEitherEndComeOutWithTheClassEnd)
{
    EXPECT_EQ(convert_text("f", "a\nb\r\nc\n", LineEnd::crlf), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(convert_text("f", "a\r\nb\n\r\n", LineEnd::lf), "a\nb\n\n");
    EXPECT_EQ(convert_text("f", "", LineEnd::lf), "");
}

struct BadText {
    const char* what;
    std::string text;
    const char* message;
};

TEST(TextFiles, BadBytesAndMissingEndsAreRefusedWithTheirLine)
{
    const BadText cases[] = {
        {"lone carriage return", "a\nb\rc\n", "f(2): text: a carriage return without a line feed"},
        {"byte above ASCII", "a\nb\n\xC4\n", "f(3): text: byte 196 is not allowed"},
        {"NUL", std::string("a\n\0\n", 4), "f(2): text: byte 0"},
        {"no end after the last line", "a\nb", "f(2): text: the last line has no line end"},
    };
    for (const BadText& c : cases) {
        try {
            convert_text("f", c.text, LineEnd::crlf);
            ADD_FAILURE() << c.what << " accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.what;
        }
    }
}

std::vector<Token> tokens_of(LineTokenizer& tokenizer)
{
    std::vector<Token> tokens;
    for (;;) {
        Token token = tokenizer.next_token();
        if (token.kind == TokenKind::EndOfFile) return tokens;
        tokens.push_back(std::move(token));
    }
}

TEST(Enciphering, AnEncipheredScriptGivesThePlainScriptsTokens)
{
    const std::string plain = convert_text(
        "s.qsf", "// a script\nfunction init() {\n    x = 3.5 + \"a string\";\n    Menu.show(x);\n}\n", LineEnd::crlf);
    const std::string enciphered = encipher(plain, game_key_table());
    ASSERT_NE(enciphered, plain);
    EXPECT_EQ(encipher(enciphered, game_key_table()), plain);

    Archive plain_archive = reading_archive("s.qsf", plain);
    Archive enciphered_archive = reading_archive("s.qsf.enc", enciphered);
    ArchiveTokenizer plain_tokens(plain_archive);
    EncryptedArchiveTokenizer deciphered_tokens(enciphered_archive, game_key_table());
    const std::vector<Token> expected = tokens_of(plain_tokens);
    const std::vector<Token> got = tokens_of(deciphered_tokens);
    ASSERT_GT(expected.size(), 10u);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].kind, expected[i].kind) << i;
        EXPECT_EQ(got[i].text, expected[i].text) << i;
    }
}

// The tree written as text, for comparing two trees.
std::string saved(const ZMLNode& node)
{
    std::string bytes;
    Archive archive = memory_archive("tree", bytes);
    node.save(archive);
    return bytes;
}

TEST(Enciphering, EncipheredMarkupAndProfilesReadIntoThePlainTree)
{
    const std::string plain = convert_text(
        "e.xml", "<effects>\n\t<effect name=\"blast\" time=\"0.5\">\n\t\t<part kind='flash'/>\n\t</effect>\n</effects>\n",
        LineEnd::crlf);
    ZMLNode expected;
    expected.load_from_string(plain);

    ZMLNode whole_file;
    Archive archive = reading_archive("e.xml.enc", encipher(plain, game_key_table()));
    whole_file.load_encrypted(archive, game_key_table());
    EXPECT_EQ(saved(whole_file), saved(expected));

    ZMLNode profile;
    const std::string written = encipher_profile("p.xml", plain, game_key_table());
    Archive profile_archive = reading_archive("p.xml.enc", written);
    profile.load_encrypted(profile_archive, game_key_table());
    EXPECT_EQ(saved(profile), saved(expected));
    EXPECT_THROW(encipher_profile("broken.xml", "<a><b></a>", game_key_table()), std::runtime_error);
}

}  // namespace
}  // namespace qrn::tools::testing
