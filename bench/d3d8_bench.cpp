// One frame of 1,000 small draws with state changes, drawn through the
// Direct3D layer and, for comparison, with raw OpenGL calls on the same
// renderer (Mesa's llvmpipe in headless runs).
//
// Each draw is 12 textured triangles from one static vertex buffer, with its
// own world matrix; the texture alternates between two every draw and
// blending toggles every 10 draws. A frame is clear, the 1,000 draws,
// present, and a 1x1 read-back that waits for the rendering; the first frame,
// which compiles the shaders, is not timed. Time per frame is reported; the
// layer's overhead is the ratio of the two benchmarks (goal: at most 1.25),
// both with llvmpipe's threads and with LP_NUM_THREADS=0 (everything on the
// calling thread). On a shared machine wall time mostly measures the other
// load: compare the counters too, cpu_ms (CPU time of all threads per frame)
// and switches (context switches per frame, which count the waits for the
// driver's threads). The raw frame keeps freed heap memory the way the
// Direct3D device sets the allocator up, so the two compare the same way
// whichever runs first.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/d3d8/d3d8.h"

namespace {

using namespace d3d8;

constexpr int kSize = 256;
constexpr int kDraws = 1000;
constexpr int kTrianglesPerDraw = 12;

struct Vertex {
    float x, y, z;
    float u, v;
};

std::vector<Vertex> scene_vertices()
{
    // A small fan-like ring of 12 triangles around the origin, radius 0.05.
    std::vector<Vertex> vertices;
    for (int i = 0; i < kTrianglesPerDraw; ++i) {
        const float a0 = float(i) / kTrianglesPerDraw * 6.2831853f;
        const float a1 = float(i + 1) / kTrianglesPerDraw * 6.2831853f;
        vertices.push_back({0, 0, 0.5f, 0.5f, 0.5f});
        vertices.push_back({0.05f * std::cos(a0), 0.05f * std::sin(a0), 0.5f, std::cos(a0), std::sin(a0)});
        vertices.push_back({0.05f * std::cos(a1), 0.05f * std::sin(a1), 0.5f, std::cos(a1), std::sin(a1)});
    }
    return vertices;
}

// World matrix of draw i: a translation over a 40x25 grid.
void world_matrix(int i, float m[16])
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    m[12] = -0.95f + 0.048f * float(i % 40);
    m[13] = -0.95f + 0.076f * float(i / 40);
}

