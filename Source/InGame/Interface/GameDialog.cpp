#include "Source/InGame/Interface/GameDialog.h"

#include <cmath>
#include <cstdlib>
#include <list>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/Shell/context.h"
#include "Source/Sound/sound_manager.h"
#include "engine/core/exceptions.h"
#include "engine/image/general_image_parser.h"
#include "engine/io/file_archive_locator.h"
#include "engine/io/zml_node.h"
#include "engine/render/device_set.h"
#include "engine/render/render_device.h"
#include "engine/render/texture.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/sprite.h"
#include "engine/script/constant_values.h"
#include "engine/script/script_arguments.h"

namespace {

constexpr std::int32_t kDialogFolder = 13;

// One spoken line of a scene.
struct DialogueLine {
    std::int32_t actor = 0;  // stage index
    float time = 0.0f;
    std::string text;
    std::string data;
    std::string sound;      // full path, or empty
    float duration = 0.0f;  // voice length in whole seconds, or time
};

using Scene = std::list<DialogueLine>;
using StageMap = std::map<std::string, std::int32_t>;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The dialogue folder's path of file.
std::string dialog_path(const std::string& file)
{
    if (const Context* context = Context::instance()) return context->data_path(kDialogFolder, file);
    return "Data\\Dialog\\" + file;
}

// A decimal integer as the file writes it: leading blanks and a sign, up to the
// first non-digit; no digits give 0.
std::int32_t leading_integer(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 0x7fffffff) value = 0x7fffffff;  // saturate instead of overflowing
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

bool equals_ignoring_ascii_case(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A portrait: the texture with the image source it reads.
struct Portrait {
    std::unique_ptr<qrn::GeneralImageParser> image;
    std::unique_ptr<qrn::SimpleTexture> texture;
};

}  // namespace

std::string collapse_whitespace(std::string text)
{
    auto blank = [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; };
    std::string out;
    out.reserve(text.size());
    bool pending_space = false;
    for (const char c : text) {
        if (blank(c)) {
            pending_space = !out.empty();
            continue;
        }
        if (pending_space) out += ' ';
        pending_space = false;
        out += c;
    }
    return out;
}

struct GameDialog::State {
    GameDialog& owner;
    GameWorld* world;
    std::vector<Portrait> portraits;
    std::unique_ptr<qrn::FileArchiveLocator> portrait_locator;
    std::vector<std::string> stage_names;
    qrn::Sprite portrait;
    std::map<std::string, Scene> scenes;
    Scene* current_scene = nullptr;
    Scene::iterator current_line;
    float line_end_time = 0.0f;
    bool starting = false;
    std::vector<qrn::ValueHandle> line_spoken_handlers;
    std::vector<qrn::ValueHandle> scene_started_handlers;
    std::vector<qrn::ValueHandle> scene_ended_handlers;
    bool play_sound = true;
    SoundInstance* voice = nullptr;

    State(GameDialog& dialog, GameWorld* game_world) : owner(dialog), world(game_world)
    {
        portrait.set_color(1, 1, 1, 1);
        portrait.pivot_x = -1;
        portrait.pivot_y = 1;
    }

    float now() const { return world != nullptr ? world->game_time() : 0.0f; }

    void release_voice()
    {
        if (voice == nullptr) return;
        voice->stop();
        if (SoundManager* sounds = SoundManager::instance()) sounds->release(voice);
        voice = nullptr;
    }

    void release_portraits()
    {
        portrait.set_texture(nullptr);
        portraits.clear();
    }

    static void raise(const std::vector<qrn::ValueHandle>& handlers, qrn::ValueList arguments)
    {
        // A copy: a handler may attach further scripts while the walk runs.
        const std::vector<qrn::ValueHandle> list = handlers;
        for (const qrn::ValueHandle& handler : list) handler->call(arguments, handler);
    }

    void add_on_stage(const qrn::ZMLNode& node, StageMap& stage)
    {
        if (!node.has_attribute("actor")) throw std::runtime_error("on_stage must have actor");
        const std::string actor = node.attribute("actor");
        if (!stage.contains(actor)) stage.emplace(actor, static_cast<std::int32_t>(stage.size()));
    }

    void read_scene(const qrn::ZMLNode& node, const StageMap& stage)
    {
        if (!node.has_attribute("name")) throw std::runtime_error("Every scene must have a name");
        const std::string scene_name = node.attribute("name");
        if (scenes.contains(scene_name))
            throw std::runtime_error("Every scene must have a unique name (" + quoted(scene_name) + " defined twice)");
        Scene& lines = scenes[scene_name];
        for (auto child = node.children_begin(); child != node.children_end() && (*child)->name() == "line"; ++child) {
            if (!(*child)->has_attribute("actor"))
                throw std::runtime_error("Every line must have an actor (in scene " + quoted(scene_name) + ")");
            const std::string actor = (*child)->attribute("actor");
            const auto found = stage.find(actor);
            if (found == stage.end())
                throw std::runtime_error("actor " + quoted(actor) + " for line is not on stage in scene " +
                                         quoted(scene_name));
            DialogueLine line;
            line.actor = found->second;
            line.time = static_cast<float>(leading_integer((*child)->attribute("time")));
            line.duration = line.time;
            line.text = collapse_whitespace((*child)->text());
            line.data = (*child)->attribute("data");
            const std::string sound = (*child)->attribute("sound");
            if (!sound.empty()) {
                line.sound = dialog_path(sound);
                if (SoundManager* sounds = SoundManager::instance(); sounds != nullptr && sounds->initialised()) {
                    SoundInstance* stream = sounds->open_stream(line.sound, false);
                    line.duration = stream->length();
                    sounds->release(stream);
                }
            }
            lines.push_back(std::move(line));
        }
    }

