#include "Source/InGame/Object/effects/EffectReader.h"

#include <cstdio>
#include <stdexcept>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Object/effects/HaloEffect.h"
#include "Source/InGame/Object/weapons/WeaponPool.h"
#include "Source/Shell/context.h"
#include "engine/io/archive.h"
#include "engine/io/zml_file.h"

namespace EffectClasses {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// Reads attribute `name` like sscanf with one conversion; false (value kept)
// when it is absent or does not start with a number.
template <class T>
bool scan(const qrn::ZMLNode& element, const char* name, const char* format, T& value)
{
    if (!element.has_attribute(name)) return false;
    T read{};
    if (std::sscanf(element.attribute(name).c_str(), format, &read) != 1) return false;
    value = read;
    return true;
}

// The halo blend modes; any other text (other letter case too) is "add".
std::uint32_t blend_mode(const std::string& text)
{
    if (text == "normal") return 0;
    if (text == "premultiplied") return 1;
    if (text == "add_no_alpha") return 3;
    return 2;
}

// A colour with its alpha byte set.
std::uint32_t opaque(std::uint32_t colour) { return colour | 0xFF000000u; }

}  // namespace

class EffectReader::Nested {
public:
    explicit Nested(EffectReader& reader) : reader_(reader)
    {
        if (reader_.depth_ >= kMaxDepth)
            throw std::runtime_error(reader_.file_ + ": effects nest deeper than 32 levels");
        ++reader_.depth_;
    }
    ~Nested() { --reader_.depth_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

private:
    EffectReader& reader_;
};

class EffectReader::EffectLinkGuard {
public:
    EffectLinkGuard(EffectReader& reader, const std::string& file) : reader_(reader), file_(file)
    {
        if (!reader_.linking_.insert(file).second)
            throw std::runtime_error("Can not make circular recursive links on effects");
    }
    ~EffectLinkGuard() { reader_.linking_.erase(file_); }
    EffectLinkGuard(const EffectLinkGuard&) = delete;
    EffectLinkGuard& operator=(const EffectLinkGuard&) = delete;

private:
    EffectReader& reader_;
    std::string file_;
};

EffectReader::EffectReader(EffectManager::State& state, int effect_level)
    : state_(state), effect_level_(effect_level), folder_(EffectManager::State::kEffectsFolder)
{
}

std::map<std::string, std::unique_ptr<EffectProducer>> EffectReader::read_definitions(const qrn::ZMLNode& root,
                                                                                       const std::string& file)
{
    file_ = file;
    std::map<std::string, std::unique_ptr<EffectProducer>> named;
    for (auto child = root.children_begin(); child != root.children_end(); ++child) {
        const qrn::ZMLNode& element = **child;
        if (element.name() != "effect") continue;
        if (!element.has_attribute("name")) throw std::runtime_error("you got to name your effect");
        const std::string name = element.attribute("name");
        if (named.contains(name)) continue;
        if (std::unique_ptr<EffectProducer> producer = combine(parse_children(element)))
            named.emplace(name, std::move(producer));
    }
    return named;
}

std::unique_ptr<EffectProducer> EffectReader::parse_effect(const qrn::ZMLNode& element)
{
    const std::string name = element.name();
    if (name == "halo") return read_halo(element);
    if (name == "sound3d") return read_sound(element);
    if (name == "link") return element.has_attribute("file") ? read_link(element) : nullptr;
    if (name == "effect_group") return combine(parse_children(element));
    if (name == "effect_randomizer") return std::make_unique<EffectRandomizer>(parse_children(element));
    if (name == "empty_effect") return std::make_unique<EmptyEffect>();
    if (name == "chock_wave") return read_chock_wave(element);
    if (name == "trail") return read_trail(element);
    if (name == "lod") return read_lod(element);
    return nullptr;
}

Producers EffectReader::parse_children(const qrn::ZMLNode& element)
{
    Nested deeper(*this);
    Producers producers;
    for (auto child = element.children_begin(); child != element.children_end(); ++child) {
        if (std::unique_ptr<EffectProducer> made = parse_effect(**child)) producers.push_back(std::move(made));
    }
    return producers;
}

std::unique_ptr<EffectProducer> EffectReader::combine(Producers producers)
{
    if (producers.empty()) return nullptr;
    if (producers.size() == 1) return std::move(producers.front());
    return std::make_unique<EffectCombiner>(std::move(producers));
}

std::unique_ptr<EffectProducer> EffectReader::read_link(const qrn::ZMLNode& element)
{
    const std::string file = element.attribute("file");
    EffectLinkGuard guard(*this, file);
    Nested deeper(*this);
    if (!qrn::stays_inside_folder(file))
        throw std::runtime_error("Linked effect file outside the effects folder: " + file);
    const std::string path = folder_.folder() + file;
    qrn::ZMLNode root;
    if (std::unique_ptr<qrn::Archive> plain = folder_.open(file))
        root = qrn::read_zml(*plain, false);
    else if (std::unique_ptr<qrn::Archive> enciphered = folder_.open(file + ".enc"))
        root = qrn::read_zml(*enciphered, true);
    else
        throw std::runtime_error("Linked effect file not found: " + path + ".enc");
    const std::string outer = file_;
    file_ = path;
    std::unique_ptr<EffectProducer> linked = parse_effect(root);
    file_ = outer;
    return linked;
}

bool EffectReader::levels_contain(const std::string& levels, int level)
{
    const char* at = levels.c_str();
    while (true) {
        int value = 0;
        int used = 0;
        if (std::sscanf(at, "%d%n", &value, &used) != 1) return false;
        if (value == level) return true;
        at += used;
        if (*at != ',') return false;
        ++at;
    }
}

std::unique_ptr<EffectProducer> EffectReader::read_lod(const qrn::ZMLNode& element)
{
    for (auto child = element.children_begin(); child != element.children_end(); ++child) {
        const qrn::ZMLNode& stage = **child;
        if (stage.name() != "stage" || !stage.has_attribute("levels")) continue;
        if (levels_contain(stage.attribute("levels"), effect_level_)) return combine(parse_children(stage));
    }
    return nullptr;
}

std::unique_ptr<EffectProducer> EffectReader::read_halo(const qrn::ZMLNode& element)
{
    if (!element.has_attribute("image")) throw std::runtime_error("You must have an image for your halo");
    // The image is looked for below the texture folders only.
    if (!qrn::stays_inside_folder(element.attribute("image")))
        throw std::runtime_error("Halo image outside the texture folders: " + element.attribute("image"));
    const std::uint32_t blend = blend_mode(element.attribute("blend"));
    HaloEffect::Settings settings;
    settings.align = element.attribute("align") == "normal";
    scan(element, "size", "%f", settings.size);
    scan(element, "time", "%f", settings.duration);

    HaloEffect::Channels channels;
    auto float_channel = [&](qrn::LinearFloatController*& channel) -> qrn::LinearFloatController& {
        if (channel == nullptr) channel = state_.adopt(std::make_unique<qrn::LinearFloatController>());
        return *channel;
    };
    for (auto child = element.children_begin(); child != element.children_end(); ++child) {
        const qrn::ZMLNode& key = **child;
        if (key.name() != "halo_keyframe" || !key.has_attribute("time")) continue;
        float fraction = -1.0f;
        scan(key, "time", "%f", fraction);
        const float time = fraction * settings.duration;
        if (key.has_attribute("position")) {
            float x = 0.0f, y = 0.0f, z = 0.0f;
            std::sscanf(key.attribute("position").c_str(), "(%f,%f,%f)", &x, &y, &z);
            if (channels.position == nullptr)
                channels.position = state_.adopt(std::make_unique<qrn::LinearVector3Controller>());
            channels.position->add_key(time, qrn::Vector3{x, y, z});
        }
        float value = 0.0f;
        if (scan(key, "opacity", "%f", value)) float_channel(channels.opacity).add_key(time, value);
        if (scan(key, "size", "%f", value)) float_channel(channels.size).add_key(time, value);
        if (scan(key, "rotation", "%f", value))
            float_channel(channels.rotation).add_key(time, static_cast<float>(value * kRadiansPerDegree));
    }
    qrn::BillboardGroup* group = state_.billboard_group(element.attribute("image"), blend);
    return std::make_unique<HaloEffect>(state_.world, group, blend, settings, channels);
}

std::unique_ptr<EffectProducer> EffectReader::read_sound(const qrn::ZMLNode& element)
{
    if (!element.has_attribute("file")) throw std::runtime_error("sound3d must have file");
    if (!qrn::stays_inside_folder(element.attribute("file")))
        throw std::runtime_error("Sound file outside the effects folder: " + element.attribute("file"));
    SoundEffect3D::Settings settings;
    settings.sample = std::string(EffectManager::State::kEffectsFolder) + element.attribute("file");
    auto read = [&settings](const qrn::ZMLNode& from) {
        scan(from, "range_min", "%f", settings.min_distance);
        scan(from, "priority", "%u", settings.priority);
        scan(from, "volume", "%f", settings.volume);
        scan(from, "frequency", "%u", settings.frequency);
    };
    read(element);
    for (auto child = element.children_begin(); child != element.children_end(); ++child) {
        if ((*child)->name() == "sound3d_param") read(**child);
    }
    Context* context = Context::instance();
    return std::make_unique<SoundEffect3D>(state_.world, context != nullptr ? context->sound_manager() : nullptr,
                                           std::move(settings));
}

std::unique_ptr<EffectProducer> EffectReader::read_chock_wave(const qrn::ZMLNode& element)
{
    float time = 0.25f;
    float size = 3000.0f;
    scan(element, "time", "%f", time);
    scan(element, "size", "%f", size);
    ChockWave* rings = nullptr;
    if (state_.world != nullptr) {
        if (WeaponPool* pool = state_.world->playfield().weapon_pool()) rings = pool->shock_wave();
    }
    return std::make_unique<ChockWaveEffect>(rings, time, size);
}

std::unique_ptr<EffectProducer> EffectReader::read_trail(const qrn::ZMLNode& element)
{
    MotionTrailEffect::Settings settings;
    scan(element, "time", "%f", settings.time);
    scan(element, "start", "%f", settings.start);
    scan(element, "length", "%f", settings.length);
    scan(element, "size", "%f", settings.size);
    std::uint32_t colour = 0x404040;
    scan(element, "color", "%x", colour);
    std::uint32_t fade = colour;
    scan(element, "fade_color", "%x", fade);
    settings.colour = opaque(colour);
    settings.fade_colour = opaque(fade);
    return std::make_unique<MotionTrailEffect>(state_.world, settings);
}

}  // namespace EffectClasses
