// The filter graph over FFmpeg: RenderFile opens and proves the file, Run starts
// the movie's clock, and each WaitForCompletion draws the picture that is due
// into the window (through an OpenGL context of its own, so the render device's
// state is never touched) and keeps the OpenAL source fed.

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/dshow/dshow.h"
#include "platform/dshow/ffmpeg/movie_decoder.h"
#include "platform/dshow/ffmpeg/movie_drawing.h"
#include "platform/win32/path.h"

namespace dshow {
namespace {

using Clock = std::chrono::steady_clock;

std::string utf8(const char16_t* text)
{
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        const char32_t c = *text;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The movie's own OpenAL source, fed with buffers as the sound is decoded. Without
// a current OpenAL context (no sound device) the movie is silent.
class MovieSound {
public:
    MovieSound()
    {
        if (alcGetCurrentContext() == nullptr) return;
        alGetError();
        alGenSources(1, &source_);
        if (alGetError() != AL_NO_ERROR) source_ = 0;
    }
    ~MovieSound()
    {
        if (source_ == 0) return;
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
        if (!free_.empty()) alDeleteBuffers(static_cast<ALsizei>(free_.size()), free_.data());
        if (!queued_.empty()) alDeleteBuffers(static_cast<ALsizei>(queued_.size()), queued_.data());
    }
    MovieSound(const MovieSound&) = delete;
    MovieSound& operator=(const MovieSound&) = delete;

    bool on() const noexcept { return source_ != 0; }

    void queue(const std::int16_t* samples, std::size_t frames, int channels, int rate)
    {
        if (source_ == 0 || frames == 0) return;
        recycle();
        ALuint buffer = 0;
        if (!free_.empty()) {
            buffer = free_.back();
            free_.pop_back();
        } else {
            alGenBuffers(1, &buffer);
        }
        alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples,
                     static_cast<ALsizei>(frames * static_cast<std::size_t>(channels) * sizeof(std::int16_t)), rate);
        alSourceQueueBuffers(source_, 1, &buffer);
        queued_.push_back(buffer);
        if (running_) keep_playing();
    }
    void start()
    {
        running_ = true;
        keep_playing();
    }
    void stop()
    {
        running_ = false;
        if (source_ != 0) alSourceStop(source_);
    }
    // Hundredths of a decibel: 0 is full gain, -10000 silence.
    void set_volume(LONG volume)
    {
        if (source_ == 0) return;
        const LONG clamped = std::clamp<LONG>(volume, -10000, 0);
        alSourcef(source_, AL_GAIN, clamped <= -10000 ? 0.0f : std::pow(10.0f, static_cast<float>(clamped) / 2000.0f));
    }
    void service()
    {
        recycle();
        if (running_) keep_playing();
    }

private:
    void recycle()
    {
        ALint done = 0;
        alGetSourcei(source_, AL_BUFFERS_PROCESSED, &done);
        while (done-- > 0) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source_, 1, &buffer);
            std::erase(queued_, buffer);
            free_.push_back(buffer);
        }
    }
    // A source that ran dry while the picture still goes on starts again.
    void keep_playing()
    {
        ALint state = 0;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING && !queued_.empty()) alSourcePlay(source_);
    }

    ALuint source_ = 0;
    bool running_ = false;
    std::vector<ALuint> free_;
    std::vector<ALuint> queued_;
};

