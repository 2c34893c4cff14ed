#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Source/Sound/script_sound.h"
#include "Source/Sound/sound_manager.h"
#include "engine/core/exceptions.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"
#include "platform/ui/message_box.h"
#include "tests/sound/sound_test_support.h"

namespace {

using corvane_test::eventually;
using qrn::ValueHandle;
using qrn::ValueList;

class ScriptSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sound.fake.set_file("music.ogg", {44100, 44100, 2000});
        manager = std::make_unique<SoundManager>(44110, 128, 128);
        script = std::make_unique<ScriptSound>(manager.get());
        script->set_time_source([this] { return now; });
        ui::testing::set_message_box_handler([this](const std::string& caption, const std::string& text, unsigned style) {
            boxes.push_back(caption + "|" + text + "|" + std::to_string(style));
            return ui::IDOK;
        });
    }
    void TearDown() override
    {
        ui::testing::set_message_box_handler({});
        script->clear();
        manager.reset();
    }
    // Calls a script method and returns its result; what it throws passes through.
    ValueHandle call(const std::string& method, ValueList arguments = {})
    {
        qrn::MemberList members;
        script->bind(qrn::ScopeHandle(), members);
        for (auto& [name, value] : members)
            if (name == method) return value->call(arguments, value);
        ADD_FAILURE() << "no member " << method;
        return qrn::Void::instance();
    }
    std::string error_of(const std::string& method, ValueList arguments)
    {
        try {
            call(method, std::move(arguments));
        } catch (const qrn::ScriptError& error) {
            return error.what();
        }
        return "no error";
    }
    int play(const std::string& file, float delay)
    {
        const ValueHandle result = call("play", {qrn::String::create(file), qrn::Float::create(delay)});
        EXPECT_TRUE(result->is_a(qrn::Integer::type_id));
        return static_cast<const qrn::NumberValue&>(*result).integer_value();
    }
    // The files of the PlaySound calls made so far, in order.
    std::vector<std::string> played() const
    {
        std::vector<std::string> files;
        for (const std::string& c : sound.fake.calls())
            if (c.rfind("PlaySound(-1, ", 0) == 0) files.push_back(c.substr(14, c.size() - 15));
        return files;
    }

    corvane_test::FakeSound sound;
    std::unique_ptr<SoundManager> manager;
    std::unique_ptr<ScriptSound> script;
    float now = 10.0f;
    std::vector<std::string> boxes;
};

TEST_F(ScriptSoundTest, MembersInOrder)
{
    qrn::MemberList members;
    script->bind(qrn::ScopeHandle(), members);
    std::vector<std::string> names;
    for (auto& [name, value] : members) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"name", "play", "stop", "set_music_volume", "set_sfx_volume",
                                               "set_stream_volume", "play_music", "is_music_playing", "stop_music"}));
    EXPECT_EQ(script->name(), "SoundManager");
}

TEST_F(ScriptSoundTest, PlayNumbersCountOnAcrossClear)
{
    EXPECT_EQ(play("a.wav", 0), 1);
    EXPECT_EQ(play("a.wav", 0), 2);
    EXPECT_EQ(script->loaded_count(), 1u);
    EXPECT_EQ(script->delayed_count(), 2u);
    script->clear();
    EXPECT_EQ(script->delayed_count(), 0u);
    EXPECT_TRUE(manager->sample_cache().empty()) << "clear releases what it loaded";
    EXPECT_EQ(play("b.wav", 0), 3);
}

TEST_F(ScriptSoundTest, DelayedSoundStartsOnlyOnceItsTimeHasPassed)
{
    play("a.wav", 0);
    play("a.wav", 0);
    script->update();  // now equals the start time: not yet
    EXPECT_EQ(script->delayed_count(), 2u);
    now = 10.001f;
    script->update();
    EXPECT_EQ(script->delayed_count(), 0u);
    ASSERT_TRUE(eventually([&] { return played().size() == 2; }));
    EXPECT_EQ(played(), (std::vector<std::string>{"a.wav", "a.wav"}));
}

