#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/dshow/ffmpeg/movie_drawing.h"
#include "tests/application/application_support.h"

// A named namespace keeps the using-directive for dshow to this file when
// several test files are compiled together.
namespace movie_playback_test {
namespace {

using namespace application_test;
using namespace dshow;

// A point of testsrc's colour pattern, in the clip's pixels from the top left.
constexpr int kProbeX = 40;
constexpr int kProbeY = 60;

// Movies on the FFmpeg graph: a half-second clip of testsrc at 320 x 240 with a
// sine tone, made with the ffmpeg tool for the test, and the clip's first
// picture as the tool decodes it, for comparison.
class MoviePlaybackTest : public ApplicationTest {
protected:
    static void SetUpTestSuite()
    {
        clip_folder = new corvane_test::TempFolder;
        const std::string clip = (*clip_folder) / "clip.avi";
        const std::string first = (*clip_folder) / "first.rgba";
        const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=0.5 "
                                 "-f lavfi -i sine=frequency=440:duration=0.5 -c:v mpeg4 -q:v 2 -c:a pcm_s16le '" +
                                 clip + "' && ffmpeg -v error -y -i '" + clip +
                                 "' -frames:v 1 -f rawvideo -pix_fmt rgba '" + first + "'";
        made = std::system(make.c_str()) == 0;
    }
    static void TearDownTestSuite()
    {
        delete clip_folder;
        clip_folder = nullptr;
    }

    MoviePlaybackTest()
    {
        add_window();
        win32::testing::set_debug_output_sink([this](std::string_view text) { lines.emplace_back(text); });
    }
    ~MoviePlaybackTest() override
    {
        win32::testing::set_debug_output_sink({});
        ffmpeg::testing::set_frame_probe({});
    }

    static std::string clip() { return (*clip_folder) / "clip.avi"; }
    // The clip's first picture at the probe point, as the ffmpeg tool decodes it.
    static std::array<int, 3> expected_probe()
    {
        std::ifstream file((*clip_folder) / "first.rgba", std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::size_t at = (static_cast<std::size_t>(kProbeY) * 320 + kProbeX) * 4;
        if (bytes.size() < at + 4) return {-1, -1, -1};
        return {static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1]),
                static_cast<unsigned char>(bytes[at + 2])};
    }

    static inline corvane_test::TempFolder* clip_folder = nullptr;
    static inline bool made = false;
    std::vector<std::string> lines;
};

TEST_F(MoviePlaybackTest, AClipPlaysToCompletionAndShowsItsPictures)
{
    ASSERT_TRUE(made) << "the ffmpeg tool could not make the clip";
    std::vector<std::array<int, 3>> probes;
    ffmpeg::testing::set_frame_probe([&] {
        unsigned char pixel[4] = {};
        glReadPixels(kProbeX, 240 - 1 - kProbeY, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        probes.push_back({pixel[0], pixel[1], pixel[2]});
    });

    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID::FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID::IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    const std::string path = clip();
    const std::u16string name(path.begin(), path.end());
    ASSERT_EQ(graph->RenderFile(name.c_str(), nullptr), S_OK);
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    IVideoWindow* video = nullptr;
    ASSERT_EQ(graph->QueryInterface(IID::IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID::IMediaEvent, reinterpret_cast<void**>(&events)), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID::IVideoWindow, reinterpret_cast<void**>(&video)), S_OK);
    video->put_Owner(application->window()->handle());
    video->SetWindowPosition(0, 0, 320, 240);
    video->put_AutoShow(OATRUE);

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(control->Run(), S_OK);
    LONG event = 0;
    HRESULT result = E_ABORT;
    while (result != S_OK && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        result = events->WaitForCompletion(10, &event);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(event, EC_COMPLETE);
    EXPECT_GE(seconds, 0.45);
    control->Stop();
    for (dshow::IUnknown* held : std::initializer_list<dshow::IUnknown*>{video, events, control, graph}) held->Release();

    ASSERT_GE(probes.size(), 2u);
    const std::array<int, 3> expected = expected_probe();
    for (int channel = 0; channel < 3; ++channel) EXPECT_NEAR(probes[0][channel], expected[channel], 24) << channel;
}

TEST_F(MoviePlaybackTest, TheApplicationPlaysAClipAndSkipsAFileThatIsNoMovie)
{
    ASSERT_TRUE(made) << "the ffmpeg tool could not make the clip";
    application->play_movie(clip());
    EXPECT_TRUE(lines.empty());

    const std::string broken = folder.write("broken.avi", "This is a text file, not a movie.\n");
    application->play_movie(broken);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Unable to play \"" + broken + "\""), std::string::npos);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace movie_playback_test
