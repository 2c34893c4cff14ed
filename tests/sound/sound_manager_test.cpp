#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <thread>

#include "Source/Sound/sound_manager.h"
#include "tests/sound/sound_test_support.h"

namespace {

using corvane_test::CallGate;
using corvane_test::eventually;

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake().set_file("short.wav", {22050, 22050, 1000});
        fake().set_file("long.wav", {22050, 33075, 1500});
        fake().set_file("music.ogg", {44100, 44100, 2999});
    }
    fsound::FakeBackend& fake() { return sound.fake; }
    std::unique_ptr<SoundManager> make_manager() { return std::make_unique<SoundManager>(44110, 128, 128); }

    corvane_test::FakeSound sound;
};

TEST_F(SoundManagerTest, StartsTheLibraryInOrder)
{
    auto manager = make_manager();
    EXPECT_TRUE(manager->initialised());
    EXPECT_TRUE(manager->thread_running());
    EXPECT_EQ(fake().calls(),
              (std::vector<std::string>{"SetOutput(-1)", "SetDriver(0)", "SetMinHardwareChannels(128)",
                                        "Init(44110, 256, 0)", "3D_Listener_SetDistanceFactor(100)",
                                        "3D_Listener_SetRolloffFactor(1)", "3D_Listener_SetDopplerFactor(1)"}));
}

TEST_F(SoundManagerTest, SamplesAreSharedByNameAndModeAndFreedWithTheirLastInstance)
{
    auto manager = make_manager();
    SoundInstance* first = manager->load_sample("short.wav", false);
    SoundInstance* second = manager->load_sample("short.wav", false);
    SoundInstance* in_3d = manager->load_sample("short.wav", true);
    SoundInstance* other_case = manager->load_sample("SHORT.wav", false);
    EXPECT_NE(first, second);
    ASSERT_NE(first->sample(), nullptr);
    EXPECT_EQ(first->sample(), second->sample());
    EXPECT_NE(first->sample(), in_3d->sample());
    EXPECT_EQ(first->frequency(), 22050u) << "takes the sample's default frequency";
    EXPECT_EQ(fake().count("Sample_Load"), 3);

    auto cache = manager->sample_cache();
    ASSERT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache[0].mode, 0x2000u);
    EXPECT_EQ(cache[0].use_count, 2);
    EXPECT_EQ(cache[1].mode, 0x1000u);
    EXPECT_EQ(cache[2].file_name, "SHORT.wav");

    manager->release(first);
    EXPECT_EQ(fake().count("Sample_Free"), 0);
    EXPECT_EQ(manager->sample_cache()[0].use_count, 1);
    manager->release(second);
    EXPECT_EQ(fake().count("Sample_Free(short.wav)"), 1);
    cache = manager->sample_cache();
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache[0].mode, 0x1000u) << "later entries move up";
    manager->release(in_3d);
    manager->release(other_case);
    manager->release(nullptr);
    EXPECT_TRUE(manager->sample_cache().empty());
}

TEST_F(SoundManagerTest, StreamsAreNeverShared)
{
    auto manager = make_manager();
    SoundInstance* a = manager->open_stream("music.ogg", false);
    SoundInstance* b = manager->open_stream("music.ogg", false);
    EXPECT_NE(a->stream(), b->stream());
    EXPECT_EQ(a->volume(), 1.0f);
    const auto list = manager->stream_list();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].use_count, 1);
    EXPECT_EQ(list[1].use_count, 1);
    manager->release(a);
    manager->release(b);
    EXPECT_EQ(fake().count("Stream_Close"), 2);
    EXPECT_TRUE(manager->stream_list().empty());
}

TEST_F(SoundManagerTest, RefusedFileIsCachedWithoutSampleAndNotTriedAgain)
{
    fake().refuse("gone.wav");
    auto manager = make_manager();
    SoundInstance* a = manager->load_sample("gone.wav", false);
    EXPECT_EQ(a->sample(), nullptr);
    a->play();
    manager->release(a);
    SoundInstance* b = manager->load_sample("gone.wav", false);
    EXPECT_EQ(fake().count("Sample_Load"), 1);
    EXPECT_EQ(fake().count("PlaySound"), 0);
    manager->release(b);
}

