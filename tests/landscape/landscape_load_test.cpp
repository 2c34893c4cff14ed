#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "engine/image/general_image_parser.h"
#include "engine/render/texture.h"
#include "tests/landscape/terrain_images.h"

namespace {

using landscape_test::BlockImages;

class LandscapeLoadTest : public ::testing::Test {
protected:
    std::string load_error(const std::string& map)
    {
        DataFileIndex index;
        try {
            landscape.load(map);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "";
    }

    landscape_test::TerrainFolder folder;
    qrn::FileArchiveLocator locator;
    Landscape landscape{locator, nullptr};
};

TEST_F(LandscapeLoadTest, LoadRegistersTheFourBlocksAndStampsTheMapAtTheOrigin)
{
    landscape_test::write_map(folder, "Desert", BlockImages(8, 6));
    EXPECT_EQ(load_error("Desert"), "");
    EXPECT_EQ(landscape.block_count(), 4u);
    for (const char* name : {"Desert", "outofbound", "boom0", "gopher"}) {
        ASSERT_NE(landscape.find_block(name), nullptr) << name;
        EXPECT_EQ(landscape.find_block(name)->name(), name);
    }
    ASSERT_EQ(landscape.stamps().size(), 1u);
    const Landscape::Stamp& map = landscape.stamps().front();
    EXPECT_EQ(map.block, landscape.find_block("Desert"));
    EXPECT_EQ(map.x0, 0);
    EXPECT_EQ(map.z0, 0);
    EXPECT_EQ(map.x1, 8 * 65536);
    EXPECT_EQ(map.z1, 6 * 65536);
    EXPECT_EQ(map.id, 0);
    EXPECT_EQ(map.flags, 0u);
    EXPECT_EQ(locator.folder(), "data\\maps\\desert\\");
    const struct {
        const qrn::SimpleTexture& texture;
        const char* image;
    } textures[] = {{landscape.diffuse_texture(), "texture2"}, {landscape.second_texture(), "texture1"}};
    for (const auto& t : textures) {
        const auto* parser = dynamic_cast<const qrn::GeneralImageParser*>(t.texture.image);
        ASSERT_NE(parser, nullptr) << t.image;
        EXPECT_EQ(parser->file_name(), t.image);
        EXPECT_EQ(parser->locator(), &locator);
    }

    // A second registration of a known name reads nothing.
    folder.remove("data/maps/Desert/boom0_map.tga");
    landscape.load_block("Desert", "boom0");
    EXPECT_EQ(landscape.block_count(), 4u);
}

TEST_F(LandscapeLoadTest, AMapWithoutItsOwnTopLightLightsObjectsWithItsLightColours)
{
    BlockImages map(6, 6);
    for (std::size_t i = 0; i < map.n(); ++i) {
        map.light[3 * i] = 255;  // blue
        map.light[3 * i + 1] = 0;
        map.light[3 * i + 2] = 255;  // red
    }
    landscape_test::write_map(folder, "dusk", map);
    ASSERT_EQ(load_error("dusk"), "");
    const TerrainBlock* block = landscape.heightmap_data();
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(block->has_own_top_light());
    EXPECT_EQ(block->top_light(), block->light());
    EXPECT_EQ(landscape.toplight_at(500.0f, -500.0f), 0x00FF00FFu);

    BlockImages lit(6, 6);
    lit.with_top = true;
    std::fill(lit.top.begin(), lit.top.end(), 0);
    for (std::size_t i = 0; i < lit.n(); ++i) lit.top[3 * i + 1] = 255;  // green
    folder.write_block("dusk", "noon", lit);
    DataFileIndex index;
    landscape.load_block("dusk", "noon");
    EXPECT_TRUE(landscape.find_block("noon")->has_own_top_light());
    EXPECT_EQ(landscape.find_block("noon")->top_light()[1], 255);
}

TEST_F(LandscapeLoadTest, MissingFilesNameTheBlock)
{
    landscape_test::write_map(folder, "arena", BlockImages(6, 6));
    const struct {
        const char* removed;
        const char* error;
    } cases[] = {
        {"arena_map.tga", "Block arena_map.tga is missing"},
        {"arena_light.tga", "Block arena_light.tga is missing"},
        {"arena_displacement.tga", "Block arena_displacement.tga is missing"},
        {"boom0_light.tga", "Block boom0_light.tga is missing"},
    };
    for (const auto& c : cases) {
        landscape_test::write_map(folder, "arena", BlockImages(6, 6));
        folder.remove(std::string("data/maps/arena/") + c.removed);
        Landscape fresh(locator, nullptr);
        DataFileIndex index;
        try {
            fresh.load("arena");
            ADD_FAILURE() << c.removed;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
    EXPECT_EQ(load_error("nowhere"), "Block nowhere is no where to be found");
}

TEST_F(LandscapeLoadTest, AFailedBlockLeavesTheRegistryAsItWas)
{
    landscape_test::write_map(folder, "arena", BlockImages(6, 6));
    folder.remove("data/maps/arena/gopher_displacement.tga");
    EXPECT_EQ(load_error("arena"), "Block gopher_displacement.tga is missing");
    EXPECT_EQ(landscape.block_count(), 3u);
    EXPECT_EQ(landscape.find_block("gopher"), nullptr);

    landscape_test::write_map(folder, "arena", BlockImages(6, 6));
    DataFileIndex index;
    landscape.load_block("arena", "gopher");
    EXPECT_EQ(landscape.block_count(), 4u);
    EXPECT_NE(landscape.find_block("gopher"), nullptr);
}

// Bytes of a map image with one header field changed, or cut short.
TEST_F(LandscapeLoadTest, BrokenImagesAreRefusedWithTheBlockAndFile)
{
    const auto files = landscape_test::block_files("arena", BlockImages(6, 6));
    const std::string map_image = files[0].second, displacement = files[2].second;
    const struct {
        const char* what;
        std::string file;
        std::string bytes;
    } cases[] = {
        {"run-length", "arena_map.tga",
         [&] {
             auto b = map_image;
             b[2] = 10;
             return b;
         }()},
        {"image id", "arena_map.tga",
         [&] {
             auto b = map_image;
             b[0] = 4;
             return b;
         }()},
        {"colour map", "arena_map.tga",
         [&] {
             auto b = map_image;
             b[1] = 1;
             return b;
         }()},
        {"24 bits", "arena_map.tga",
         [&] {
             auto b = map_image;
             b[16] = 24;
             return b;
         }()},
        {"zero width", "arena_map.tga",
         [&] {
             auto b = map_image;
             b[12] = 0;
             return b;
         }()},
        {"too large", "arena_map.tga",
         [&] {
             auto b = map_image;
             b[13] = 0x20;
             return b;
         }()},
        {"cut short", "arena_map.tga", map_image.substr(0, map_image.size() - 1)},
        {"header only", "arena_map.tga", map_image.substr(0, 10)},
        {"32-bit displacement", "arena_displacement.tga",
         [&] {
             auto b = displacement;
             b[16] = 32;
             return b;
         }()},
        {"other size", "arena_displacement.tga",
         [&] {
             auto b = displacement;
             b[14] = 5;
             return b;
         }()},
    };
    for (const auto& c : cases) {
        landscape_test::write_map(folder, "arena", BlockImages(6, 6));
        folder.write("data/maps/arena/" + c.file, c.bytes);
        Landscape fresh(locator, nullptr);
        DataFileIndex index;
        try {
            fresh.load("arena");
            ADD_FAILURE() << c.what;
        } catch (const std::runtime_error& error) {
            const std::string text = error.what();
            EXPECT_EQ(text.rfind("Block arena: ", 0), 0u) << c.what << ": " << text;
            EXPECT_NE(text.find(c.file), std::string::npos) << c.what << ": " << text;
        }
        EXPECT_EQ(fresh.block_count(), 0u) << c.what;
    }
}

// Block images with bytes changed, dropped or repeated at random: each loads or fails
// with an exception, and nothing reads out of bounds. The images are rewritten every
// round, so they go to a memory-backed folder where there is one.
TEST(LandscapeFuzzTest, MutatedBlockImagesLoadOrThrow)
{
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous != nullptr ? previous : "";
    if (std::filesystem::is_directory("/dev/shm")) ::setenv("TMPDIR", "/dev/shm", 1);
    landscape_test::TerrainFolder folder;
    if (previous != nullptr)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    qrn::FileArchiveLocator locator;

    BlockImages seed(5, 4);
    for (std::size_t i = 0; i < seed.n(); ++i) seed.heights[i] = static_cast<std::uint8_t>(i * 13);
    seed.with_top = true;
    landscape_test::write_map(folder, "fuzz", seed);
    const auto files = landscape_test::block_files("fuzz", seed);
    DataFileIndex index;
    std::mt19937 random(99);
    int loaded = 0, failed = 0;
    for (int round = 0; round < 2000; ++round) {
        const auto& [name, original] = files[static_cast<std::size_t>(round) % files.size()];
        std::string bytes = original;
        const int edits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            // Every other round edits only the header.
            const std::size_t at = random() % std::min<std::size_t>(bytes.size(), round % 2 ? bytes.size() : 18);
            switch (random() % 3) {
                case 0:
                    bytes[at] = static_cast<char>(random());
                    break;
                case 1:
                    bytes.erase(at, 1 + random() % 4);
                    break;
                default:
                    bytes.insert(at, bytes.substr(random() % bytes.size(), random() % 8));
                    break;
            }
        }
        folder.write("data/maps/fuzz/" + name, bytes);
        Landscape fresh(locator, nullptr);
        try {
            fresh.load_block("fuzz", "fuzz");
            ++loaded;
            EXPECT_EQ(fresh.block_count(), 1u);
            fresh.stamp_block("fuzz", 0.0f, 0.0f, false, true, false, false);
            (void)fresh.height_at(300.0f, -300.0f);
        } catch (const std::exception&) {
            ++failed;
            EXPECT_EQ(fresh.block_count(), 0u);
        }
        folder.write("data/maps/fuzz/" + name, original);
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(failed, 0);
}

}  // namespace
