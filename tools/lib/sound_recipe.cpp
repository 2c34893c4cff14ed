#include "tools/lib/sound_recipe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "engine/scene/wav_sound_parser.h"
#include "platform/win32/crt.h"
#include "tools/lib/memory_store.h"

namespace qrn::tools {
namespace {

constexpr long kMaxRate = 48000;
constexpr float kMaxSeconds = 30.0f;

struct Tone {
    std::string wave;
    double frequency = 0, sweep_to = 0, amplitude = 0, attack = 0, decay = 0, pan = 0;
    double start = 0, length = 0, repeat = 0;
    std::vector<double> noise;  // one value per noise step
};

void put16(std::string& out, std::uint16_t v)
{
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}

void put32(std::string& out, std::uint32_t v)
{
    put16(out, std::uint16_t(v & 0xFFFF));
    put16(out, std::uint16_t(v >> 16));
}

double positive(const ZmlSource& source, const ZMLNode& e, const char* key, double fallback, double high)
{
    const double v = source.number(e, key, float(fallback));
    if (!(v >= 0 && v <= high)) source.fail(e, std::string("'") + key + "' is out of range");
    return v;
}

Tone read_tone(const ZmlSource& source, const ZMLNode& e, double seconds, long rate, bool loop)
{
    source.check_attributes(e, {"wave", "frequency", "sweep_to", "amplitude", "attack", "decay", "pan", "seed",
                                "start", "length", "repeat"});
    Tone t;
    t.wave = source.text(e, "wave");
    if (t.wave != "sine" && t.wave != "square" && t.wave != "saw" && t.wave != "noise")
        source.fail(e, "'wave' must be sine, square, saw or noise");
    t.frequency = positive(source, e, "frequency", -1, rate / 2.0);
    if (t.frequency <= 0) source.fail(e, "'frequency' must be above 0");
    t.sweep_to = positive(source, e, "sweep_to", t.frequency, rate / 2.0);
    if (loop && t.sweep_to != t.frequency) source.fail(e, "a loop's tones cannot sweep");
    if (loop) t.frequency = t.sweep_to = std::max(1.0, std::round(t.frequency * seconds)) / seconds;
    t.amplitude = positive(source, e, "amplitude", 0.5, 1.0);
    t.attack = positive(source, e, "attack", 0, seconds);
    t.decay = positive(source, e, "decay", 0, seconds);
    const double pan = source.number(e, "pan", 0.0f);
    if (!(pan >= -1 && pan <= 1)) source.fail(e, "'pan' must be from -1 to 1");
    t.pan = pan;
    t.start = positive(source, e, "start", 0, seconds);
    t.length = positive(source, e, "length", seconds - t.start, seconds);
    t.repeat = positive(source, e, "repeat", 0, seconds);
    if (t.wave == "noise") {
        win32::srand(std::uint32_t(source.integer(e, "seed", 0, 0x7FFFFFFF, 1)));
        const auto steps = std::size_t(std::ceil(seconds * t.frequency)) + 1;
        for (std::size_t i = 0; i < steps; ++i) t.noise.push_back(win32::rand() / 16383.5 - 1.0);
    }
    return t;
}

// The tone's value at time `s` (seconds), or 0 while it is silent.
double sample(const Tone& t, double s, double seconds)
{
    double local = s - t.start;
    if (local < 0) return 0;
    if (t.repeat > 0) local = std::fmod(local, t.repeat);
    if (local >= t.length) return 0;
    double envelope = 1;
    if (t.attack > 0 && local < t.attack) envelope = local / t.attack;
    if (t.decay > 0 && t.length - local < t.decay) envelope = std::min(envelope, (t.length - local) / t.decay);
    // Phase of a linear sweep over the whole file: the integral of the frequency.
    const double k = (t.sweep_to - t.frequency) / seconds;
    const double cycles = t.frequency * s + 0.5 * k * s * s;
    const double phase = cycles - std::floor(cycles);
    double v = 0;
    if (t.wave == "sine") v = std::sin(2 * std::numbers::pi * phase);
    else if (t.wave == "square") v = phase < 0.5 ? 1 : -1;
    else if (t.wave == "saw") v = 2 * phase - 1;
    else v = t.noise[std::min(t.noise.size() - 1, std::size_t(s * t.frequency))];
    return v * t.amplitude * envelope;
}

}  // namespace

std::string make_sound(const ZmlSource& source)
{
    const ZMLNode& root = source.root();
    if (root.name() != "sound") source.fail(root, "the root element must be <sound>");
    source.check_attributes(root, {"rate", "seconds", "channels", "loop", "volume"});
    const long rate = source.integer(root, "rate", 8000, kMaxRate);
    const double seconds = source.number(root, "seconds", -1.0f);
    if (!(seconds > 0 && seconds <= kMaxSeconds)) source.fail(root, "'seconds' must be above 0 and at most 30");
    const long channels = source.integer(root, "channels", 1, 2);
    const std::string loop_text = source.text(root, "loop", "no");
    if (loop_text != "yes" && loop_text != "no") source.fail(root, "'loop' must be yes or no");
    const double volume = positive(source, root, "volume", 1.0, 1.0);

    std::vector<Tone> tones;
    for (auto it = root.children_begin(); it != root.children_end(); ++it) {
        const ZMLNode& e = **it;
        if (e.name() != "tone") source.fail(e, "unknown element <" + e.name() + "> (tone)");
        tones.push_back(read_tone(source, e, seconds, rate, loop_text == "yes"));
    }
    if (tones.empty()) source.fail(root, "a sound needs at least one <tone>");

    const auto frames = std::uint32_t(std::lround(seconds * rate));
    std::string data;
    data.reserve(std::size_t(frames) * channels * 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double s = double(i) / rate;
        double left = 0, right = 0;
        for (const Tone& t : tones) {
            const double v = sample(t, s, seconds);
            left += v * std::min(1.0, 1.0 - t.pan);
            right += v * std::min(1.0, 1.0 + t.pan);
        }
        const double mixes[2] = {channels == 1 ? (left + right) / 2 : left, right};
        for (long c = 0; c < channels; ++c) {
            const long value = std::lround(std::clamp(mixes[c] * volume, -1.0, 1.0) * 32767);
            put16(data, std::uint16_t(std::int16_t(value)));
        }
    }
    // 16-bit samples always give an even data size.
    std::string wav = "RIFF";
    put32(wav, std::uint32_t(4 + 8 + 16 + 8 + data.size()));
    wav += "WAVEfmt ";
    put32(wav, 16);
    put16(wav, 1);  // PCM
    put16(wav, std::uint16_t(channels));
    put32(wav, std::uint32_t(rate));
    put32(wav, std::uint32_t(rate * channels * 2));
    put16(wav, std::uint16_t(channels * 2));
    put16(wav, 16);
    wav += "data";
    put32(wav, std::uint32_t(data.size()));
    return wav + data;
}

void check_sound(const std::string& path, const std::string& wav, const ZmlSource& source)
{
    Archive archive = reading_archive(path, wav);
    WavSoundParser parser(archive);
    SoundFormat format;
    parser.format(format);
    const long channels = source.integer(source.root(), "channels", 1, 2);
    const long rate = source.integer(source.root(), "rate", 8000, kMaxRate);
    if (format.format_tag != 1 || format.bits_per_sample != 16 || format.channels != std::uint32_t(channels) ||
        format.samples_per_second != std::uint32_t(rate) || format.block_alignment != std::uint32_t(channels * 2))
        throw std::runtime_error(path + ": the WAV parser reads another format");
    const std::uint32_t size = parser.data_size();
    if (size == 0 || size % 2 != 0 || parser.data_offset() + size != wav.size())
        throw std::runtime_error(path + ": the WAV parser finds no whole data chunk");
    std::string samples(size, '\0');
    if (parser.read(samples.data(), size, 0) != size || samples != wav.substr(parser.data_offset()))
        throw std::runtime_error(path + ": the WAV parser reads other samples");
}

}  // namespace qrn::tools
