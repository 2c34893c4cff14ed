#include "platform/dshow/ffmpeg/movie_drawing.h"

#include <SDL.h>

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace dshow::ffmpeg {
namespace {

std::function<void()>& probe()
{
    static std::function<void()> instance;
    return instance;
}

const char* const kVertexShader = R"(#version 330 core
uniform vec4 u_rect;  // x, y, width, height in clip space
out vec2 v_uv;
void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    v_uv = vec2(corner.x, 1.0 - corner.y);
    gl_Position = vec4(u_rect.xy + corner * u_rect.zw, 0.0, 1.0);
}
)";

const char* const kFragmentShader = R"(#version 330 core
uniform sampler2D u_picture;
in vec2 v_uv;
out vec4 colour;
void main() { colour = vec4(texture(u_picture, v_uv).rgb, 1.0); }
)";

GLuint compile(GLenum kind, const char* text)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteShader(shader);
        throw std::runtime_error("the movie shader does not compile");
    }
    return shader;
}

// Makes the movie's context current for a scope and puts the caller's back.
class CurrentContext {
public:
    CurrentContext(void* window, void* context)
        : window_(SDL_GL_GetCurrentWindow()), context_(SDL_GL_GetCurrentContext())
    {
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), static_cast<SDL_GLContext>(context));
    }
    ~CurrentContext() { SDL_GL_MakeCurrent(window_, context_); }
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

}  // namespace

struct MovieDrawing::Gl {
    GLuint program = 0;
    GLuint vertex_array = 0;
    GLuint texture = 0;
    GLint rect = -1;
    int texture_width = 0;
    int texture_height = 0;
};

MovieDrawing::MovieDrawing(void* window) : window_(window), gl_(std::make_unique<Gl>())
{
    SDL_Window* const previous_window = SDL_GL_GetCurrentWindow();
    SDL_GLContext const previous = SDL_GL_GetCurrentContext();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    context_ = SDL_GL_CreateContext(static_cast<SDL_Window*>(window));
    if (context_ == nullptr) {
        SDL_GL_MakeCurrent(previous_window, previous);
        throw std::runtime_error(std::string("no OpenGL context for the movie: ") + SDL_GetError());
    }
    SDL_GL_MakeCurrent(previous_window, previous);
    CurrentContext current(window_, context_);
    GLuint vertex = 0;
    GLuint fragment = 0;
    try {
        vertex = compile(GL_VERTEX_SHADER, kVertexShader);
        fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    } catch (...) {
        if (vertex != 0) glDeleteShader(vertex);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
        throw;
    }
    gl_->program = glCreateProgram();
    glAttachShader(gl_->program, vertex);
    glAttachShader(gl_->program, fragment);
    glLinkProgram(gl_->program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    gl_->rect = glGetUniformLocation(gl_->program, "u_rect");
    glGenVertexArrays(1, &gl_->vertex_array);
    glGenTextures(1, &gl_->texture);
    glBindTexture(GL_TEXTURE_2D, gl_->texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

MovieDrawing::~MovieDrawing()
{
    {
        CurrentContext current(window_, context_);
        glDeleteTextures(1, &gl_->texture);
        glDeleteVertexArrays(1, &gl_->vertex_array);
        glDeleteProgram(gl_->program);
    }
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
}

void MovieDrawing::render(const VideoFrame& frame, Area area)
{
    int window_width = 0;
    int window_height = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &window_width, &window_height);
    if (area.width <= 0 || area.height <= 0) area = {0, 0, window_width, window_height};
    glViewport(0, 0, window_width, window_height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (frame.width <= 0 || frame.height <= 0 || window_width <= 0 || window_height <= 0) return;

    glBindTexture(GL_TEXTURE_2D, gl_->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (frame.width != gl_->texture_width || frame.height != gl_->texture_height) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frame.width, frame.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     frame.rgba.data());
        gl_->texture_width = frame.width;
        gl_->texture_height = frame.height;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE,
                        frame.rgba.data());
    }

    // The largest rectangle of the picture's shape inside the area, centred.
    const double scale = std::min(static_cast<double>(area.width) / frame.width,
                                  static_cast<double>(area.height) / frame.height);
    const double width = frame.width * scale;
    const double height = frame.height * scale;
    const double left = area.left + (area.width - width) / 2;
    const double top = area.top + (area.height - height) / 2;
    const double bottom = window_height - (top + height);  // OpenGL counts rows from the bottom
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(gl_->program);
    glUniform4f(gl_->rect, static_cast<float>(left * 2 / window_width - 1),
                static_cast<float>(bottom * 2 / window_height - 1), static_cast<float>(width * 2 / window_width),
                static_cast<float>(height * 2 / window_height));
    glBindVertexArray(gl_->vertex_array);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void MovieDrawing::draw(const VideoFrame& frame, Area area)
{
    CurrentContext current(window_, context_);
    render(frame, area);
    if (probe()) probe()();
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

namespace testing {

void set_frame_probe(std::function<void()> probe_function) { probe() = std::move(probe_function); }

}  // namespace testing
}  // namespace dshow::ffmpeg
