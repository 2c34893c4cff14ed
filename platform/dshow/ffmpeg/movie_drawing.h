#pragma once

#include <functional>
#include <memory>

#include "platform/dshow/ffmpeg/movie_decoder.h"

namespace dshow::ffmpeg {

// A part of the window's client area in pixels; an empty one means all of it.
struct Area {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Draws movie pictures into an OpenGL-capable SDL window through an OpenGL
// context of its own: whatever context was current before a draw is current
// again after it, with its state untouched. Main thread only.
class MovieDrawing {
public:
    // Throws std::runtime_error when no OpenGL context can be made on the window.
    explicit MovieDrawing(void* window);
    ~MovieDrawing();
    MovieDrawing(const MovieDrawing&) = delete;
    MovieDrawing& operator=(const MovieDrawing&) = delete;

    // Clears the area to black, draws the picture scaled to fit it with its
    // shape kept (black bars), and shows the window's frame.
    void draw(const VideoFrame& frame, Area area);
    // Only the upload and the draw, without showing: for measuring.
    void render(const VideoFrame& frame, Area area);

private:
    struct Gl;
    void* window_;
    void* context_ = nullptr;
    std::unique_ptr<Gl> gl_;
};

namespace testing {
// Test seam: called after each picture is drawn and before it is shown, with the
// movie's context current, so a test can read pixels back (glReadPixels).
void set_frame_probe(std::function<void()> probe);
}  // namespace testing

}  // namespace dshow::ffmpeg
