#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/io/archive.h"
#include "engine/render/render_method_registry.h"
#include "tests/support/memory_data_store.h"

namespace qrn {
namespace {

// Parses text as the content of an archive called name.
void parse_text(RenderMethodRegistry& registry, const std::string& text, const std::string& name = "f.txt")
{
    Archive archive = corvane_test::fixed_archive(name, text);
    registry.parse(archive);
}

std::vector<RenderMethod*> chain(RenderMethod* first)
{
    std::vector<RenderMethod*> alternatives;
    for (RenderMethod* method = first; method; method = method->next) alternatives.push_back(method);
    return alternatives;
}

TEST(RenderMethodRegistry, GouraudBlockGivesItsShaderAndProgram)
{
    RenderMethodRegistry registry;
    parse_text(registry,
               "Gouraud\r\n{\r\n  Method\r\n  {\r\n    shader Gouraud\r\n    fetch_position\r\n"
               "    xform_position_objspace_clipspace_4x4\r\n    output_position\r\n    fetch_color0\r\n"
               "    output_color0\r\n  }\r\n}\r\n");
    RenderMethod* method = registry.find_method("Gouraud");
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->pixel_shader, 1);
    EXPECT_EQ(method->program, (std::vector<std::int32_t>{0, 15, 6, 2, 7}));
    EXPECT_EQ(method->next, nullptr);
    EXPECT_FALSE(method->validated);
}

TEST(RenderMethodRegistry, MethodsAreAlternativesInFileOrderAndOtherWordsInABlockAreSkipped)
{
    RenderMethodRegistry registry;
    parse_text(registry,
               "Diffuse {\n"
               "  comment_word Method { shader PerPixelDiffuse1 fetch_position d3dff_transform }\n"
               "  Method { shader GouraudDiffuse shader SelfIlluminationEMBMDistorted d3dff_light "
               "custom_instruction_end d3dff_light }\n"
               "}\n"
               "Empty { }\n");
    const std::vector<RenderMethod*> alternatives = chain(registry.find_method("Diffuse"));
    ASSERT_EQ(alternatives.size(), 2u);
    EXPECT_EQ(alternatives[0]->pixel_shader, 9);
    EXPECT_EQ(alternatives[0]->program, (std::vector<std::int32_t>{0, 23}));
    // A second shader entry replaces the first; both names of id 23 append 23.
    EXPECT_EQ(alternatives[1]->pixel_shader, 12);
    EXPECT_EQ(alternatives[1]->program, (std::vector<std::int32_t>{24, 23, 24}));
    // A block without Method defines nothing.
    EXPECT_EQ(registry.find_method("Empty"), nullptr);
    EXPECT_EQ(registry.find_method("Missing"), nullptr);
    EXPECT_EQ(registry.find_method("diffuse"), nullptr);  // names are case-sensitive
}

TEST(RenderMethodRegistry, NameTablesCoverEveryShaderAndInstruction)
{
    const RenderMethodRegistry registry;
    EXPECT_EQ(registry.shader_id("White"), 0);
    EXPECT_EQ(registry.shader_id("PerPixelCubicReflection"), 11);
    EXPECT_EQ(registry.shader_id("gouraud"), -1);
    EXPECT_EQ(registry.instruction_id("pack_texspacematrix_and_eyevector_worldspace_to_texcoord123"), 22);
    EXPECT_EQ(registry.instruction_id("custom_instruction_end"), 23);
    EXPECT_EQ(registry.instruction_id("d3dff_transform"), 23);
    EXPECT_EQ(registry.instruction_id("d3dff_cubic_reflection_worldspace"), 26);
    // Fragment names by id: the linked instructions only.
    for (std::int32_t id = 0; id < 23; ++id) {
        ASSERT_NE(RenderMethodRegistry::fragment_name(id), nullptr) << id;
        EXPECT_EQ(registry.instruction_id(RenderMethodRegistry::fragment_name(id)), id);
    }
    EXPECT_EQ(RenderMethodRegistry::fragment_name(23), nullptr);
    EXPECT_EQ(RenderMethodRegistry::fragment_name(-1), nullptr);
}

TEST(RenderMethodRegistry, WhiteSpaceAndCommentsOnlyGiveAnEmptyRegistry)
{
    RenderMethodRegistry registry;
    parse_text(registry, " \t\r\n; only a comment { Method }\r\n\v\f  ; and one at the very end");
    EXPECT_EQ(registry.method_count(), 0u);
}

TEST(RenderMethodRegistry, EmptyFileFailsWithTheArchivesReadError)
{
    RenderMethodRegistry registry;
    try {
        parse_text(registry, "", "empty.txt");
        FAIL() << "an empty file parsed";
    } catch (const std::range_error& error) {
        EXPECT_STREQ(error.what(), "Archive::checked_read() Attempt to read past end of archive 'empty.txt'");
    }
}

TEST(RenderMethodRegistry, LastTokenWithoutTrailingWhiteSpaceReadsPastTheEnd)
{
    RenderMethodRegistry registry;
    EXPECT_THROW(parse_text(registry, "A { Method { shader White d3dff_transform } }"), std::range_error);
}

TEST(RenderMethodRegistry, ParseErrorsNameTheArchiveAndTheLine)
{
    struct Case {
        const char* name;
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"second block of one name", "Gouraud { Method { shader Gouraud d3dff_transform } }\n\n Gouraud { }\n",
         "f.txt(3): Identifier 'Gouraud' already defined."},
        {"unknown shader", "A {\n Method {\n shader Phong d3dff_transform } }\n",
         "f.txt(3): Undefined shader ID 'Phong'."},
        {"shader followed by open", "A { Method { shader { } }\n", "f.txt(1): Unexpected token '{'."},
        {"Method inside a body", "A { Method { shader White\n Method { } } }\n",
         "f.txt(2): Unrecognized instruction 'Method'."},
        {"body without shader", "A { Method { d3dff_transform\n } }\n",
         "f.txt(2): Method must be assigned both a vertex processor and a pixel shader."},
        {"body without instruction", "A { Method { shader White }\n }\n",
         "f.txt(1): Method must be assigned both a vertex processor and a pixel shader."},
        {"equals sign after a name", "A = { }\n", "f.txt(1): Unexpected token '='."},
        {"top-level open", "{ }\n", "f.txt(1): Unexpected token '{'."},
        {"comma in a block", "A { , }\n", "f.txt(1): Unexpected token ','."},
        {"open in a block", "A { { }\n", "f.txt(1): Unexpected token '{'."},
        {"byte above 127", "A { Method { shader White \xE4 } }\n", "f.txt(1): Unexpected token '\xE4'."},
        {"digits split from letters", "A { Method { shader White 3d } }\n", "f.txt(1): Unrecognized instruction '3'."},
        {"method body without open", "A { Method shader }\n", "f.txt(1): Unexpected token 'shader'."},
        {"file ends inside a block", "A { Method { shader White d3dff_light }\n", "f.txt(2): Unexpected token ''."},
        {"comment line counts as one line", "; header\r\n; more\r\nA { Method { shader Nope x } }\r\n",
         "f.txt(3): Undefined shader ID 'Nope'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderMethodRegistry registry;
        try {
            parse_text(registry, c.text);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

TEST(RenderMethodRegistry, ArchiveWithoutNameStartsTheErrorWithTheLine)
{
    RenderMethodRegistry registry;
    try {
        parse_text(registry, "A = B\n", "");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "(1): Unexpected token '='.");
    }
}

TEST(RenderMethodRegistry, MethodsBeforeAnErrorStayAndALaterParseAddsMore)
{
    RenderMethodRegistry registry;
    EXPECT_THROW(parse_text(registry, "A { Method { shader White d3dff_transform } }\nB { Method { } }\n"),
                 std::runtime_error);
    EXPECT_NE(registry.find_method("A"), nullptr);
    parse_text(registry, "C { Method { shader Reflection d3dff_cubic_reflection_worldspace } }\n");
    EXPECT_NE(registry.find_method("C"), nullptr);
    EXPECT_THROW(parse_text(registry, "A { }\n"), std::runtime_error);
}

}  // namespace
}  // namespace qrn