TEST_F(SoundManagerTest, VolumeAfterPlayKeepsItsOrderAndFindsThePlaysChannel)
{
    auto manager = make_manager();
    manager->set_sfx_volume(1.0f);
    SoundInstance* instance = manager->load_sample("short.wav", true);
    instance->set_position({1, 2, 3});
    instance->play();
    instance->set_volume(0.8f);
    ASSERT_TRUE(eventually([&] { return fake().count("SetVolume") == 2; }));
    const int channel = instance->channel();
    ASSERT_GE(channel, 0);
    const std::string ch = std::to_string(channel);
    const auto calls = fake().calls();
    const std::vector<std::string> expected = {
        "PlaySound(-1, short.wav)",
        "SetPriority(" + ch + ", 0)",
        "GetCurrentSample(" + ch + ")",
        "3D_SetAttributes(" + ch + ", 1 2 3, 0 0 0)",
        "SetFrequency(" + ch + ", 22050)",
        "SetVolume(" + ch + ", 127)",
        "Sample_SetMinMaxDistance(short.wav, 100, 1000000)",
        "3D_Update()",
        "GetCurrentSample(" + ch + ")",
        "SetVolume(" + ch + ", 204)",
    };
    const auto play = std::find(calls.begin(), calls.end(), expected[0]);
    ASSERT_NE(play, calls.end());
    EXPECT_EQ(std::vector<std::string>(play, calls.end()), expected);
    manager->release(instance);
}

TEST_F(SoundManagerTest, CommandsForAChannelTakenOverAreSkipped)
{
    auto manager = make_manager();
    SoundInstance* instance = manager->load_sample("short.wav", false);
    SoundInstance* other = manager->load_sample("long.wav", false);
    instance->play();
    ASSERT_TRUE(eventually([&] { return instance->channel() >= 0; }));
    fake().take_over(instance->channel(), other->sample());
    fake().clear_calls();
    instance->set_volume(1.0f);
    instance->set_frequency(100);
    instance->stop();
    manager->release(instance);
    EXPECT_EQ(fake().count("SetVolume"), 0);
    EXPECT_EQ(fake().count("SetFrequency"), 0);
    EXPECT_EQ(fake().count("StopSound"), 0);
    manager->release(other);
}

TEST_F(SoundManagerTest, ReleaseRunsEveryQueuedCommandBeforeDeleting)
{
    auto manager = make_manager();
    SoundInstance* instance = manager->load_sample("short.wav", false);
    instance->play();
    for (int i = 0; i < 200; ++i) instance->set_frequency(1000 + i);
    manager->release(instance);
    EXPECT_EQ(manager->queued_commands(), 0u);
    // Play sets the frequency once, then every one of the 200 runs.
    EXPECT_EQ(fake().count("SetFrequency"), 201);
    EXPECT_EQ(fake().calls().back(), "Sample_Free(short.wav)");
}

TEST_F(SoundManagerTest, CommandsKeepTheirOrderAcrossDrainedQueues)
{
    auto manager = make_manager();
    SoundInstance* instance = manager->load_sample("short.wav", false);
    instance->play();
    std::vector<std::string> expected;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 4; ++i) {
            const int frequency = 1000 + 10 * round + i;
            instance->set_frequency(static_cast<std::uint32_t>(frequency));
            expected.push_back(std::to_string(frequency) + ")");
        }
        ASSERT_TRUE(eventually([&] { return manager->queued_commands() == 0; }));
    }
    manager->release(instance);
    std::vector<std::string> frequencies;
    for (const std::string& call : fake().calls())
        if (call.starts_with("SetFrequency(") && !call.ends_with(" 22050)"))
            frequencies.push_back(call.substr(call.rfind(' ') + 1));
    EXPECT_EQ(frequencies, expected);
}

TEST_F(SoundManagerTest, FakeWithoutRecordingStillFailsTheCallsItIsSetToFail)
{
    fake().set_recording(false);
    fake().fail("Sample_Load", 9);
    auto manager = make_manager();
    SoundInstance* instance = manager->load_sample("short.wav", false);
    EXPECT_EQ(instance->sample(), nullptr);
    EXPECT_TRUE(fake().calls().empty());
    manager->release(instance);
}

