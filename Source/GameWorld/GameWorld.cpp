#include "Source/GameWorld/GameWorld.h"

#include <cmath>
#include <utility>

#include "Source/GameWorld/GameCamera.h"
#include "Source/GameWorld/GameLoop.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/PlayfieldObject.h"
#include "Source/GameWorld/RuleBook.h"
#include "Source/GameWorld/ScriptGameWorld.h"
#include "Source/GameWorld/ScriptPlayFieldDescription.h"
#include "Source/GameWorld/Statistics.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/DisplayList.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "Source/Shell/font_cache.h"
#include "Source/Shell/text_console.h"
#include "engine/input/force_effect.h"
#include "engine/input/input_hub.h"
#include "engine/render/render_device.h"
#include "engine/scene/rendering_environment.h"

namespace {

constexpr std::uint32_t kClearColourAndDepth = 3;
constexpr std::uint32_t kClearDepth = 2;

ScriptGameWorld* game_world_object()
{
    Context* context = Context::instance();
    return context != nullptr ? dynamic_cast<ScriptGameWorld*>(context->game_world_object()) : nullptr;
}

qrn::RenderDevice* render_device()
{
    Context* context = Context::instance();
    return context != nullptr ? context->render_device : nullptr;
}

// Copies the graphics block of the "Settings" profile into the context and
// sets the look speed from the controls block.
void apply_settings(Context& context, GameCamera* camera)
{
    ScriptDatabase& settings = context.settings();
    context.jacket = settings.get_integer("graphics", "jacket") != 0;
    context.motiontrail = settings.get_integer("graphics", "motiontrail") != 0;
    context.shadow = settings.get_integer("graphics", "shadow") != 0;
    context.landscape = static_cast<float>(settings.get_integer("graphics", "landscape")) * 0.01f;
    context.particle = static_cast<float>(settings.get_integer("graphics", "particle")) * 0.01f;
    context.object_detail = static_cast<float>(settings.get_integer("graphics", "object_detail")) * 0.01f;
    context.gravel = static_cast<float>(settings.get_integer("graphics", "gravel")) * 0.01f;
    context.effect_level = settings.get_integer("graphics", "effect_level");
    // Only a whole number counts: 0 gives 5, 100 gives 100.
    if (camera != nullptr && settings.value_type("controls", "mouse_speed") == ScriptDatabase::kInteger) {
        const auto v = static_cast<float>(settings.get_integer("controls", "mouse_speed"));
        camera->set_look_speed(5.0f * std::pow(20.0f, v / 100.0f));
    }
}

}  // namespace

struct GameWorld::State {
    TextConsole console;
    std::unique_ptr<RuleBook> rule_book;
    std::unique_ptr<Statistics> statistics;
    std::unique_ptr<PlayFieldDescription> playfield;
    std::unique_ptr<GameLoop> loop;
    float game_time = 0.0f;
    float frame_time = 0.0f;
    bool clock_running = false;
    std::unique_ptr<DisplayList> display_list;
    std::string map_name;
    bool cinema_requested = true;
    bool cinema_active = true;
};

GameWorld::GameWorld() : state_(std::make_unique<State>())
{
    // The instance is already registered (by the singleton base), so the
    // members' constructors reach this world; a member that throws unwinds
    // the ones built before it and the registration.
    State& s = *state_;
    s.rule_book = std::make_unique<RuleBook>(this);
    s.statistics = std::make_unique<Statistics>(this);
    s.playfield = std::make_unique<PlayFieldDescription>(this);
    s.loop = std::make_unique<GameLoop>(this);

    if (ConnectionManager* connection = ConnectionManager::instance()) connection->_gameWorld = this;
    if (ScriptGameWorld* object = game_world_object()) object->set_world(this);
    if (ScriptPlayFieldDescription* object = playfield_object()) object->set_world(this);
    if (qrn::InputHub* hub = qrn::InputHub::instance()) {
        hub->unacquire_all();
        hub->acquire_all();
    }
}

GameWorld::~GameWorld()
{
    State& s = *state_;
    if (ConnectionManager* connection = ConnectionManager::instance())
        if (connection->_gameWorld == this) connection->_gameWorld = nullptr;
    // The fog this world switched on must not outlive it; without a rendering
    // environment there is nothing to switch off.
    try {
        qrn::RenderingEnvironment::instance()->fog_enabled = false;
    } catch (const std::exception&) {
    }
    if (Context* context = Context::instance()) context->callback_object().clear();
    if (ScriptGameWorld* object = game_world_object())
        if (object->world() == this) object->set_world(nullptr);
    if (ScriptPlayFieldDescription* object = playfield_object())
        if (object->world() == this) object->set_world(nullptr);
    leave();
    s.map_name.clear();
    s.loop.reset();
    // The drivers the play field deletes still reach it through playfield():
    // the pointer stays set while it is destroyed (unique_ptr::reset clears it first).
    delete s.playfield.get();
    (void)s.playfield.release();
    s.statistics.reset();
    s.rule_book.reset();
}

