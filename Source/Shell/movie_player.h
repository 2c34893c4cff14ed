#pragma once

#include <string>

#include "platform/dshow/dshow.h"

class RenderWindow;

// One movie played through a filter graph into the main window: as a child of
// it when the game runs in a window, else full screen. Lives only inside
// Application::play_movie. Main thread only.
class MoviePlayer {
public:
    // Builds the graph for `file` and starts it. Throws std::runtime_error
    // "Unable to play \"<file>\"" when the name is longer than 259 characters,
    // no graph can be made, the file cannot be rendered, an interface is missing
    // or the graph does not run; whatever was obtained is released.
    MoviePlayer(RenderWindow& window, const std::string& file,
                const dshow::GraphFactory& factory = dshow::CoCreateInstance);
    // Stops the movie, gives the window back and releases the graph.
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    bool is_playing() const noexcept { return playing_; }
    // One service step: polls the graph for 10 ms, ends the movie when it is
    // complete or when a full-screen movie lost the screen, and mutes a movie
    // in a window while the program is not in front.
    void update();
    bool has_focus() const;

private:
    // Releases the interface it holds when given another or destroyed.
    template <class T>
    class Held {
    public:
        Held() = default;
        ~Held() { reset(); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        void reset()
        {
            if (p_ != nullptr) p_->Release();
            p_ = nullptr;
        }
        void** receive()
        {
            reset();
            return reinterpret_cast<void**>(&p_);
        }
        T* operator->() const { return p_; }
        T* get() const { return p_; }
        explicit operator bool() const { return p_ != nullptr; }

    private:
        T* p_ = nullptr;
    };

    [[noreturn]] void fail();
    void release_all();

    RenderWindow& window_;
    std::string file_;
    bool playing_ = false;
    bool had_focus_ = true;
    bool restore_window_ = true;
    Held<dshow::IVideoWindow> video_window_;
    Held<dshow::IMediaEvent> media_event_;
    Held<dshow::IMediaControl> media_control_;
    Held<dshow::IBasicAudio> basic_audio_;
    Held<dshow::IGraphBuilder> graph_;
};
