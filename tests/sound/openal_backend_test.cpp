#include <gtest/gtest.h>

#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/fsound/openal/openal_backend.h"
#include "tests/sound/sound_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

using corvane_test::TempFolder;

constexpr int kRate = 44100;

// Writes a sine of `seconds` at 440 Hz, amplitude 8000, in every channel.
void write_sine(const std::string& path, int format, int channels, double seconds)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const int frames = static_cast<int>(seconds * kRate);
    std::vector<short> values(static_cast<std::size_t>(frames * channels));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            values[f * channels + c] = static_cast<short>(8000.0 * std::sin(2.0 * M_PI * 440.0 * f / kRate));
    sf_writef_short(file, values.data(), frames);
    sf_close(file);
}

struct Loudness {
    double left = 0;
    double right = 0;
};

class OpenALLoopback : public ::testing::Test {
protected:
    void SetUp() override
    {
        fsound::install_backend(&backend);
        ASSERT_TRUE(FSOUND_Init(kRate, 8, 0)) << FSOUND_GetError();
        FSOUND_3D_Listener_SetDistanceFactor(100.0f);
        FSOUND_3D_Listener_SetRolloffFactor(1.0f);
        const float origin[3] = {0, 0, 0};
        FSOUND_3D_Listener_SetAttributes(origin, origin, 0, 0, 1, 0, 1, 0);
        write_sine(folder / "mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 0.5);
    }
    void TearDown() override
    {
        FSOUND_Close();
        fsound::install_backend(nullptr);
    }
    // Root mean square of each side over frames frames.
    Loudness render(int frames)
    {
        std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
        EXPECT_TRUE(backend.render(out.data(), frames));
        Loudness loudness;
        for (int f = 0; f < frames; ++f) {
            loudness.left += double(out[2 * f]) * out[2 * f];
            loudness.right += double(out[2 * f + 1]) * out[2 * f + 1];
        }
        loudness.left = std::sqrt(loudness.left / frames);
        loudness.right = std::sqrt(loudness.right / frames);
        return loudness;
    }

    TempFolder folder;
    fsound::OpenALBackend backend{fsound::OpenALBackend::Output::loopback};
};

TEST_F(OpenALLoopback, PositionedSampleIsLouderOnItsSide)
{
    // A stereo file loaded for 3D is mixed down to mono, so it is placed too.
    write_sine(folder / "stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 0.5);
    const struct {
        const char* file;
        float x;
        bool left_louder;
    } cases[] = {{"mono.wav", -300.0f, true}, {"mono.wav", 300.0f, false}, {"stereo.wav", -300.0f, true},
                 {"stereo.wav", 300.0f, false}};
    for (const auto& c : cases) {
        FSOUND_SAMPLE* sample = FSOUND_Sample_Load(-1, (folder / c.file).c_str(), FSOUND_HW3D, 0);
        ASSERT_NE(sample, nullptr);
        ASSERT_TRUE(FSOUND_Sample_SetMinMaxDistance(sample, 100.0f, 1e6f));
        const int channel = FSOUND_PlaySound(-1, sample);
        ASSERT_GE(channel, 0);
        const float position[3] = {c.x, 0, 0};
        const float still[3] = {0, 0, 0};
        ASSERT_TRUE(FSOUND_3D_SetAttributes(channel, position, still));
        const Loudness loudness = render(4096);
        FSOUND_StopSound(channel);
        FSOUND_Sample_Free(sample);
        const double louder = c.left_louder ? loudness.left : loudness.right;
        const double quieter = c.left_louder ? loudness.right : loudness.left;
        EXPECT_GT(louder, 100.0) << c.file << " " << c.x;
        EXPECT_GT(louder, 2.0 * quieter) << c.file << " " << c.x;
    }
}

TEST_F(OpenALLoopback, DistanceAttenuatesBeyondTheMinimumDistance)
{
    FSOUND_SAMPLE* sample = FSOUND_Sample_Load(-1, (folder / "mono.wav").c_str(), FSOUND_HW3D, 0);
    ASSERT_NE(sample, nullptr);
    ASSERT_TRUE(FSOUND_Sample_SetMinMaxDistance(sample, 100.0f, 1e6f));
    auto loudness_at = [&](float z) {
        const int channel = FSOUND_PlaySound(-1, sample);
        const float position[3] = {0, 0, z};
        FSOUND_3D_SetAttributes(channel, position, nullptr);
        const Loudness l = render(4096);
        FSOUND_StopSound(channel);
        return l.left + l.right;
    };
    const double near = loudness_at(50.0f);    // inside the minimum distance: full level
    const double at_min = loudness_at(100.0f);
    const double far = loudness_at(400.0f);     // four times the minimum: a quarter
    EXPECT_NEAR(near / at_min, 1.0, 0.02);
    EXPECT_NEAR(far / at_min, 0.25, 0.02);
}

TEST_F(OpenALLoopback, PlainSampleVolumeIsALinearGain)
{
    FSOUND_SAMPLE* sample = FSOUND_Sample_Load(-1, (folder / "mono.wav").c_str(), FSOUND_2D, 0);
    ASSERT_NE(sample, nullptr);
    auto loudness_at = [&](int volume) {
        const int channel = FSOUND_PlaySound(-1, sample);
        FSOUND_SetVolume(channel, volume);
        render(1024);  // the mixer glides to a new gain over its first pieces
        const Loudness l = render(4096);
        FSOUND_StopSound(channel);
        return l;
    };
    const Loudness full = loudness_at(255);
    // A 2D sample at volume 0.5 with group volume 1.0: 127 of 255.
    const Loudness half = loudness_at(127);
    EXPECT_GT(full.left, 100.0);
    EXPECT_NEAR(full.left / full.right, 1.0, 0.01) << "not panned";
    EXPECT_NEAR(half.left / full.left, 127.0 / 255.0, 0.005);
    EXPECT_NEAR(half.right / full.right, 127.0 / 255.0, 0.005);
}

TEST_F(OpenALLoopback, WavAndOggVorbisDecode)
{
    write_sine(folder / "stereo.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 0.25);
    write_sine(folder / "stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 0.25);
    for (const char* name : {"stereo.ogg", "stereo.wav"}) {
        FSOUND_SAMPLE* sample = FSOUND_Sample_Load(-1, (folder / name).c_str(), FSOUND_2D, 0);
        ASSERT_NE(sample, nullptr) << name;
        int frequency = 0;
        ASSERT_TRUE(FSOUND_Sample_GetDefaults(sample, &frequency, nullptr, nullptr, nullptr));
        EXPECT_EQ(frequency, kRate) << name;
        EXPECT_NEAR(FSOUND_Sample_GetLength(sample), 0.25 * kRate, 64) << name;
        const int channel = FSOUND_PlaySound(-1, sample);
        EXPECT_GT(render(2048).left, 100.0) << name;
        FSOUND_StopSound(channel);
        FSOUND_Sample_Free(sample);
    }
}

TEST_F(OpenALLoopback, BadFilesAreRefusedWithTheirCode)
{
    const std::string garbage = folder.write("garbage.wav", "this is not a sound file at all");
    const struct {
        std::string path;
        int code;
    } cases[] = {{folder / "missing.wav", FMOD_ERR_FILE_NOTFOUND}, {garbage, FMOD_ERR_FILE_FORMAT}};
    for (const auto& c : cases) {
        EXPECT_EQ(FSOUND_Sample_Load(-1, c.path.c_str(), FSOUND_2D, 0), nullptr) << c.path;
        EXPECT_EQ(FSOUND_GetError(), c.code) << c.path;
        EXPECT_EQ(FSOUND_Stream_OpenFile(c.path.c_str(), FSOUND_2D, 0), nullptr) << c.path;
        EXPECT_EQ(FSOUND_GetError(), c.code) << c.path;
    }
    EXPECT_FALSE(FSOUND_SetVolume(99, 10));
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INVALID_PARAM);
}

TEST_F(OpenALLoopback, FullChannelsGoToTheLowestPriorityBelowTheNewSound)
{
    FSOUND_SAMPLE* sample = FSOUND_Sample_Load(-1, (folder / "mono.wav").c_str(), FSOUND_2D, 0);
    ASSERT_NE(sample, nullptr);
    std::vector<int> used;
    for (int i = 0; i < 8; ++i) used.push_back(FSOUND_PlaySound(-1, sample));
    EXPECT_EQ(used, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(FSOUND_PlaySound(-1, sample), -1);
    EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_CHANNEL_ALLOC);
    ASSERT_TRUE(FSOUND_SetPriority(5, 0));
    EXPECT_EQ(FSOUND_PlaySound(-1, sample), 5);
    EXPECT_EQ(FSOUND_GetCurrentSample(5), sample);
}

TEST_F(OpenALLoopback, StreamPlayedToItsEndCallsTheEndCallbackAndKeepsItsSample)
{
    write_sine(folder / "short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 0.3);
    FSOUND_STREAM* stream = FSOUND_Stream_OpenFile((folder / "short.wav").c_str(), FSOUND_2D, 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(FSOUND_Stream_GetLengthMs(stream), 300);
    static std::atomic<int> ended{0};
    ended = 0;
    ASSERT_TRUE(FSOUND_Stream_SetEndCallback(
        stream, [](FSOUND_STREAM*, void*, int, void*) { return ++ended, false; }, nullptr));
    const int channel = FSOUND_Stream_Play(-1, stream);
    ASSERT_GE(channel, 0);
    EXPECT_EQ(FSOUND_GetCurrentSample(channel), FSOUND_Stream_GetSample(stream));
    EXPECT_GT(render(2048).left, 100.0);
    // Render well past its end while the layer's thread refills and reports.
    ASSERT_TRUE(corvane_test::eventually([&] {
        render(2048);
        return ended.load() == 1;
    }));
    EXPECT_EQ(FSOUND_GetCurrentSample(channel), FSOUND_Stream_GetSample(stream)) << "kept after the end";
    // Played again it starts from the beginning.
    EXPECT_GE(FSOUND_Stream_Play(-1, stream), 0);
    EXPECT_GT(render(2048).left, 100.0);
    EXPECT_TRUE(FSOUND_Stream_Stop(stream));
    EXPECT_TRUE(FSOUND_Stream_Close(stream));
}

}  // namespace
