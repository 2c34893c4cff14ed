#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/persist/class_registry.h"
#include "engine/scene/sound.h"
#include "engine/scene/sound_object3d.h"
#include "tests/scene/scene_support.h"

namespace qrn::testing {
namespace {

using corvane_test::record;
using corvane_test::u32_bytes;

// Records what the node asks of its source.
class RecordingSource final : public SoundSource {
public:
    explicit RecordingSource(std::vector<std::string>& calls) : calls_(calls) {}
    void play(float start, std::uint32_t repeat) override
    {
        calls_.push_back("play " + std::to_string(start) + " " + std::to_string(repeat));
    }
    void pause() override { calls_.push_back("pause"); }
    float current_position() override { return 2.5f; }
    void set_orientation(const Vector3& v) override { calls_.push_back("orientation " + text(v)); }
    void set_position(const Vector3& v) override { calls_.push_back("position " + text(v)); }
    void set_velocity(const Vector3& v) override { calls_.push_back("velocity " + text(v)); }

private:
    static std::string text(const Vector3& v)
    {
        return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
    }
    std::vector<std::string>& calls_;
};

class SoundEmitter : public ::testing::Test {
protected:
    void SetUp() override
    {
        register_scene_test_classes();
        ClassRegistry& registry = ClassRegistry::instance();
        registry.register_class(SoundObject3D::type_id, &ClassRegistry::make<SoundObject3D>);
        registry.register_class(Sound::type_id, &ClassRegistry::make<Sound>);
    }
    static std::string emitter_data(const std::string& settings, std::uint32_t sound_id)
    {
        return plain_node_data("emitter", 0, {1, 2, 3}) + settings + u32_bytes(sound_id);
    }
    std::vector<std::string> calls;
};

TEST_F(SoundEmitter, NodeWithoutSoundSavesIdZeroAndKeepsItsSettings)
{
    std::string settings(24, '\0');
    for (int i = 0; i < 24; ++i) settings[i] = static_cast<char>(0xA0 + i);
    const std::string file = u32_bytes(1) + record(SoundObject3D::type_id, 1, emitter_data(settings, 0));
    auto database = load_file(file);
    auto* node = dynamic_cast<SoundObject3D*>(database->objects()[0].get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->sound(), nullptr);
    EXPECT_EQ(std::string(node->settings().begin(), node->settings().end()), settings);
    EXPECT_EQ(save_file(*database), file);
}

TEST_F(SoundEmitter, SoundReferenceResolvesToTheStoredSound)
{
    const std::string sound = std::string("s\0", 2) + u32_bytes(0) + u32_bytes(0);
    const std::string file = u32_bytes(2) + record(SoundObject3D::type_id, 1, emitter_data(std::string(24, '\0'), 2)) +
                             record(Sound::type_id, 2, sound);
    auto database = load_file(file);
    auto* node = dynamic_cast<SoundObject3D*>(database->objects()[0].get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->sound(), database->objects()[1].get());
    // Saving numbers objects by first mention; a second round trip keeps the bytes.
    const std::string saved = save_file(*database);
    auto reloaded = load_file(saved);
    auto* again = dynamic_cast<SoundObject3D*>(reloaded->objects()[0].get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->sound(), reloaded->objects()[1].get());
    EXPECT_EQ(save_file(*reloaded), saved);
}

TEST_F(SoundEmitter, RefreshComesAfterFrameTwoAndThenThirteenFramesLater)
{
    SetApplicationClock clock(0.0f, 1.0f / 32.0f);
    SoundObject3D node;
    node.set_source(std::make_unique<RecordingSource>(calls));
    std::vector<int> refreshed;
    for (int frame = 1; frame <= 30; ++frame) {
        calls.clear();
        node.update_transforms();
        if (!calls.empty()) refreshed.push_back(frame);
        if (frame == 1) EXPECT_FLOAT_EQ(node.refresh_accumulator(), 0.03125f);
        if (frame == 2) EXPECT_NEAR(node.refresh_accumulator(), -0.3375f, 1e-6);
    }
    // Each refresh takes off 0.4 s against whole frames of 1/32 s, so the
    // third comes twelve frames after the second.
    EXPECT_EQ(refreshed, (std::vector<int>{2, 15, 27}));
}

TEST_F(SoundEmitter, RefreshPlacesTheSourceFromTheWorldTransform)
{
    SetApplicationClock clock(0.0f, 0.05f);
    SoundObject3D node;
    node.set_position({4, 5, 6});
    // Rows: x axis, y axis, z axis (the image of Z is (1, 0, 0)).
    node.set_local_orientation(Matrix(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1));
    node.set_source(std::make_unique<RecordingSource>(calls));
    node.update_transforms();
    EXPECT_EQ(calls, (std::vector<std::string>{"position 4.000000 5.000000 6.000000",
                                               "velocity 0.000000 0.000000 0.000000",
                                               "orientation 1.000000 0.000000 0.000000"}));
}

TEST_F(SoundEmitter, NoSourceMeansNoRefreshAndSilentScriptMethods)
{
    SetApplicationClock clock(0.0f, 1.0f);
    SoundObject3D node;
    node.update_transforms();
    EXPECT_EQ(node.refresh_accumulator(), 0.0f);
    for (const char* method : {"play_sound", "pause_sound", "stop_sound"})
        EXPECT_EQ(call_member(node, method, {}), "Void") << method;
}

TEST_F(SoundEmitter, ScriptMethodsDriveTheSourceAndIgnoreCallsWithArguments)
{
    SoundObject3D node;
    node.set_source(std::make_unique<RecordingSource>(calls));
    const std::vector<std::string> names = member_names(node);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"play_sound", "pause_sound", "stop_sound"}));

    const struct {
        const char* method;
        std::vector<std::string> calls;
    } cases[] = {{"play_sound", {"play 2.500000 0"}},
                 {"pause_sound", {"pause"}},
                 {"stop_sound", {"play 0.000000 0", "pause"}}};
    for (const auto& c : cases) {
        calls.clear();
        EXPECT_EQ(call_member(node, c.method, {}), "Void");
        EXPECT_EQ(calls, c.calls) << c.method;
        calls.clear();
        EXPECT_EQ(call_member(node, c.method, {Integer::create(1)}), "Void");
        EXPECT_TRUE(calls.empty()) << c.method << " with an argument";
    }
}

}  // namespace
}  // namespace qrn::testing