class FFmpegGraph final : public IGraphBuilder,
                          public IMediaControl,
                          public IMediaEvent,
                          public IVideoWindow,
                          public IBasicAudio {
public:
    HRESULT QueryInterface(IID iid, void** out) override
    {
        if (out == nullptr) return E_POINTER;
        // Without a sound device there is no sound to set the volume of.
        *out = iid == IID::IBasicAudio && (!sound_ || !sound_->on()) ? nullptr : interface_pointer(this, iid);
        if (*out == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override
    {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT RenderFile(const char16_t* file, const char16_t*) override
    {
        if (file == nullptr) return E_POINTER;
        if (decoder_) return VFW_E_WRONG_STATE;
        try {
            sound_ = std::make_unique<MovieSound>();
            decoder_ = std::make_unique<ffmpeg::MovieDecoder>(win32::resolve_path(utf8(file)), sound_->on());
        } catch (const std::exception&) {
            decoder_.reset();
            sound_.reset();
            return VFW_E_UNSUPPORTED_STREAM;
        }
        return S_OK;
    }

    HRESULT Run() override
    {
        if (!decoder_) return VFW_E_WRONG_STATE;
        if (running_) return S_OK;
        running_ = true;
        start_ = Clock::now() - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(paused_at_));
        if (autoshow_) visible_ = true;
        if (!have_frame_) have_frame_ = next_picture();
        sound_->start();
        return S_OK;
    }
    HRESULT Stop() override
    {
        if (running_) paused_at_ = elapsed();
        running_ = false;
        if (sound_) sound_->stop();
        return S_OK;
    }

    HRESULT WaitForCompletion(LONG timeout_ms, LONG* event_code) override
    {
        if (event_code == nullptr) return E_POINTER;
        *event_code = 0;
        if (!running_) return VFW_E_WRONG_STATE;
        const auto deadline = Clock::now() + std::chrono::milliseconds(std::max<LONG>(timeout_ms, 0));
        for (;;) {
            service();
            if (complete()) {
                *event_code = EC_COMPLETE;
                return S_OK;
            }
            const double wait = std::min(next_due() - elapsed(),
                                         std::chrono::duration<double>(deadline - Clock::now()).count());
            if (wait <= 0) return E_ABORT;
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
    }

    HRESULT put_Visible(OABool visible) override
    {
        visible_ = visible != OAFALSE;
        return S_OK;
    }
    HRESULT put_WindowStyle(LONG) override { return S_OK; }
    HRESULT put_WindowStyleEx(LONG) override { return S_OK; }
    HRESULT put_MessageDrain(OAHWND window) override
    {
        drain_ = window;
        return S_OK;
    }
    HRESULT put_Owner(OAHWND window) override
    {
        owner_ = window;
        return S_OK;
    }
    HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override
    {
        if (width < 0 || height < 0) return E_INVALIDARG;
        area_ = {left, top, width, height};
        return S_OK;
    }
    HRESULT put_AutoShow(OABool show) override
    {
        autoshow_ = show != OAFALSE;
        return S_OK;
    }
    HRESULT put_Caption(const char16_t*) override { return S_OK; }
    HRESULT put_FullScreenMode(OABool full_screen) override
    {
        full_screen_ = full_screen != OAFALSE;
        return S_OK;
    }
    HRESULT get_FullScreenMode(OABool* full_screen) override
    {
        if (full_screen == nullptr) return E_POINTER;
        *full_screen = full_screen_ ? OATRUE : OAFALSE;
        return S_OK;
    }
    HRESULT put_Volume(LONG volume) override
    {
        if (volume < -10000 || volume > 0) return E_INVALIDARG;
        sound_->set_volume(volume);
        return S_OK;
    }

private:
    ~FFmpegGraph() = default;

    double elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
    double next_due() const { return have_next_ ? next_.time : frame_.time + frame_.duration; }
    bool complete() const { return !have_next_ && ended_ && elapsed() >= frame_.time + frame_.duration; }

    // Reads the picture after the current one into next_.
    bool next_picture()
    {
        const ffmpeg::SoundSink sink = [this](const std::int16_t* samples, std::size_t frames, int channels, int rate) {
            sound_->queue(samples, frames, channels, rate);
        };
        ffmpeg::VideoFrame& target = have_frame_ ? next_ : frame_;
        if (decoder_->next_frame(target, sink)) return true;
        ended_ = true;
        return false;
    }

    // Moves on to the picture that is due and draws it when it changed.
    void service()
    {
        if (!have_next_ && !ended_) have_next_ = next_picture();
        bool changed = !drawn_;
        while (have_next_ && next_.time <= elapsed()) {
            std::swap(frame_, next_);
            changed = true;
            have_next_ = next_picture();
        }
        sound_->service();
        if (changed && visible_) draw();
    }

    void draw()
    {
        void* window = owner_ != nullptr ? owner_ : drain_;
        if (window == nullptr) return;
        if (!drawing_) drawing_ = std::make_unique<ffmpeg::MovieDrawing>(window);
        const ffmpeg::Area area = owner_ != nullptr && !full_screen_ && area_.width > 0 ? area_ : ffmpeg::Area{};
        drawing_->draw(frame_, area);
        drawn_ = true;
    }

    ULONG references_ = 0;
    std::unique_ptr<MovieSound> sound_;
    std::unique_ptr<ffmpeg::MovieDecoder> decoder_;
    std::unique_ptr<ffmpeg::MovieDrawing> drawing_;
    ffmpeg::VideoFrame frame_;  // the picture shown now
    ffmpeg::VideoFrame next_;   // the one after it
    bool have_frame_ = false;
    bool have_next_ = false;
    bool ended_ = false;
    bool drawn_ = false;
    bool running_ = false;
    Clock::time_point start_{};
    double paused_at_ = 0;
    bool visible_ = false;
    bool autoshow_ = true;
    bool full_screen_ = false;
    OAHWND owner_ = nullptr;
    OAHWND drain_ = nullptr;
    ffmpeg::Area area_{};
};

}  // namespace

HRESULT CoCreateInstance(CLSID clsid, IUnknown* outer, DWORD, IID iid, void** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr || clsid != CLSID::FilterGraph) return E_NOINTERFACE;
    auto* graph = new FFmpegGraph;
    graph->AddRef();
    const HRESULT result = graph->QueryInterface(iid, out);
    graph->Release();
    return result;
}

}  // namespace dshow