    void make_portraits(const StageMap& stage, const std::map<std::string, std::string>& cast)
    {
        release_portraits();
        stage_names.assign(stage.size(), std::string());
        std::string folder = dialog_path("textures");
        if (folder.empty() || folder.back() != '\\') folder += '\\';
        portrait_locator = std::make_unique<qrn::FileArchiveLocator>(folder);
        std::vector<Portrait> made(stage.size());
        for (const auto& [actor, index] : stage) {  // ascending name order
            stage_names[static_cast<std::size_t>(index)] = actor;
            const auto image = cast.find(actor);
            if (image == cast.end()) throw std::runtime_error("actor " + quoted(actor) + " not defined");
            Portrait& portrait_entry = made[static_cast<std::size_t>(index)];
            portrait_entry.image = std::make_unique<qrn::GeneralImageParser>(image->second, portrait_locator.get());
            portrait_entry.texture = std::make_unique<qrn::SimpleTexture>();
            portrait_entry.texture->image = portrait_entry.image.get();
            // Opening finds the file now, so a missing image fails the load even
            // before any device reads it.
            portrait_entry.image->open();
            portrait_entry.image->close();
            if (qrn::EngineContext* engine = qrn::EngineContext::instance())
                for (qrn::RenderDevice* device : engine->devices().devices_in_order())
                    device->prepare_texture(portrait_entry.texture.get());
        }
        portraits = std::move(made);
    }