bool GameWorld::is_a(std::uint32_t id) const { return id == class_id::GameWorld || World::is_a(id); }
std::uint32_t GameWorld::type_id() const { return class_id::GameWorld; }

void GameWorld::enter()
{
    State& s = *state_;
    qrn::RenderDevice* device = render_device();
    if (device != nullptr) {
        device->begin_scene();
        device->clear(kClearColourAndDepth);
    }
    s.display_list = std::make_unique<DisplayList>();

    if (FontCache* fonts = FontCache::instance()) s.console.font = fonts->find_font("quellit");
    s.console.x = -0.25f;
    s.console.y = std::bit_cast<float>(0xBF407B30u);  // -0.7518797
    s.console.width = 0.5f;
    s.console.height = 0.25f;
    s.console.char_width = 0.03f;
    s.console.line_height = 0.03f;
    s.console.alignment = 1;
    s.console.life = 50.0f;
    s.console.set_color(1.0f, 0.0f, 0.0f, 1.0f);

    Context* context = Context::instance();
    if (context != nullptr) {
        ScriptDatabase& settings = context->settings();
        settings.save();
        settings.clear();
        settings.set_profile("Settings");
        settings.load(false);
        apply_settings(*context, s.playfield->game_camera());
        // Offline the game's scripts get the in-game profile; a session keeps "Settings".
        const ConnectionManager* connection = ConnectionManager::instance();
        if (connection == nullptr || !connection->multiplayerActive()) {
            settings.clear();
            settings.set_profile("InGame");
            settings.load(false);
        }
    }

    start_map(s.map_name);
    s.game_time = 0.0f;
    start_clock();
    if (context != nullptr)
        if (qrn::ForceEffect* effect = context->effect(0)) effect->start(1, false);
    if (device != nullptr) device->end_scene();
}

void GameWorld::frame()
{
    State& s = *state_;
    qrn::RenderDevice* device = render_device();
    if (device != nullptr) device->set_viewport(0.0f, 0.0f, 1.0f, 1.0f);
    s.cinema_active = s.cinema_requested;
    advance_clock();
    s.loop->step();
    if (device == nullptr) return;

    device->set_clear_colour(0);
    device->clear(kClearColourAndDepth);
    if (s.cinema_active) {
        const Context* context = Context::instance();
        const float aspect = context != nullptr ? std::max(context->aspect_width, 1.0f) : 1.0f;
        device->set_viewport((1.0f - 1.0f / aspect) / 2.0f, 0.0f, 1.0f / aspect, 1.0f);
    }
    device->begin_scene();
    s.loop->render();
    s.console.render();
    device->end_scene();
    device->clear(kClearDepth);
    device->begin_scene();
    if (s.display_list) {
        s.display_list->update();
        s.display_list->render(*device);
    }
    device->end_scene();
    device->present(0);
}

TextConsole& GameWorld::message_console() { return state_->console; }
void GameWorld::set_paused(bool pause) { state_->loop->set_paused(pause); }
bool GameWorld::paused() const { return state_->loop->paused(); }

void GameWorld::leave() { state_->display_list.reset(); }

void GameWorld::start_map(std::string name) { state_->playfield->start(name); }

float GameWorld::game_time() const { return state_->game_time; }
float GameWorld::frame_time() const { return state_->frame_time; }
PlayFieldDescription& GameWorld::playfield() { return *state_->playfield; }
std::string& GameWorld::map_name() { return state_->map_name; }
DisplayList* GameWorld::display_list() { return state_->display_list.get(); }
bool GameWorld::cinema_requested() const { return state_->cinema_requested; }
void GameWorld::set_cinema_requested(bool requested) { state_->cinema_requested = requested; }
bool GameWorld::cinema_active() const { return state_->cinema_active; }

void GameWorld::advance_clock()
{
    State& s = *state_;
    if (!s.clock_running) return;
    const Clock* clock = Clock::application();
    const float delta = clock != nullptr ? clock->delta() : 0.0f;
    s.game_time += delta;
    s.frame_time = delta;
}

void GameWorld::start_clock() { state_->clock_running = true; }