SDL_Window* make_window()
{
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    return SDL_CreateWindow("bench", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

// Reads a pixel of the window, which waits until the frame has reached it.
void finish()
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    benchmark::DoNotOptimize(pixel[0]);
}

// Process-wide figures of the timed frames: the CPU time of every thread (the
// driver's included) and the context switches, which count the waits for the
// driver's threads. Both are less disturbed by other load than wall time.
class ProcessCounters {
public:
    ProcessCounters() { getrusage(RUSAGE_SELF, &start_); }

    void report(benchmark::State& state) const
    {
        rusage end{};
        getrusage(RUSAGE_SELF, &end);
        const double frames = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
        state.counters["cpu_ms"] = (seconds(end) - seconds(start_)) * 1000.0 / frames;
        state.counters["switches"] = double(end.ru_nvcsw + end.ru_nivcsw - start_.ru_nvcsw - start_.ru_nivcsw) / frames;
    }

private:
    static double seconds(const rusage& usage)
    {
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    }

    rusage start_{};
};

void BM_Direct3DFrame(benchmark::State& state)
{
    SDL_Window* window = make_window();
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = 1;
    parameters.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice8* device = nullptr;
    if (!d3d || d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0, &parameters, &device) != D3D_OK) {
        state.SkipWithError("no device");
        return;
    }
    const std::vector<Vertex> vertices = scene_vertices();
    IDirect3DVertexBuffer8* buffer = nullptr;
    device->CreateVertexBuffer(UINT(vertices.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer);
    BYTE* data = nullptr;
    buffer->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
    buffer->Unlock();
    IDirect3DTexture8* textures[2] = {};
    for (int t = 0; t < 2; ++t) {
        device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[t]);
        D3DLOCKED_RECT locked{};
        textures[t]->LockRect(0, &locked, nullptr, 0);
        for (int i = 0; i < 64; ++i) static_cast<DWORD*>(locked.pBits)[i] = t ? 0x80FF8000 : 0xFF2080FF;
        textures[t]->UnlockRect(0);
    }
    const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3),
                                 D3DVSD_REG(D3DVSDE_TEXCOORD0, D3DVSDT_FLOAT2), D3DVSD_END()};
    DWORD shader = 0;
    device->CreateVertexShader(declaration, nullptr, &shader, 0);
    device->SetVertexShader(shader);
    device->SetStreamSource(0, buffer, sizeof(Vertex));
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    D3DMATRIX world{};
    const auto frame = [&] {
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000060, 1.0f, 0);
        for (int i = 0; i < kDraws; ++i) {
            world_matrix(i, &world.m[0][0]);
            device->SetTransform(D3DTS_WORLD, &world);
            device->SetTexture(0, textures[i & 1]);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, (i / 10) & 1);
            device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, kTrianglesPerDraw);
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        finish();
    };
    frame();  // the first frame compiles the shaders and is not timed
    const ProcessCounters counters;
    for (auto _ : state) frame();
    counters.report(state);
    state.SetItemsProcessed(state.iterations() * kDraws);
    device->SetTexture(0, nullptr);
    textures[0]->Release();
    textures[1]->Release();
    buffer->Release();
    device->Release();
    d3d->Release();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_Direct3DFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

GLuint compile(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The same scene written directly against OpenGL, as lean as a hand-written renderer would be.
void BM_RawGlFrame(benchmark::State& state)
{
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
    SDL_Window* window = make_window();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        state.SkipWithError("no context");
        return;
    }
    SDL_GL_SetSwapInterval(0);
    const GLuint program = glCreateProgram();
    const GLuint vs = compile(GL_VERTEX_SHADER,
                              "#version 330 core\nlayout(location=0) in vec3 p;\nlayout(location=1) in vec2 t;\n"
                              "uniform mat4 world;\nout vec2 uv;\nvoid main(){ uv = t; gl_Position = world * "
                              "vec4(p, 1.0); }\n");
    const GLuint fs = compile(GL_FRAGMENT_SHADER,
                              "#version 330 core\nin vec2 uv;\nuniform sampler2D tex;\nout vec4 colour;\nvoid "
                              "main(){ colour = texture(tex, uv); }\n");
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glUseProgram(program);
    const GLint world_location = glGetUniformLocation(program, "world");
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    const std::vector<Vertex> vertices = scene_vertices();
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    GLuint textures[2];
    glGenTextures(2, textures);
    for (int t = 0; t < 2; ++t) {
        std::vector<unsigned> texels(64, t ? 0x80FF8000 : 0xFF2080FF);
        glBindTexture(GL_TEXTURE_2D, textures[t]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, kSize, kSize);
    float world[16];
    const auto frame = [&] {
        glClearColor(0, 0, 0.375f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < kDraws; ++i) {
            world_matrix(i, world);
            glUniformMatrix4fv(world_location, 1, GL_FALSE, world);
            glBindTexture(GL_TEXTURE_2D, textures[i & 1]);
            if (i % 10 == 0) ((i / 10) & 1) ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            glDrawArrays(GL_TRIANGLES, 0, kTrianglesPerDraw * 3);
        }
        SDL_GL_SwapWindow(window);
        finish();
    };
    frame();
    const ProcessCounters counters;
    for (auto _ : state) frame();
    counters.report(state);
    state.SetItemsProcessed(state.iterations() * kDraws);
    glDeleteTextures(2, textures);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_RawGlFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
