#include <gtest/gtest.h>

#include <cstring>

#include "engine/image/general_image_parser.h"
#include "engine/image/targa_image_parser.h"
#include "engine/persist/object_database.h"
#include "engine/render/texture.h"
#include "engine/scene/engine_context.h"
#include "recording_device.h"
#include "tests/foundation/persistent_test_classes.h"

namespace qrn {
namespace {

class TextureRecords : public ::testing::Test {
protected:
    // Loads a database file written from objects; the engine context registers the classes.
    void load(const std::vector<const PersistentObject*>& objects)
    {
        Archive archive = corvane_test::fixed_archive("model.quorin", corvane_test::write_database(objects));
        database.load_content(archive);
    }

    template <class T>
    T& object(std::size_t index)
    {
        return dynamic_cast<T&>(*database.objects().at(index));
    }

    EngineContext context{""};
    ObjectDatabase database;
};

TEST_F(TextureRecords, SimpleTextureRoundTripsWithItsImage)
{
    GeneralImageParser image;
    image.set_name("image");
    image.set_file_name("textures\\rock");
    SimpleTexture texture;
    texture.option_a = 7;
    texture.image = &image;
    load({&image, &texture});

    auto& loaded = object<SimpleTexture>(1);
    EXPECT_EQ(loaded.option_a, 7u);
    EXPECT_EQ(loaded.option_b, 1u);
    EXPECT_EQ(loaded.image, static_cast<ImageProducer*>(&object<GeneralImageParser>(0)));
    EXPECT_EQ(object<GeneralImageParser>(0).file_name(), "textures\\rock");
    EXPECT_EQ(object<GeneralImageParser>(0).name(), "image");
    EXPECT_TRUE(loaded.is_a(Texture::type_id));
    EXPECT_TRUE(loaded.is_a(PersistentObject::type_id));
    EXPECT_FALSE(loaded.is_a(CubicTexture::type_id));
}

TEST_F(TextureRecords, StoredImageNamesAreNormalised)
{
    GeneralImageParser image;
    image.set_file_name("Rust & Dirt (old)+");
    load({&image});
    EXPECT_EQ(object<GeneralImageParser>(0).file_name(), "Rust___Dirt__old__");
}

TEST_F(TextureRecords, CubicTextureKeepsItsSixFacesInOrder)
{
    GeneralImageParser a, b;
    CubicTexture cube;
    cube.faces = {&a, &b, &b, nullptr, &a, &b};
    load({&cube, &a, &b});  // faces come after the texture: filled when registered
    auto& loaded = object<CubicTexture>(0);
    ImageProducer* first = &object<GeneralImageParser>(1);
    ImageProducer* second = &object<GeneralImageParser>(2);
    EXPECT_EQ(loaded.faces, (std::array<ImageProducer*, 6>{first, second, second, nullptr, first, second}));
}

TEST_F(TextureRecords, AnImageOfAnotherClassLeavesTheTextureWithout)
{
    SimpleTexture other;
    SimpleTexture texture;
    std::string file = corvane_test::write_database({&other, &texture});
    // The texture's image id (its record's last four bytes) names the first record, a texture.
    const std::uint32_t first_id = 1;
    std::memcpy(&file[file.size() - 4], &first_id, 4);
    Archive archive = corvane_test::fixed_archive("model.quorin", file);
    database.load_content(archive);
    EXPECT_EQ(object<SimpleTexture>(1).image, nullptr);
}

TEST(Texture, DestructionTellsEveryDevice)
{
    EngineContext context("");
    testing::RecordingDevice device;
    std::string line;
    {
        SimpleTexture texture;
        line = testing::RecordingDevice::line("texture_destroyed", static_cast<Texture*>(&texture));
    }
    EXPECT_EQ(device.heard, std::vector<std::string>{line});
}

TEST(EngineContext, RegistersTheTgaParserAndTheImageClasses)
{
    EngineContext context("");
    EXPECT_NE(dynamic_cast<TargaImageParser*>(GeneralImageParser::parser_for_extension(".tga").get()), nullptr);
    for (std::uint32_t id : {SimpleTexture::type_id, CubicTexture::type_id, GeneralImageParser::type_id}) {
        const auto factory = ClassRegistry::instance().lookup(id);
        ASSERT_NE(factory, nullptr) << std::hex << id;
        EXPECT_EQ(factory()->class_id(), id);
    }
}

}  // namespace
}  // namespace qrn