TEST_F(ScriptSoundTest, EntriesDueTogetherStartInListOrder)
{
    play("c.wav", 0.3f);
    play("a.wav", 0.1f);
    play("b.wav", 0.2f);
    play("later.wav", 5.0f);
    now = 11.0f;
    script->update();
    EXPECT_EQ(script->delayed_count(), 1u);
    ASSERT_TRUE(eventually([&] { return played().size() == 3; }));
    EXPECT_EQ(played(), (std::vector<std::string>{"c.wav", "a.wav", "b.wav"}));
}

TEST_F(ScriptSoundTest, VolumeSettersTakeOneNumber)
{
    call("set_sfx_volume", {qrn::Integer::create(2)});
    EXPECT_EQ(manager->sfx_volume(), 2.0f);
    call("set_stream_volume", {qrn::Float::create(0.25f), qrn::String::create("ignored")});
    EXPECT_EQ(manager->stream_volume(), 0.25f);
    for (const char* setter : {"set_sfx_volume", "set_stream_volume", "set_music_volume"}) {
        EXPECT_EQ(error_of(setter, {qrn::String::create("x")}), "Volume arguments must be one float betewwn 0 and 1")
            << setter;
        EXPECT_EQ(error_of(setter, {}), "Volume arguments must be one float betewwn 0 and 1") << setter;
    }
    EXPECT_EQ(manager->sfx_volume(), 2.0f);
}

TEST_F(ScriptSoundTest, WrongArgumentsToPlayAndPlayMusicAreScriptErrors)
{
    const struct {
        const char* method;
        ValueList arguments;
        const char* error;
    } cases[] = {
        {"play", {}, "ScriptSound::play takes a file name and a delay"},
        {"play", {qrn::String::create("a.wav")}, "ScriptSound::play takes a file name and a delay"},
        {"play", {qrn::Integer::create(1), qrn::Integer::create(2)}, "ScriptSound::play takes a file name and a delay"},
        {"play_music", {}, "ScriptSound::play_music takes a file name"},
        {"play_music", {qrn::Integer::create(3)}, "ScriptSound::play_music takes a file name"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.method, c.arguments), c.error) << c.method;
    EXPECT_EQ(script->delayed_count(), 0u);
    EXPECT_TRUE(call("stop", {qrn::Integer::create(1)})->is_a(qrn::Void::type_id));
}

TEST_F(ScriptSoundTest, MusicPlaysUntilItsStreamEnds)
{
    EXPECT_FALSE(call("is_music_playing")->truth());
    call("play_music", {qrn::String::create("music.ogg")});
    EXPECT_TRUE(call("is_music_playing")->truth());
    EXPECT_TRUE(boxes.empty());
    sound.fake.end_stream(sound.fake.stream_named("music.ogg"));
    EXPECT_FALSE(call("is_music_playing")->truth());
    call("play_music", {qrn::String::create("music.ogg")});
    call("stop_music");
    EXPECT_FALSE(call("is_music_playing")->truth());
}

TEST_F(ScriptSoundTest, MissingMusicFileShowsTheBox)
{
    sound.fake.refuse("missing.ogg");
    call("play_music", {qrn::String::create("missing.ogg")});
    EXPECT_EQ(boxes, (std::vector<std::string>{"File Not Found|ScriptSound::play_music - Cant find the file missing.ogg|0"}));
    EXPECT_FALSE(call("is_music_playing")->truth());
}

TEST_F(ScriptSoundTest, TimeComesFromTheApplicationClockWithoutATimeSource)
{
    script->set_time_source({});
    play("a.wav", -1.0f);  // no application clock: now is 0, the start -1
    script->update();
    EXPECT_EQ(script->delayed_count(), 0u);
}

}  // namespace