TEST_F(SoundManagerTest, UpdateSkipsThePassWhileTheSoundThreadHoldsTheLock)
{
    auto manager = make_manager();
    SoundInstance* instance = manager->load_sample("short.wav", false);
    {
        CallGate gate(fake(), "PlaySound");
        instance->play();
        ASSERT_TRUE(gate.wait_until_held());
        manager->update();
        manager->set_listener({1, 1, 1}, {}, qrn::Matrix());
        manager->set_listener({2, 3, 4}, {0, 0, 1}, qrn::Matrix());
        EXPECT_EQ(fake().count("3D_Update"), 0);
        EXPECT_EQ(fake().count("3D_Listener_SetAttributes"), 0);
        gate.let_go();
        // The pending listener follows the executed command: the newest only.
        ASSERT_TRUE(eventually([&] { return fake().count("3D_Listener_SetAttributes") == 1; }));
    }
    const auto calls = fake().calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "3D_Listener_SetAttributes(2 3 4, 0 0 1, 0 0 1, 0 1 0)"),
              calls.end());
    manager->update();
    EXPECT_EQ(fake().count("3D_Update()"), 1);
    manager->release(instance);
}

TEST_F(SoundManagerTest, ListenerIsAppliedAtOnceWhenTheLockIsFree)
{
    auto manager = make_manager();
    qrn::Matrix orientation;
    orientation.m[1][0] = 0.5f;  // up row
    orientation.m[2][2] = -1.0f;  // forward row
    manager->set_listener({1, 2, 3}, {4, 5, 6}, orientation);
    EXPECT_EQ(fake().calls().back(), "3D_Listener_SetAttributes(1 2 3, 4 5 6, 0 0 -1, 0.5 1 0)");
    manager->update();
    EXPECT_EQ(fake().calls().back(), "3D_Update()");
}

TEST_F(SoundManagerTest, LengthInWholeSeconds)
{
    auto manager = make_manager();
    SoundInstance* exact = manager->load_sample("short.wav", false);
    SoundInstance* longer = manager->load_sample("long.wav", false);
    SoundInstance* stream = manager->open_stream("music.ogg", false);
    EXPECT_EQ(exact->length(), 1.0f);
    EXPECT_EQ(longer->length(), 1.0f);
    EXPECT_EQ(stream->length(), 2.0f);
    for (SoundInstance* instance : {exact, longer, stream}) manager->release(instance);
}

TEST_F(SoundManagerTest, StreamsAcceptOnlyLoopOff)
{
    auto manager = make_manager();
    SoundInstance* stream = manager->open_stream("music.ogg", false);
    SoundInstance* sample = manager->load_sample("short.wav", false);
    try {
        stream->set_loop(2);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Streamable samples not loopable");
    }
    fake().clear_calls();
    stream->set_loop(1);
    EXPECT_TRUE(fake().calls().empty());
    sample->set_loop(2);
    EXPECT_EQ(sample->loop_mode(), 2u);
    EXPECT_EQ(fake().calls().back(), "Sample_SetLoopMode(short.wav, 2)");
    manager->release(stream);
    manager->release(sample);
}

TEST_F(SoundManagerTest, ShutdownStopsTheThreadFirstAndDropsQueuedCommands)
{
    auto manager = make_manager();
    CallGate gate(fake(), "SetVolume");
    manager->set_music_volume(0.25f);
    ASSERT_TRUE(gate.wait_until_held());
    manager->set_music_volume(0.5f);
    manager->set_music_volume(0.75f);
    EXPECT_EQ(manager->queued_commands(), 2u);
    SoundManager* raw = manager.get();
    std::thread closer([&] { manager.reset(); });
    ASSERT_TRUE(eventually([&] { return raw->stop_requested(); }));
    gate.let_go();
    closer.join();
    EXPECT_EQ(fake().count("SetVolume"), 1);
    EXPECT_EQ(fake().calls().back(), "Close()");
    EXPECT_EQ(SoundManager::instance(), nullptr);
}

