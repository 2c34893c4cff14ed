// The texture manager over image files the tests write into a scratch working
// folder: the search order, sharing by the path found, use counts, cube
// textures and the missing-texture report.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Source/InGame/Object/effects/TextureManager.h"
#include "engine/image/general_image_parser.h"
#include "engine/io/file_archive_locator.h"
#include "engine/render/texture.h"
#include "engine/scene/engine_context.h"
#include "tests/render/recording_device.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr const char* kMapFolder = "maps\\dunes\\textures\\";
constexpr const char* kCommonFolder = "data\\textures\\";

// The recording device, also noting the textures it is asked to prepare.
class PreparingDevice : public qrn::testing::RecordingDevice {
public:
    void prepare_texture(qrn::Texture* texture) override
    {
        if (refuse) throw std::runtime_error("broken image");
        prepared.push_back(texture);
    }
    std::vector<qrn::Texture*> prepared;
    bool refuse = false;  // prepare throws, as for an unreadable image
};

// A scratch working folder holding the test's image files, and a manager with
// the map loader's two folders.
class TextureSearch : public ::testing::Test {
protected:
    TextureSearch() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder_.path());
        textures_.set_map_folder(kMapFolder);
        textures_.set_common_folder(kCommonFolder);
    }
    ~TextureSearch() override { std::filesystem::current_path(previous_); }

    // Writes a file at a game path ("data\textures\x.tga").
    void write(const std::string& game_path) const { folder_.write(posix(game_path), "image"); }
    void remove(const std::string& game_path) const { std::filesystem::remove(folder_ / posix(game_path)); }
    static std::string posix(std::string path)
    {
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }

    // The folder the texture's (first) image is read from.
    static std::string image_folder(qrn::Texture* texture)
    {
        qrn::ImageProducer* image = nullptr;
        if (auto* simple = dynamic_cast<qrn::SimpleTexture*>(texture)) image = simple->image;
        if (auto* cubic = dynamic_cast<qrn::CubicTexture*>(texture)) image = cubic->faces[0];
        auto* parser = dynamic_cast<qrn::GeneralImageParser*>(image);
        if (parser == nullptr) return "<no image parser>";
        return static_cast<qrn::FileArchiveLocator*>(parser->locator())->folder();
    }

    int destroyed(qrn::Texture* texture) const
    {
        return static_cast<int>(std::count(device_.heard.begin(), device_.heard.end(),
                                           qrn::testing::RecordingDevice::line("texture_destroyed", texture)));
    }

    std::filesystem::path previous_;
    corvane_test::TempFolder folder_;
    qrn::EngineContext context_{""};
    PreparingDevice device_;
    TextureManager textures_{device_};
};

struct Load {
    std::string folder;
    std::string name;
    std::string remove_before;  // a file taken away before this load ("" none)
};

struct SearchCase {
    const char* what;
    std::vector<std::string> files;
    std::vector<Load> loads;
    // Per load: the index of the first load that gave the same texture, and
    // the folder its image is read from.
    std::vector<int> same_as;
    std::vector<std::string> image_folders;
};

const SearchCase kSearchCases[] = {
    {"the same folder and name twice share one texture",
     {"data\\fx\\spark.tga"},
     {{"data\\fx", "spark", ""}, {"data\\fx", "spark", ""}},
     {0, 0},
     {"data\\fx\\", "data\\fx\\"}},
    {"the map folder wins over the caller's folder",
     {"data\\fx\\spark.tga", std::string(kMapFolder) + "spark.tga"},
     {{"data\\fx", "spark", ""}},
     {0},
     {kMapFolder}},
    {"a name only in the common folder is found there",
     {std::string(kCommonFolder) + "rock.dds"},
     {{"data\\fx", "rock", ""}},
     {0},
     {kCommonFolder}},
    {"the caller's folder wins over the common folder",
     {"data\\fx\\rock.dds", std::string(kCommonFolder) + "rock.tga"},
     {{"data\\fx", "rock", ""}},
     {0},
     {"data\\fx\\"}},
    {"in one folder .tga wins over .dds (the key is the .tga path)",
     {"data\\fx\\spark.tga", "data\\fx\\spark.dds"},
     {{"data\\fx", "spark", ""}, {"data\\fx", "spark", "data\\fx\\spark.tga"}},
     {0, 1},
     {"data\\fx\\", "data\\fx\\"}},
    {"a .dds in the map folder wins over a .tga in the caller's folder",
     {"data\\fx\\spark.tga", std::string(kMapFolder) + "spark.dds"},
     {{"data\\fx", "spark", ""}},
     {0},
     {kMapFolder}},
    {"two callers finding the file in the map folder share it",
     {std::string(kMapFolder) + "skin.tga", "data\\fx\\skin.tga", "data\\hud\\skin.tga"},
     {{"data\\fx", "skin", ""}, {"data\\hud", "skin", ""}},
     {0, 0},
     {kMapFolder, kMapFolder}},
    {"paths differing only in letter case are two textures",
     {"data\\fx\\spark.tga"},
     {{"data\\fx", "spark", ""}, {"Data\\FX", "spark", ""}, {"data\\fx", "SPARK", ""}},
     {0, 1, 2},
     {"data\\fx\\", "Data\\FX\\", "data\\fx\\"}},
    {"a folder ending in a backslash still gets one more",
     {"data\\fx\\spark.tga"},
     {{"data\\fx\\", "spark", ""}, {"data\\fx", "spark", ""}},
     {0, 1},
     {"data\\fx\\", "data\\fx\\"}},
    {"an empty folder searches the working folder alone",
     {"spark.tga", std::string(kMapFolder) + "spark.tga"},
     {{"", "spark", ""}, {"", "data\\fx\\other", ""}},
     {0, 1},
     {"", ""}},
};

