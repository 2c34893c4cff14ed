#include "Source/Shell/movie_player.h"

#include <SDL.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "Source/Shell/render_window.h"

using namespace dshow;

namespace {

// The longest file name the graph takes (a buffer of 260 UTF-16 units).
constexpr std::size_t kLongestName = 259;

// The name as UTF-16: the game's names are Windows-1252 text, whose bytes up to
// 0xFF are the first 256 code points apart from 0x80 to 0x9F, which names do not use.
std::u16string wide(const std::string& text)
{
    std::u16string result;
    result.reserve(text.size());
    for (const char c : text) result.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return result;
}

}  // namespace

MoviePlayer::MoviePlayer(RenderWindow& window, const std::string& file, const GraphFactory& factory)
    : window_(window), file_(file)
{
    if (file.size() > kLongestName) fail();
    const std::u16string name = wide(file);
    if (FAILED(factory(CLSID::FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID::IGraphBuilder, graph_.receive())) ||
        !graph_)
        fail();
    if (FAILED(graph_->RenderFile(name.c_str(), nullptr))) fail();
    if (graph_->QueryInterface(IID::IMediaControl, media_control_.receive()) != S_OK ||
        graph_->QueryInterface(IID::IMediaEvent, media_event_.receive()) != S_OK ||
        graph_->QueryInterface(IID::IVideoWindow, video_window_.receive()) != S_OK)
        fail();
    if (graph_->QueryInterface(IID::IBasicAudio, basic_audio_.receive()) != S_OK) basic_audio_.reset();

    const OAHWND main = window_.handle();
    video_window_->put_Visible(OAFALSE);
    video_window_->put_WindowStyleEx(0);
    video_window_->put_MessageDrain(main);
    if (window_.windowed()) {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(static_cast<SDL_Window*>(main), &width, &height);
        video_window_->put_Owner(main);
        video_window_->put_WindowStyle(WS_CHILD);
        video_window_->SetWindowPosition(0, 0, width, height);
        video_window_->put_AutoShow(OATRUE);
    } else {
        video_window_->put_Owner(nullptr);
        video_window_->put_WindowStyle(WS_DISABLED);
        video_window_->put_AutoShow(OAFALSE);
    }
    video_window_->put_Caption(u"Corvane Video Window");
    if (!window_.windowed()) {
        video_window_->put_Visible(OAFALSE);
        video_window_->put_FullScreenMode(OATRUE);
        video_window_->put_Visible(OATRUE);
    }
    if (FAILED(media_control_->Run())) fail();
    playing_ = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void MoviePlayer::fail()
{
    release_all();
    throw std::runtime_error("Unable to play \"" + file_ + "\"");
}

void MoviePlayer::release_all()
{
    graph_.reset();
    basic_audio_.reset();
    media_control_.reset();
    media_event_.reset();
    video_window_.reset();
}

MoviePlayer::~MoviePlayer()
{
    if (playing_) media_control_->Stop();
    video_window_->put_FullScreenMode(OAFALSE);
    video_window_->put_MessageDrain(nullptr);
    video_window_->put_Visible(OAFALSE);
    if (!window_.windowed() && restore_window_) SDL_RestoreWindow(static_cast<SDL_Window*>(window_.handle()));
    release_all();
}

bool MoviePlayer::has_focus() const
{
    return SDL_GetKeyboardFocus() == static_cast<SDL_Window*>(window_.handle()) || window_.is_active();
}

void MoviePlayer::update()
{
    if (!playing_) return;
    LONG event = 0;
    if (media_event_->WaitForCompletion(10, &event) == S_OK && event == EC_COMPLETE) playing_ = false;
    const bool focus = has_focus();
    if (!window_.windowed()) {
        OABool full_screen = OATRUE;
        video_window_->get_FullScreenMode(&full_screen);
        if (full_screen == OAFALSE) {
            if (focus) {
                video_window_->put_FullScreenMode(OATRUE);
            } else {
                video_window_->put_Visible(OAFALSE);
                media_control_->Stop();
                playing_ = false;
                restore_window_ = false;
            }
        }
    } else if (basic_audio_) {
        if (focus && !had_focus_) basic_audio_->put_Volume(0);
        if (!focus && had_focus_) basic_audio_->put_Volume(-10000);
    }
    had_focus_ = has_focus();
}