TEST_F(SoundManagerTest, FailedTestedCallWritesItsPositionAndTheLibrarysText)
{
    auto manager = make_manager();
    fake().fail("Sample_SetMinMaxDistance", 9);
    SoundInstance* instance = manager->load_sample("short.wav", false);
    instance->play();
    ASSERT_TRUE(eventually([&] { return !sound.output().empty(); }));
    const std::string line = sound.output().front();
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(sound_manager\.cpp\(\d+\) : SoundManager error: 'File not found'\n)")))
        << line;
    EXPECT_EQ(manager->last_error(), line);
    EXPECT_FALSE(manager->last_call_succeeded());
    manager->release(instance);
}

TEST_F(SoundManagerTest, ErrorTextsByCode)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {{0, "No errors"},
                 {3, "Error initializing output device."},
                 {9, "File not found"},
                 {12, "Not enough memory "},
                 {17, "Failed to allocate a new channel"},
                 {19, "Windows Media Player not installed so cant play wma or use internet streaming. "},
                 {20, "Unknown error"},
                 {-1, "Unknown error"}};
    for (const auto& c : cases) EXPECT_STREQ(SoundManager::error_text(c.code), c.text) << c.code;
}

TEST_F(SoundManagerTest, WithoutADeviceTheManagerStaysSilentAndHandsOutEmptyInstances)
{
    fake().fail("Init", 3);
    auto manager = make_manager();
    EXPECT_FALSE(manager->initialised());
    EXPECT_FALSE(manager->thread_running());
    ASSERT_EQ(sound.output().size(), 1u);
    EXPECT_NE(sound.output()[0].find("'Error initializing output device.'"), std::string::npos);
    SoundInstance* sample = manager->load_sample("short.wav", true);
    SoundInstance* stream = manager->open_stream("music.ogg", false);
    EXPECT_EQ(sample->sample(), nullptr);
    EXPECT_EQ(stream->stream(), nullptr);
    sample->play();
    sample->set_position({1, 2, 3});
    manager->set_music_volume(1.0f);
    manager->update();
    EXPECT_TRUE(manager->play_music("music.ogg"));
    manager->start_music();
    EXPECT_EQ(manager->music_state(), SoundManager::kMusicStopped);
    EXPECT_EQ(sample->length(), 0.0f);
    EXPECT_EQ(stream->length(), 0.0f);
    manager->release(sample);
    manager->release(stream);
    EXPECT_EQ(fake().count("Sample_Load") + fake().count("Stream_") + fake().count("PlaySound") +
                  fake().count("3D_Update"),
              0);
}

TEST_F(SoundManagerTest, MusicPlaysStopsAndEndsByItself)
{
    auto manager = make_manager();
    EXPECT_EQ(manager->music_state(), SoundManager::kMusicStopped);
    ASSERT_TRUE(manager->play_music("music.ogg"));
    EXPECT_EQ(manager->music_state(), SoundManager::kMusicStopped) << "opening does not start it";
    manager->start_music();
    EXPECT_EQ(manager->music_state(), SoundManager::kMusicPlaying);
    EXPECT_EQ(fake().count("Stream_OpenFile(music.ogg, 8192, 0)"), 1);

    // The library reports the end on its own thread; the stream stays open and
    // starting the music plays the same stream again.
    FSOUND_STREAM* stream = fake().stream_named("music.ogg");
    ASSERT_NE(stream, nullptr);
    std::thread library([&] { fake().end_stream(stream); });
    library.join();
    EXPECT_EQ(manager->music_state(), SoundManager::kMusicStopped);
    EXPECT_EQ(fake().live_streams(), 1);
    manager->start_music();
    EXPECT_EQ(fake().count("Stream_Play(-1, stream:music.ogg)"), 2);
    EXPECT_EQ(fake().stream_named("music.ogg"), stream);
    EXPECT_EQ(manager->music_state(), SoundManager::kMusicPlaying);
    manager->stop_music();
    EXPECT_EQ(manager->music_state(), SoundManager::kMusicStopped);
    EXPECT_EQ(fake().live_streams(), 1);

    fake().refuse("missing.ogg");
    EXPECT_FALSE(manager->play_music("missing.ogg"));
    EXPECT_EQ(fake().live_streams(), 0) << "the previous music was closed";
    manager->start_music();
    EXPECT_EQ(manager->music_state(), SoundManager::kMusicStopped);
}

}  // namespace
