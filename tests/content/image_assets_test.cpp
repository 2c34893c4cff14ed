// Image recipes: what they draw, the three file kinds as the engine's parsers
// read them, and the errors of bad recipes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "content_test_support.h"
#include "engine/image/dds_image_parser.h"
#include "engine/image/mip_image_parser.h"
#include "engine/image/pixel_format.h"
#include "engine/io/file_archive_locator.h"
#include "tools/lib/image_recipe.h"

namespace qrn::tools::testing {
namespace {

using ::testing::HasSubstr;

ImageRecipe draw(const std::string& text) { return draw_image(ZmlSource("test.img", text)); }

// Every pixel of the image as the engine's parser of the file kind reads it, as A8R8G8B8.
template <class Parser>
std::vector<std::uint32_t> read_back(const std::string& folder, const std::string& name, ImageDescriptor& stored,
                                     int& levels)
{
    FileArchiveLocator locator(folder);
    Parser parser(name, &locator);
    parser.open();
    stored = parser.descriptor();
    levels = parser.level_count();
    std::vector<std::uint32_t> pixels(std::size_t{stored.width} * stored.height);
    parser.read(pixels.data(), {PF_A8R8G8B8, stored.width, stored.height});
    parser.close();
    return pixels;
}

using ImageFiles = ScratchFolder;

TEST_F(ImageFiles, OperationsPaintInOrderOverTheCanvas)
{
    const ImageRecipe image = draw(
        "<image width=\"8\" height=\"8\" format=\"rgba32\">\n"
        "  <fill colour=\"102030\"/>\n"
        "  <rect x=\"2\" y=\"1\" w=\"3\" h=\"2\" colour=\"ff000080\"/>\n"
        "  <border width=\"1\" colour=\"00ff00\"/>\n"
        "</image>\n");
    EXPECT_EQ(image.pixels, TgaPixels::rgba32);
    EXPECT_EQ(image.canvas.at(4, 4), 0xFF102030u);
    EXPECT_EQ(image.canvas.at(2, 1), 0x80FF0000u);  // rgba: alpha last in the recipe
    EXPECT_EQ(image.canvas.at(4, 2), 0x80FF0000u);
    EXPECT_EQ(image.canvas.at(5, 2), 0xFF102030u);
    EXPECT_EQ(image.canvas.at(0, 5), 0xFF00FF00u);
    EXPECT_EQ(image.canvas.at(7, 7), 0xFF00FF00u);

    const ImageRecipe gradient =
        draw("<image width=\"3\" height=\"2\"><gradient from=\"000000\" to=\"ff0000\" axis=\"x\"/></image>");
    EXPECT_EQ(gradient.canvas.at(0, 1), 0xFF000000u);
    EXPECT_EQ(gradient.canvas.at(1, 0), 0xFF800000u);
    EXPECT_EQ(gradient.canvas.at(2, 0), 0xFFFF0000u);
}

TEST_F(ImageFiles, NoiseFollowsItsSeedAndPolygonsFillTheirInside)
{
    const auto noise = [](int seed) {
        return draw("<image width=\"16\" height=\"8\"><noise seed=\"" + std::to_string(seed) +
                    "\" cell=\"4\" from=\"000000\" to=\"ff8000\"/></image>")
            .canvas.pixels;
    };
    const auto first = noise(7);
    EXPECT_EQ(noise(7), first);
    EXPECT_NE(noise(8), first);
    std::set<std::uint32_t> distinct(first.begin(), first.end());
    EXPECT_GT(distinct.size(), 8u);
    for (const std::uint32_t p : first) {
        // Blends of black and ff8000: green is about half of red, blue stays 0.
        EXPECT_EQ(p & 0xFF, 0u);
        EXPECT_NEAR(double((p >> 8) & 0xFF), ((p >> 16) & 0xFF) * 128.0 / 255.0, 1.0);
    }

    const ImageRecipe triangle = draw(
        "<image width=\"8\" height=\"8\"><polygon points=\"0,0 8,0 0,8\" colour=\"ffffff\"/></image>");
    EXPECT_EQ(triangle.canvas.at(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(triangle.canvas.at(6, 0), 0xFFFFFFFFu);
    EXPECT_EQ(triangle.canvas.at(6, 6), 0xFF000000u);
    EXPECT_EQ(triangle.canvas.at(4, 4), 0xFF000000u);  // its centre lies on the far side of the edge
}

TEST_F(ImageFiles, TargaFilesReadBackTopRowFirstWhateverTheRowOrder)
{
    // A picture with a distinct top row: the texture order stores it last, the
    // terrain order first, and each reads back as the recipe says.
    for (const char* rows : {"texture", "terrain"}) {
        const ImageRecipe image = draw(std::string("<image width=\"4\" height=\"3\" format=\"rgb24\" rows=\"") + rows +
                                       "\"><fill colour=\"0000ff\"/><rect x=\"0\" y=\"0\" w=\"4\" h=\"1\" colour=\"ffff00\"/></image>");
        const std::string file = write("picture.tga", encode_image(image, "picture.tga"));
        EXPECT_NO_THROW(check_tga(file, image.canvas, image.pixels, image.order)) << rows;
        const std::string bytes = read_file(file);
        // The first stored row (bytes 18..) is the bottom one for textures, the top one for terrain.
        const bool top_first = std::string(rows) == "terrain";
        EXPECT_EQ(std::uint8_t(bytes[18]), top_first ? 0x00 : 0xFF) << rows;  // blue of the first stored pixel
    }
}

TEST_F(ImageFiles, ACheckNamesThePixelThatReadsBackDifferently)
{
    const ImageRecipe image = draw("<image width=\"2\" height=\"2\"><fill colour=\"ffffff\"/></image>");
    Canvas other = image.canvas;
    other.at(1, 0) = 0xFF000000u;
    const std::string file = write("white.tga", encode_image(image, "white.tga"));
    try {
        check_tga(file, other, image.pixels, image.order);
        FAIL() << "the difference went unnoticed";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("at 1, 0"));
    }
}

TEST_F(ImageFiles, Dxt1FilesKeepBlockColoursForTheEngineParser)
{
    // Left half red, right half blue: each 4 x 4 block is one colour.
    const ImageRecipe image = draw(
        "<image width=\"8\" height=\"4\"><fill colour=\"0000ff\"/><rect x=\"0\" y=\"0\" w=\"4\" h=\"4\" colour=\"ff0000\"/></image>");
    write("halves.dds", encode_image(image, "halves.dds"));
    ImageDescriptor stored;
    int levels = 0;
    const auto pixels = read_back<DDSImageParser>(folder_.string(), "halves.dds", stored, levels);
    EXPECT_EQ(stored, (ImageDescriptor{PF_DXT1, 8, 4}));
    EXPECT_EQ(levels, 1);
    // 5:6:5 end colours widen back to within a step of the recipe's.
    EXPECT_THAT(pixels[0] & 0xFFFFFF, ::testing::AnyOf(0xFF0000u, 0xFE0000u));
    EXPECT_THAT(pixels[3 * 8 + 7] & 0xFFFFFF, ::testing::AnyOf(0x0000FFu, 0x0000FEu));
    EXPECT_THAT(pixels[3], ::testing::AnyOf(0xFFFF0000u, 0xFFFE0000u));
}

TEST_F(ImageFiles, MipFilesHoldEveryLevelAveraged)
{
    const ImageRecipe image = draw(
        "<image width=\"4\" height=\"2\"><fill colour=\"000000\"/><rect x=\"0\" y=\"0\" w=\"2\" h=\"2\" colour=\"fefefe\"/></image>");
    write("levels.mip", encode_image(image, "levels.mip"));
    ImageDescriptor stored;
    int levels = 0;
    const auto pixels = read_back<MIPImageParser>(folder_.string(), "levels.mip", stored, levels);
    EXPECT_EQ(stored, (ImageDescriptor{PF_A8R8G8B8, 4, 2}));
    EXPECT_EQ(levels, 2);  // 4 x 2, then 2 x 1
    EXPECT_EQ(pixels[0], 0xFFFEFEFEu);
    EXPECT_EQ(pixels[7], 0xFF000000u);
    const std::string bytes = read_file(path("levels.mip"));
    ASSERT_EQ(bytes.size(), 16u + 8 * 4 + 2 * 4);
    std::uint32_t second_level[2];
    std::memcpy(second_level, bytes.data() + 16 + 32, 8);
    EXPECT_EQ(second_level[0], 0xFFFEFEFEu);
    EXPECT_EQ(second_level[1], 0xFF000000u);
}

TEST_F(ImageFiles, OutputsOfAnotherKindOrSizeAreRefused)
{
    const ImageRecipe odd = draw("<image width=\"6\" height=\"4\"/>");
    EXPECT_THROW(encode_image(odd, "odd.dds"), std::runtime_error);  // not a multiple of 4
    EXPECT_THROW(encode_image(odd, "odd.png"), std::runtime_error);
}

struct BadRecipe {
    const char* what;
    const char* text;
    const char* message;  // file, line and element come first
};

const BadRecipe kBadRecipes[] = {
    {"WrongRoot", "<picture width=\"4\" height=\"4\"/>", "test.img(1): <picture>: an image recipe starts with <image>"},
    {"UnknownOperation", "<image width=\"4\" height=\"4\">\n\n  <spray colour=\"ff0000\"/>\n</image>",
     "test.img(3): <spray>: is no drawing operation"},
    {"UnknownAttribute", "<image width=\"4\" height=\"4\">\n  <fill colour=\"ff0000\" shade=\"2\"/>\n</image>",
     "test.img(2): <fill>: has no attribute 'shade'"},
    {"BadColour", "<image width=\"4\" height=\"4\">\n  <fill colour=\"red\"/>\n</image>",
     "test.img(2): <fill>: 'colour' is no colour"},
    {"MissingAttribute", "<image width=\"4\" height=\"4\">\n<!-- <fill/> -->\n  <disc x=\"1\" y=\"1\" colour=\"ff0000\"/>\n</image>",
     "test.img(3): <disc>: needs the attribute 'r'"},
    {"SideOutOfRange", "<image width=\"0\" height=\"4\"/>", "test.img(1): <image>: 'width' is 0, outside 1 to 4096"},
    {"NotANumber", "<image width=\"4\" height=\"4\">\n  <checker size=\"2x\" a=\"000000\" b=\"ffffff\"/>\n</image>",
     "test.img(2): <checker>: 'size' is no whole number"},
    {"TooFewPoints", "<image width=\"4\" height=\"4\">\n  <polygon points=\"0,0 4,4\" colour=\"ffffff\"/>\n</image>",
     "test.img(2): <polygon>: 'points' needs three or more pairs"},
    {"PointsNotNumbers", "<image width=\"4\" height=\"4\">\n  <polygon points=\"0,0 4,4 a,1\" colour=\"ffffff\"/>\n</image>",
     "test.img(2): <polygon>: 'points' needs three or more pairs"},
    {"NoiseSeed", "<image width=\"4\" height=\"4\">\n  <noise seed=\"-1\" cell=\"2\" from=\"000000\" to=\"ffffff\"/>\n</image>",
     "test.img(2): <noise>: 'seed' is -1"},
    {"UnknownFormat", "<image width=\"4\" height=\"4\" format=\"rgb16\"/>", "test.img(1): <image>: 'format' must be"},
};

class BadRecipes : public ::testing::TestWithParam<BadRecipe> {};

TEST_P(BadRecipes, NameFileLineAndElement)
{
    try {
        draw(GetParam().text);
        FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
    }
}

INSTANTIATE_TEST_SUITE_P(Recipes, BadRecipes, ::testing::ValuesIn(kBadRecipes),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(ZmlSources, AParseFaultNamesTheFile)
{
    try {
        ZmlSource("broken.img", "<image width=\"4\"");
        FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("broken.img"));
    }
}

}  // namespace
}  // namespace qrn::tools::testing