TEST_F(TextureSearch, FindsAndSharesTexturesAlongTheSearchOrder)
{
    // The last case's second load needs a file of that name in the working folder's subfolder.
    for (const SearchCase& c : kSearchCases) {
        SCOPED_TRACE(c.what);
        TextureManager textures(device_);
        textures.set_map_folder(kMapFolder);
        textures.set_common_folder(kCommonFolder);
        for (const std::string& file : c.files) write(file);
        write("data\\fx\\other.dds");
        std::vector<qrn::Texture*> loaded;
        for (std::size_t i = 0; i < c.loads.size(); ++i) {
            const Load& load = c.loads[i];
            if (!load.remove_before.empty()) remove(load.remove_before);
            loaded.push_back(textures.load_texture(load.folder, load.name, true, true, true));
            ASSERT_NE(loaded.back(), nullptr);
            EXPECT_EQ(loaded[static_cast<std::size_t>(c.same_as[i])], loaded.back()) << "load " << i;
            if (c.same_as[i] == static_cast<int>(i)) {
                EXPECT_EQ(std::count(loaded.begin(), loaded.end() - 1, loaded.back()), 0) << "load " << i;
            }
            EXPECT_EQ(image_folder(loaded.back()), c.image_folders[i]) << "load " << i;
        }
        std::filesystem::remove_all(folder_.path() / "data");
        std::filesystem::remove_all(folder_.path() / "maps");
        std::filesystem::remove(folder_.path() / "spark.tga");
    }
}

TEST_F(TextureSearch, EachLoadIsAUseAndTheLastReleaseDeletesTheTexture)
{
    write("data\\fx\\spark.tga");
    qrn::Texture* texture = textures_.load_texture("data\\fx", "spark", true, true, true);
    ASSERT_EQ(textures_.load_texture("data\\fx", "spark", true, true, true), texture);

    textures_.release_texture(texture);
    EXPECT_EQ(destroyed(texture), 0);
    textures_.release_texture(texture);
    EXPECT_EQ(destroyed(texture), 1);
    // Releasing more than was loaded, or a texture never loaded, does nothing.
    textures_.release_texture(texture);
    qrn::SimpleTexture stranger;
    textures_.release_texture(&stranger);
    EXPECT_EQ(destroyed(texture), 1);

    // After the last release the same file makes a new texture with a new count.
    qrn::Texture* again = textures_.load_texture("data\\fx", "spark", true, true, true);
    EXPECT_EQ(textures_.load_texture("data\\fx", "spark", true, true, true), again);
    textures_.release_texture(again);
    EXPECT_EQ(device_.heard.size(), 1u);
    textures_.release_texture(again);
    EXPECT_EQ(device_.heard.size(), 2u);
}

TEST_F(TextureSearch, UnsharedTexturesAreNeverHandedOutAgainAndOnlySharedOnesArePreparedAtOnce)
{
    write("data\\fx\\spark.tga");
    qrn::Texture* own = textures_.load_texture("data\\fx", "spark", true, true, false);
    qrn::Texture* shared = textures_.load_texture("data\\fx", "spark", true, true, true);
    EXPECT_NE(own, shared);
    EXPECT_NE(textures_.load_texture("data\\fx", "spark", true, true, false), own);
    EXPECT_EQ(textures_.load_texture("data\\fx", "spark", true, true, true), shared);
    EXPECT_EQ(device_.prepared, std::vector<qrn::Texture*>{shared});
}

TEST_F(TextureSearch, AnImageTheDeviceCannotPrepareLeavesNoTextureBehind)
{
    write("data\\fx\\spark.tga");
    device_.refuse = true;
    EXPECT_THROW(textures_.load_texture("data\\fx", "spark", true, true, true), std::runtime_error);
    EXPECT_EQ(device_.heard.size(), 1u);  // the half-made texture is gone
    device_.refuse = false;
    qrn::Texture* texture = textures_.load_texture("data\\fx", "spark", true, true, true);
    textures_.release_texture(texture);
    EXPECT_EQ(device_.heard.size(), 2u);  // one load, one use: no record of the failed load shares it
}