    // Script members.
    qrn::ValueHandle set_image_position(qrn::ValueList& arguments)
    {
        if (arguments.size() != 4) throw qrn::ScriptError("Not enught arguments to set_position");
        float values[4];
        for (std::size_t i = 0; i < 4; ++i) {
            const qrn::NumberValue* number = qrn::number_argument(arguments, i);
            if (number == nullptr) throw qrn::ScriptError("Arguments must be numbers");
            values[i] = number->float_value();
        }
        owner.set_image_rect(values[0], values[1], values[2], values[3]);
        return qrn::Void::instance();
    }
    qrn::ValueHandle image_visibility(const qrn::ValueHandle& value, const qrn::ValueHandle&, bool set)
    {
        if (!set) return qrn::Boolean::instance(owner.is_visible());
        owner.set_visible(value->truth());
        return qrn::Void::instance();
    }
    qrn::ValueHandle is_playing(qrn::ValueList&) { return qrn::Boolean::instance(current_scene != nullptr); }
    qrn::ValueHandle play_sound_property(const qrn::ValueHandle& value, const qrn::ValueHandle&, bool set)
    {
        if (!set) return qrn::Boolean::instance(play_sound);
        owner.set_play_sound(value->truth());
        return qrn::Void::instance();
    }
    qrn::ValueHandle scene_time(qrn::ValueList& arguments)
    {
        float total = 0.0f;
        if (const qrn::String* name = qrn::string_argument(arguments, 0)) {
            const auto found = scenes.find(name->text());
            if (found != scenes.end())
                for (const DialogueLine& line : found->second) total += line.duration + 1.0f;
        }
        return qrn::Float::create(total);
    }
    qrn::ValueHandle play(qrn::ValueList& arguments)
    {
        const qrn::String* name = qrn::string_argument(arguments, 0);
        if (name == nullptr) return qrn::Boolean::instance(false);
        const std::string scene = name->text();
        owner.start_scene(scene);
        return qrn::Boolean::instance(scenes.contains(scene));
    }
    qrn::ValueHandle stop(qrn::ValueList&)
    {
        owner.stop_scene();
        return qrn::Void::instance();
    }
    qrn::ValueHandle skip_line(qrn::ValueList&)
    {
        owner.speak_next_line();
        return qrn::Void::instance();
    }
};

GameDialog::GameDialog(GameWorld* world) : state_(std::make_unique<State>(*this, world))
{
    set_visible(false);
    set_image_rect(0.0f, 0.0f, 1.0f, 0.75f);
}

GameDialog::~GameDialog()
{
    state_->release_voice();
    state_->release_portraits();
}

void GameDialog::load(qrn::Archive& archive, const std::string& map_name)
{
    State& s = *state_;
    s.current_scene = nullptr;
    s.stage_names.clear();
    qrn::ZMLNode root;
    root.load(archive);
    std::map<std::string, std::string> cast;
    StageMap stage;

    auto child = root.children_begin();
    const auto end = root.children_end();
    if (child == end || (*child)->name() != "cast") throw std::runtime_error("game_dialog must have a cast");
    for (auto actor = (*child)->children_begin(); actor != (*child)->children_end(); ++actor) {
        if ((*actor)->name() != "actor") continue;
        if (!(*actor)->has_attribute("name") || !(*actor)->has_attribute("image"))
            throw std::runtime_error("actor must have name and image");
        cast[(*actor)->attribute("name")] = (*actor)->attribute("image");
    }
    ++child;
    for (; child != end && (*child)->name() == "on_stage"; ++child) s.add_on_stage(**child, stage);
    for (; child != end && (*child)->name() == "scene"; ++child) s.read_scene(**child, stage);
    for (; child != end && (*child)->name() == "act"; ++child) {
        if (!(*child)->has_attribute("name") || !equals_ignoring_ascii_case((*child)->attribute("name"), map_name)) continue;
        auto part = (*child)->children_begin();
        const auto act_end = (*child)->children_end();
        for (; part != act_end && (*part)->name() == "on_stage"; ++part) s.add_on_stage(**part, stage);
        for (; part != act_end && (*part)->name() == "scene"; ++part) s.read_scene(**part, stage);
    }
    s.make_portraits(stage, cast);
}

bool GameDialog::start_scene(const std::string& name)
{
    State& s = *state_;
    if (s.starting) return false;
    s.starting = true;
    // The guard comes down on every way out, also when a "scene_ended" handler
    // throws, so later starts are not refused for the rest of the map.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{s.starting};
    if (s.current_scene != nullptr) stop_scene();
    const auto found = s.scenes.find(name);
    if (found == s.scenes.end()) return false;
    if (found->second.empty()) {
        s.current_scene = nullptr;
        return false;
    }
    s.current_scene = &found->second;
    s.starting = false;
    s.current_line = s.current_scene->begin();
    State::raise(s.scene_started_handlers, {qrn::String::create(name)});
    speak_next_line();
    return true;
}

void GameDialog::speak_next_line()
{
    State& s = *state_;
    if (s.current_scene == nullptr || s.current_line == s.current_scene->end()) {
        stop_scene();
        return;
    }
    const DialogueLine& line = *s.current_line;
    float duration = line.time;
    s.release_voice();
    if (s.play_sound && !line.sound.empty()) {
        if (SoundManager* sounds = SoundManager::instance()) {
            s.voice = sounds->open_stream(line.sound, false);
            s.voice->play();
            duration = line.duration + 1.0f;
        }
    }
    s.line_end_time = s.now() + duration;
    const auto actor = static_cast<std::size_t>(line.actor);
    s.portrait.set_texture(actor < s.portraits.size() ? s.portraits[actor].texture.get() : nullptr);
    ++s.current_line;
    const std::string speaker = actor < s.stage_names.size() ? s.stage_names[actor] : std::string();
    State::raise(s.line_spoken_handlers,
                 {qrn::String::create(speaker), qrn::String::create(line.text), qrn::String::create(line.data)});
}

void GameDialog::update()
{
    State& s = *state_;
    if (s.current_scene != nullptr && !(s.now() < s.line_end_time)) speak_next_line();
}

void GameDialog::stop_scene()
{
    State& s = *state_;
    if (s.current_scene == nullptr) return;
    s.current_scene = nullptr;
    s.release_voice();
    State::raise(s.scene_ended_handlers, {});
}

void GameDialog::set_image_rect(float left, float top, float right, float bottom)
{
    qrn::Sprite& sprite = state_->portrait;
    sprite.position_x = left;
    sprite.position_y = -top;
    sprite.size_x = (right - left) / 2.0f;
    sprite.size_y = (bottom - top) / 2.0f;
}

void GameDialog::set_play_sound(bool on)
{
    state_->play_sound = on;
    if (!on) state_->release_voice();
}

void GameDialog::render(qrn::RenderDevice& device)
{
    if (is_visible()) state_->portrait.render(device);
}

std::string GameDialog::name() const { return "GameDialog"; }

void GameDialog::bind(const qrn::ScopeHandle& scope, qrn::MemberList& members)
{
    Scriptable::bind(scope, members);
    State* s = state_.get();
    members.method("set_image_position", s, &State::set_image_position);
    members.property("image_visibility", s, &State::image_visibility);
    members.method("is_playing", s, &State::is_playing);
    members.property("play_sound", s, &State::play_sound_property);
    members.method("scene_time", s, &State::scene_time);
    members.method("play", s, &State::play);
    members.method("stop", s, &State::stop);
    members.method("skip_line", s, &State::skip_line);
}

void GameDialog::attach(const qrn::ScopeHandle& member_scope)
{
    if (!member_scope) return;
    const qrn::ScopeHandle scope = member_scope->parent() ? member_scope->parent() : member_scope;
    State& s = *state_;
    const std::pair<const char*, std::vector<qrn::ValueHandle>*> events[] = {
        {"line_spoken", &s.line_spoken_handlers},
        {"scene_started", &s.scene_started_handlers},
        {"scene_ended", &s.scene_ended_handlers},
    };
    for (const auto& [event, handlers] : events)
        if (qrn::ValueHandle found = scope->lookup(event, false)) handlers->push_back(std::move(found));
}
