#include "platform/dshow/ffmpeg/movie_decoder.h"

#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace dshow::ffmpeg {
namespace {

struct FormatClose {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScaleFree {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct ResampleFree {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

std::unique_ptr<AVCodecContext, CodecFree> open_codec(AVStream* stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) return nullptr;
    std::unique_ptr<AVCodecContext, CodecFree> context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) return nullptr;
    context->pkt_timebase = stream->time_base;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
    return context;
}

}  // namespace

struct MovieDecoder::Streams {
    std::unique_ptr<AVFormatContext, FormatClose> format;
    std::unique_ptr<AVCodecContext, CodecFree> video;
    std::unique_ptr<AVCodecContext, CodecFree> sound;
    int video_index = -1;
    int sound_index = -1;
    std::unique_ptr<AVFrame, FrameFree> picture{av_frame_alloc()};
    std::unique_ptr<AVFrame, FrameFree> samples{av_frame_alloc()};
    std::unique_ptr<AVPacket, PacketFree> packet{av_packet_alloc()};
    std::unique_ptr<SwsContext, ScaleFree> scale;
    std::unique_ptr<SwrContext, ResampleFree> resample;
    std::vector<std::int16_t> sound_buffer;
    int sound_channels = 0;
    double frame_duration = 1.0 / 25.0;
    bool input_done = false;   // every packet read
    bool video_flushed = false;  // the decoder was told the input ended
    // The first picture, decoded by the constructor to prove the file; handed out first.
    bool first_waiting = false;
    VideoFrame first;

    bool receive_picture(VideoFrame& frame);
    void decode_sound(const SoundSink& sink);
    bool read_picture(VideoFrame& frame, const SoundSink& sink);
};

MovieDecoder::MovieDecoder(const std::string& path, bool sound) : streams_(std::make_unique<Streams>())
{
    Streams& s = *streams_;
    if (!s.picture || !s.samples || !s.packet) throw std::runtime_error("out of memory for the movie");
    // A file that is no movie is reported by the caller; FFmpeg's own warnings stay quiet.
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("cannot open the movie file");
    s.format.reset(format);
    if (avformat_find_stream_info(format, nullptr) < 0) throw std::runtime_error("cannot read the movie's streams");
    s.video_index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (s.video_index < 0) throw std::runtime_error("the movie has no picture");
    AVStream* video = format->streams[s.video_index];
    s.video = open_codec(video);
    if (!s.video || s.video->width <= 0 || s.video->height <= 0)
        throw std::runtime_error("the movie's pictures cannot be decoded");
    const AVRational rate = av_guess_frame_rate(format, video, nullptr);
    if (rate.num > 0 && rate.den > 0) s.frame_duration = av_q2d(av_inv_q(rate));
    if (sound) {
        s.sound_index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, s.video_index, nullptr, 0);
        if (s.sound_index >= 0) s.sound = open_codec(format->streams[s.sound_index]);
        if (s.sound) {
            s.sound_channels = s.sound->ch_layout.nb_channels >= 2 ? 2 : 1;
            AVChannelLayout out_layout;
            av_channel_layout_default(&out_layout, s.sound_channels);
            SwrContext* resample = nullptr;
            if (swr_alloc_set_opts2(&resample, &out_layout, AV_SAMPLE_FMT_S16, s.sound->sample_rate,
                                    &s.sound->ch_layout, s.sound->sample_fmt, s.sound->sample_rate, 0,
                                    nullptr) < 0 ||
                swr_init(resample) < 0) {
                swr_free(&resample);
                s.sound.reset();  // a movie whose sound cannot be converted plays silent
            } else {
                s.resample.reset(resample);
            }
        }
        if (!s.sound) s.sound_index = -1;
    }
    // The first picture proves that the file can be played.
    if (!s.read_picture(s.first, SoundSink())) throw std::runtime_error("the movie has no picture that decodes");
    s.first_waiting = true;
}

MovieDecoder::~MovieDecoder() = default;

int MovieDecoder::width() const noexcept { return streams_->video->width; }
int MovieDecoder::height() const noexcept { return streams_->video->height; }

bool MovieDecoder::next_frame(VideoFrame& frame, const SoundSink& sink)
{
    Streams& s = *streams_;
    if (s.first_waiting) {
        s.first_waiting = false;
        std::swap(frame, s.first);
        return true;
    }
    return s.read_picture(frame, sink);
}

bool MovieDecoder::Streams::receive_picture(VideoFrame& frame)
{
    if (avcodec_receive_frame(video.get(), picture.get()) < 0) return false;
    const int width = picture->width;
    const int height = picture->height;
    scale.reset(sws_getCachedContext(scale.release(), width, height, static_cast<AVPixelFormat>(picture->format),
                                     width, height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scale) {
        av_frame_unref(picture.get());
        return false;
    }
    frame.width = width;
    frame.height = height;
    frame.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::uint8_t* planes[1] = {frame.rgba.data()};
    const int strides[1] = {width * 4};
    sws_scale(scale.get(), picture->data, picture->linesize, 0, height, planes, strides);
    const AVRational base = format->streams[video_index]->time_base;
    const std::int64_t stamp = picture->best_effort_timestamp;
    frame.time = stamp == AV_NOPTS_VALUE ? frame.time + frame.duration : av_q2d(base) * static_cast<double>(stamp);
    frame.duration = picture->pkt_duration > 0 ? av_q2d(base) * static_cast<double>(picture->pkt_duration) : frame_duration;
    av_frame_unref(picture.get());
    return true;
}

void MovieDecoder::Streams::decode_sound(const SoundSink& sink)
{
    while (avcodec_receive_frame(sound.get(), samples.get()) >= 0) {
        const int most = swr_get_out_samples(resample.get(), samples->nb_samples);
        if (most > 0 && sink) {
            sound_buffer.resize(static_cast<std::size_t>(most) * static_cast<std::size_t>(sound_channels));
            std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(sound_buffer.data())};
            const int made = swr_convert(resample.get(), out, most, const_cast<const std::uint8_t**>(samples->extended_data),
                                         samples->nb_samples);
            if (made > 0) sink(sound_buffer.data(), static_cast<std::size_t>(made), sound_channels, sound->sample_rate);
        }
        av_frame_unref(samples.get());
    }
}

bool MovieDecoder::Streams::read_picture(VideoFrame& frame, const SoundSink& sink)
{
    for (;;) {
        if (receive_picture(frame)) return true;
        if (video_flushed) return false;
        if (input_done) {
            avcodec_send_packet(video.get(), nullptr);
            video_flushed = true;
            continue;
        }
        if (av_read_frame(format.get(), packet.get()) < 0) {
            input_done = true;
            continue;
        }
        if (packet->stream_index == video_index) {
            // A broken packet is skipped; the decoder goes on with the next one.
            avcodec_send_packet(video.get(), packet.get());
        } else if (packet->stream_index == sound_index && sound) {
            if (avcodec_send_packet(sound.get(), packet.get()) >= 0) decode_sound(sink);
        }
        av_packet_unref(packet.get());
    }
}

}  // namespace dshow::ffmpeg