TEST_F(TextureSearch, ClearAndTheDestructorDeleteEveryTextureWhateverItsCount)
{
    write("data\\fx\\spark.tga");
    write("data\\fx\\puff.tga");
    qrn::Texture* spark = nullptr;
    qrn::Texture* puff = nullptr;
    {
        TextureManager textures(device_);
        spark = textures.load_texture("data\\fx", "spark", true, true, true);
        textures.load_texture("data\\fx", "spark", true, true, true);
        textures.clear();
        EXPECT_EQ(destroyed(spark), 1);
        EXPECT_EQ(device_.heard.size(), 1u);
        puff = textures.load_texture("data\\fx", "puff", true, true, true);
        textures.load_texture("data\\fx", "puff", true, true, true);
    }
    EXPECT_EQ(device_.heard.size(), 2u);
    EXPECT_EQ(device_.heard.back(), qrn::testing::RecordingDevice::line("texture_destroyed", puff));
}

const std::array<std::string, 6> kFaces = {"sky_px", "sky_nx", "sky_py", "sky_ny", "sky_pz", "sky_nz"};

TEST_F(TextureSearch, ACubeTextureLoadsItsSixFacesOnceAndIsSharedByAllSix)
{
    for (const std::string& face : kFaces) write("data\\sky\\" + face + ".tga");
    // One face overridden by the map: each face is searched on its own.
    write(std::string(kMapFolder) + "sky_py.dds");
    qrn::Texture* cube = textures_.load_cubic_texture("data\\sky", kFaces, true, true, true);
    auto* cubic = dynamic_cast<qrn::CubicTexture*>(cube);
    ASSERT_NE(cubic, nullptr);
    for (std::size_t i = 0; i < 6; ++i) {
        auto* parser = dynamic_cast<qrn::GeneralImageParser*>(cubic->faces[i]);
        ASSERT_NE(parser, nullptr) << i;
        EXPECT_EQ(static_cast<qrn::FileArchiveLocator*>(parser->locator())->folder(),
                  i == 2 ? std::string(kMapFolder) : std::string("data\\sky\\"))
            << i;
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(cubic->faces[j], cubic->faces[i]);
    }
    EXPECT_EQ(textures_.load_cubic_texture("data\\sky", kFaces, true, true, true), cube);
    // A plain texture of the first face is another record.
    EXPECT_NE(textures_.load_texture("data\\sky", kFaces[0], true, true, true), cube);
    textures_.release_texture(cube);
    EXPECT_EQ(destroyed(cube), 0);
    textures_.release_texture(cube);
    EXPECT_EQ(destroyed(cube), 1);
}

struct MissingCase {
    const char* what;
    std::string folder;
    std::array<std::string, 6> names;  // one name for a plain texture, six for a cube
    bool cube;
    std::string text;
};

const MissingCase kMissingCases[] = {
    {"a folder ending in a backslash shows two",
     "data\\interface\\radar\\",
     {"arrow"},
     false,
     "Couldn\xB4t find the texture \"data\\interface\\radar\\\\arrow\""},
    {"a folder without one gets one", "data\\hud", {"blip"}, false, "Couldn\xB4t find the texture \"data\\hud\\blip\""},
    {"an empty folder shows the name alone", "", {"arrow"}, false, "Couldn\xB4t find the texture \"arrow\""},
    {"an empty folder does not search the map folder", "", {"mapped"}, false,
     "Couldn\xB4t find the texture \"mapped\""},
    {"a cube names its first missing face",
     "data\\sky",
     {"sky_px", "sky_nx", "gone_py", "gone_ny", "sky_pz", "sky_nz"},
     true,
     "Couldn\xB4t find the texture \"data\\sky\\gone_py\""},
};

TEST_F(TextureSearch, AMissingImageReportsTheFolderAndNameThroughTheFatalHook)
{
    for (const std::string& face : kFaces) write("data\\sky\\" + face + ".tga");
    write(std::string(kMapFolder) + "mapped.tga");
    for (const MissingCase& c : kMissingCases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, std::string>> reports;
        textures_.set_fatal_hook(
            [&](const std::string& text, const std::string& caption) { reports.emplace_back(text, caption); });
        // A hook that returns makes the load throw; nothing is loaded.
        if (c.cube) {
            EXPECT_THROW(textures_.load_cubic_texture(c.folder, c.names, true, true, true), std::runtime_error);
        } else {
            EXPECT_THROW(textures_.load_texture(c.folder, c.names[0], true, true, true), std::runtime_error);
        }
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].first, c.text);
        EXPECT_EQ(reports[0].second, "An error I am");
    }
    EXPECT_TRUE(device_.heard.empty());
}

TEST_F(TextureSearch, TheStandardHookShowsOneBoxLineAndEndsTheProcessWithStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            textures_.set_fatal_hook(nullptr);
            textures_.load_texture("data\\interface\\radar\\", "arrow", true, true, true);
        },
        ::testing::ExitedWithCode(1),
        "^MessageBox\\[An error I am\\]: Couldn.t find the texture \"data.interface.radar..arrow\"\n$");
}

}  // namespace
