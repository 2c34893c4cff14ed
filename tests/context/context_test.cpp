#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "Source/Shell/context.h"
#include "Source/Shell/registry_key.h"
#include "platform/win32/registry_store.h"
#include "tests/support/temp_folder.h"

namespace {

using corvane_test::TempFolder;

// A named script object standing for the game's own objects.
class NamedObject final : public qrn::Scriptable {
public:
    NamedObject(std::string name, bool* destroyed) : name_(std::move(name)), destroyed_(destroyed) {}
    ~NamedObject() override { *destroyed_ = Context::instance() != nullptr; }
    std::string name() const override { return name_; }

private:
    std::string name_;
    bool* destroyed_;
};

TEST(Context, StartsWithTheDefaultsAndIsTheInstanceForItsLife)
{
    TempFolder folder;
    win32::RegistryStore registry(folder / "registry");
    EXPECT_EQ(Context::instance(), nullptr);
    {
        Context context(registry);
        EXPECT_EQ(Context::instance(), &context);
        EXPECT_EQ(context.gravel, 1.0f);
        EXPECT_EQ(context.landscape, 1.0f);
        EXPECT_EQ(context.particle, 1.0f);
        EXPECT_EQ(context.effect_level, 0);
        EXPECT_TRUE(context.jacket);
        EXPECT_TRUE(context.motiontrail);
        EXPECT_TRUE(context.input_enabled);
        EXPECT_FALSE(context.fire_disabled);
        EXPECT_FALSE(context.breaks);
        EXPECT_EQ(context.aspect_width, 1.0f);
        EXPECT_EQ(context.render_device, nullptr);
        EXPECT_EQ(context.sound_manager(), nullptr);
        EXPECT_THROW(Context{registry}, std::logic_error);
        EXPECT_EQ(Context::instance(), &context) << "the refused second context leaves the first registered";
    }
    EXPECT_EQ(Context::instance(), nullptr);
}

TEST(Context, WritesTheWorkingFolderAsGamedirAndSurvivesARegistryFailure)
{
    TempFolder folder;
    {
        win32::RegistryStore registry(folder / "registry");
        Context context(registry);
        EXPECT_EQ(context.game_folder(), std::filesystem::current_path().string());
        EXPECT_EQ(RegistryKey(registry, "/HKLM/Software/Pelk/Corvane", false).get_string("gamedir", true),
                  context.game_folder());
    }
    // A store whose folder is a file can never be written.
    win32::RegistryStore broken(folder.write("not-a-folder", "x"));
    Context context(broken);
    EXPECT_EQ(context.game_folder(), std::filesystem::current_path().string());
    EXPECT_EQ(context.data_path(0, "a"), "Data\\Common\\a");
}

TEST(Context, AspectWidthIsNeverBelowOne)
{
    TempFolder folder;
    win32::RegistryStore registry(folder / "registry");
    Context context(registry);
    const std::pair<float, float> cases[] = {{0.75f, 1.0f}, {1.0f, 1.0f}, {1.333333f, 1.333333f}, {-2.0f, 1.0f}};
    for (const auto& [width, stored] : cases) {
        context.set_aspect_width(width);
        EXPECT_EQ(context.aspect_width, stored) << width;
    }
}

TEST(Context, BuildsDataAndFilePathsFromTheFolderTable)
{
    TempFolder folder;
    win32::RegistryStore registry(folder / "registry");
    Context context(registry);
    EXPECT_EQ(context.data_path(16, "Player One.xml"), "Data\\Profiles\\Player One.xml");
    EXPECT_EQ(context.file_path(17, "desert", "desert.map"), "Data\\Maps\\desert\\desert.map");
    EXPECT_EQ(context.file_path(18, "main", "main.qsf"), "Data\\Menu\\main\\main.qsf");
    EXPECT_EQ(context.data_path(12, ""), "Data\\Graphics\\Fonts\\");
    EXPECT_EQ(context.data_path(9, "x"), context.data_path(17, "x"));
    EXPECT_THROW(context.data_path(19, "x"), std::out_of_range);
    EXPECT_THROW(context.file_path(-1, "a", "b"), std::out_of_range);
}

TEST(Context, HandsOutItsScriptObjectsByNameAndDestroysTheGameOnesWhileItIsTheInstance)
{
    TempFolder folder;
    win32::RegistryStore registry(folder / "registry");
    bool world_went_inside = false;
    bool playfield_went_inside = false;
    {
        Context context(registry);
        EXPECT_EQ(context.script_object("GameWorld"), nullptr) << "not installed yet";
        context.install_game_objects(std::make_unique<NamedObject>("GameWorld", &world_went_inside),
                                     std::make_unique<NamedObject>("Playfield", &playfield_went_inside));
        const std::pair<const char*, qrn::Scriptable*> cases[] = {
            {"ScriptDatabase", &context.settings()},
            {"GameWorld", context.game_world_object()},
            {"Playfield", context.playfield_object()},
            {"Keyboard", &context.keyboard_object()},
            {"Context", &context.context_object()},
            {"Callback", &context.callback_object()},
            {"SoundManager", &context.sound_object()},
            {"RemoteCall", &context.remote_call_object()},
            {"Nothing", nullptr},
        };
        for (const auto& [name, object] : cases) {
            EXPECT_EQ(context.script_object(name), object) << name;
            if (object) {
                EXPECT_EQ(object->name(), name);
            }
        }
    }
    EXPECT_TRUE(world_went_inside);
    EXPECT_TRUE(playfield_went_inside);
}

}  // namespace
