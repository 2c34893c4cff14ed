#include "Source/InGame/Interface/HUD.h"

#include <stdexcept>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Interface/HUDState.h"
#include "Source/InGame/Interface/MarkerRenderer.h"
#include "Source/InGame/Interface/RadarObjects.h"
#include "Source/InGame/Object/effects/TextureManager.h"
#include "Source/InGame/Object/weapons/FortParts.h"
#include "Source/Landscape/ControllerLists.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/Packages/MatchPackages.h"
#include "Source/Shell/application.h"
#include "Source/Shell/context.h"
#include "Source/Shell/font_cache.h"
#include "Source/Shell/script_list_box.h"
#include "Source/net/netClient.h"
#include "engine/input/input_hub.h"
#include "engine/input/virtual_device.h"
#include "engine/io/key_table.h"
#include "engine/render/render_device.h"
#include "engine/scene/camera.h"
#include "engine/scene/model.h"
#include "engine/scene/rendering_environment.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"
#include "platform/win32/debug_output.h"

namespace {

// The HUD's data folder ("Data\Interface\Hud\").
constexpr std::int32_t kHudFolder = 11;
// The virtual controls the HUD script sees, in the order it gets them: the
// music keys, "Show Scores", "Ingame Menu", the mouse and "Chat Message".
constexpr std::int32_t kScriptControls[] = {18, 19, 20, 21, 22, 23, 27, 28, 33, 34, 35, 36, 37, 38, 39, 24};

Context& context()
{
    Context* context = Context::instance();
    if (context == nullptr) throw std::logic_error("The HUD needs the game context");
    return *context;
}

ObjectManager* object_manager(GameWorld* world)
{
    return world != nullptr ? world->playfield().object_manager() : nullptr;
}

void call(const qrn::ValueHandle& function, qrn::ValueList arguments)
{
    if (function) function->call(arguments, function);
}

// Makes a camera current for a while and puts the previous one back, also
// when a script event throws.
class CurrentCamera {
public:
    explicit CurrentCamera(qrn::Camera* camera)
        : environment_(*qrn::RenderingEnvironment::instance()), previous_(environment_.camera)
    {
        environment_.camera = camera;
    }
    ~CurrentCamera() { environment_.camera = previous_; }
    CurrentCamera(const CurrentCamera&) = delete;
    CurrentCamera& operator=(const CurrentCamera&) = delete;

private:
    qrn::RenderingEnvironment& environment_;
    qrn::Camera* previous_;
};

void sample(RenderStatistics& statistics, qrn::RenderDevice& device)
{
    statistics.triangles = static_cast<std::int64_t>(device.primitive_count());
    statistics.vertices = static_cast<std::int64_t>(device.vertex_count());
    statistics.textures = device.texture_count();
    statistics.texture_memory = device.texture_memory();
    statistics.vertex_buffers = device.vertex_buffer_count();
    statistics.vertex_memory = device.buffer_memory();
}

}  // namespace

void HUD::State::MapCompleteReceiver::receive(net::netPackage* package)
{
    if (auto* complete = dynamic_cast<MapCompletePackage*>(package)) hud->map_complete(*complete);
}

HUD::HUD(CarController* player, GameWorld* world) : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.player = player;
    s.world = world;
    if (MessageRouter* router = MessageRouter::instance()) router->add_receiver(this);
    if (player != nullptr) s.player_car = player->car();

    // New radar objects of this map look as the HUD says until its script
    // changes that; the textures are counted uses of the map's texture manager.
    RadarObjectDefaults& defaults = radar_object_defaults();
    if (ObjectManager* objects = object_manager(world))
        if (TextureManager* textures = objects->texture_manager()) {
            defaults.set_blip_texture(textures,
                                      textures->load_texture("data\\interface\\radar\\", "marker", true, true, true));
            defaults.set_arrow_texture(textures,
                                       textures->load_texture("data\\interface\\radar\\", "arrow", true, true, true));
        }
    defaults.font = FontCache::instance() != nullptr ? FontCache::instance()->find_font("quellit") : nullptr;
    defaults.healthbar_size[0] = 0.05f;
    defaults.healthbar_size[1] = 0.0075f;

    s.settings = std::make_unique<ScriptDatabase>();

    if (ConnectionManager* connection = ConnectionManager::instance())
        if (net::netClient* client = connection->client()) {
            s.map_complete_receiver.hud = this;
            s.client = client;
            s.map_complete_handler = client->addHandler(MapCompletePackage::kTypeId, 0, &s.map_complete_receiver,
                                                        &State::MapCompleteReceiver::receive);
        }
}

HUD::~HUD()
{
    State& s = *state_;
    // The client owns the handler and frees it once it is switched off; a
    // client that is no longer the session's is left alone.
    if (s.map_complete_handler != nullptr)
        if (ConnectionManager* connection = ConnectionManager::instance())
            if (connection->client() == s.client) s.map_complete_handler->active = 0;
    if (MessageRouter* router = MessageRouter::instance()) router->remove_receiver(this);
    // The radar defaults it set are the map's textures: none outlives the HUD.
    Radar::drop_default_textures();

    s.order_system.reset();
    s.dialog.reset();
    for (auto& [name, value] : s.list_boxes) delete qrn::scriptable_of(value);
    s.list_boxes.clear();
    s.settings.reset();
    // The patchers refer to the scene's batches, so they go before it.
    s.atom_patchers.clear();
    state_.reset();
}

void HUD::load(qrn::RenderDevice& device)
{
    State& s = *state_;
    Context& shell = context();
    s.device = &device;
    sample(s.render_statistics, device);

    const qrn::FileArchiveLocator hud_folder(shell.data_path(kHudFolder, ""));
    std::unique_ptr<qrn::Archive> scene_file = hud_folder.open("HUD.quorin");
    std::unique_ptr<qrn::Archive> script_file = hud_folder.open("HUD.qsf");
    if (!scene_file) throw std::runtime_error("Could not find HUD.quorin");
    const bool enciphered = !script_file;
    if (enciphered) script_file = hud_folder.open("HUD.qsf.enc");
    if (!script_file) throw std::runtime_error("Could not find HUD Script!");

    s.texture_locator.set_folder(shell.data_path(kHudFolder, "Textures"));
    s.scene.load_content(*scene_file);
    s.order_system = std::make_unique<OrderSystem>(s.player);

    for (const auto& stored : s.scene.objects()) {
        qrn::PersistentObject& object = *stored;
        if (object.is_a(qrn::Model::type_id))
            s.models.push_back(static_cast<qrn::Model*>(&object));
        else if (object.is_a(qrn::Camera::type_id))
            s.camera = static_cast<qrn::Camera*>(&object);
        else
            prepare_overlay_object(object, s.texture_locator, &device);
        if (object.is_a(qrn::Object3D::type_id)) s.script.add_scriptable(static_cast<qrn::Object3D*>(&object));
        if (object.is_a(qrn::Animatable::type_id)) s.animatables.push_back(static_cast<qrn::Animatable*>(&object));
    }
    if (s.camera == nullptr) win32::OutputDebugStringA("HUD.quorin has no camera: the HUD scene is not drawn.\n");
    // Parents and controller sources are updated before what depends on them.
    build_controller_lists(s.animatables.begin(), s.animatables.end(), false);

    s.dialog = std::make_unique<GameDialog>(s.world);
    s.script.add_scriptable(s.dialog.get());
    s.script.add_scriptable(this);
    for (qrn::Scriptable* object : {shell.playfield_object(), shell.game_world_object()})
        if (object != nullptr) s.script.add_scriptable(object);
    s.script.add_scriptable(&shell.keyboard_object());
    s.script.add_scriptable(&shell.sound_object());
    s.script.add_scriptable(&shell.remote_call_object());
    for (const std::int32_t action : kScriptControls)
        if (qrn::Scriptable* control = shell.controll(action)) s.script.add_scriptable(control);
    if (ConnectionManager* connection = ConnectionManager::instance()) {
        for (ScriptListBox* box : {connection->messageList(), connection->playerList(), connection->teamList()})
            if (box != nullptr) s.script.add_scriptable(box);
        s.script.add_scriptable(connection);
    }
    s.script.add_scriptable(&shell.context_object());
    s.script.add_scriptable(s.settings.get());

    // Without a camera the patchers have no view or projection, and render
    // skips them.
    const qrn::Matrix* view = s.camera != nullptr ? &s.camera->view_matrix() : nullptr;
    const qrn::Matrix* projection = s.camera != nullptr ? &s.camera->projection_matrix() : nullptr;
    for (qrn::Model* model : s.models)
        for (const qrn::RenderBatch& batch : model->batches())
            s.atom_patchers.emplace_back(batch, model, view, projection, nullptr, true);
    for (OverlayPatcher& patcher : s.atom_patchers) patcher.point_record_here();

    {
        const CurrentCamera current(s.camera);
        if (enciphered)
            s.script.load_encrypted(*script_file, Application::instance() != nullptr
                                                      ? Application::instance()->decipher_table()
                                                      : qrn::game_key_table());
        else
            s.script.load(*script_file);
        const qrn::ScopeHandle global = s.script.context();
        s.init_event = global->lookup("init", false);
        s.update_event = global->lookup("update", false);
        s.time_for_update_event = global->lookup("time_for_update", false);
        s.map_complete_event = global->lookup("map_complete", false);
        call(s.init_event, {});
    }

    s.console.font = FontCache::instance() != nullptr ? FontCache::instance()->find_font("quellit") : nullptr;
    s.console.x = -1.0f;
    s.console.y = 0.25f;
    s.console.width = 2.0f;
    s.console.height = 0.0751f;
    s.console.char_width = 0.055f;
    s.console.line_height = 0.055f;
    s.input.console = &s.console;
    s.input.text = s.console.input_text();
    s.input.saved = s.input.text;
    if (s.input.active) {
        s.input.active = false;
        s.input.committed = false;
    }
    s.input_was_active = 0;
}

void HUD::set_player(CarController* player)
{
    State& s = *state_;
    s.player = player;
    if (s.order_system) s.order_system->set_player(player);
    if (player != nullptr) s.player_car = player->car();
    time_for_update();
}

void HUD::time_for_update() { call(state_->time_for_update_event, {}); }

Radar* HUD::radar() { return &state_->radar; }
qrn::Script* HUD::script() { return &state_->script; }

GameDialog* HUD::game_dialog() { return state_->dialog.get(); }

void HUD::map_complete(MapCompletePackage& package)
{
    call(state_->map_complete_event, {qrn::Integer::create(package.reason), qrn::String::create(package.nextMap)});
}

bool HUD::wants_update() { return true; }

bool HUD::wants_render() { return true; }

void HUD::attach(const qrn::ScopeHandle& member_scope)
{
    if (!member_scope) return;
    const qrn::ScopeHandle scope = member_scope->parent() ? member_scope->parent() : member_scope;
    State& s = *state_;
    if (qrn::ValueHandle found = scope->lookup("command_entered", false))
        s.command_entered_handlers.push_back(std::move(found));
    if (qrn::ValueHandle found = scope->lookup("command_escaped", false))
        s.command_escaped_handlers.push_back(std::move(found));
}

void HUD::update()
{
    State& s = *state_;
    {
        const CurrentCamera current(s.camera);
        if (s.device != nullptr) sample(s.render_statistics, *s.device);
        for (qrn::Animatable* object : s.animatables) object->update_transforms();
        if (s.order_system) s.order_system->update();
        if (s.dialog) s.dialog->update();
        call(s.update_event, {});
        s.input.update();
        if (s.input_was_active == 1 && !s.input.active) {
            s.input_was_active = 0;
            const auto& handlers = s.input.committed ? s.command_entered_handlers : s.command_escaped_handlers;
            for (const qrn::ValueHandle& handler : handlers)
                call(handler, {qrn::String::create(s.console.input_text())});
        }
        s.input_was_active = s.input.active ? 1 : 0;
    }
    s.radar.draw();
}

void HUD::render(qrn::RenderDevice& device)
{
    State& s = *state_;
    float x = 0.0f, y = 0.0f, width = 1.0f, height = 1.0f;
    device.get_viewport(&x, &y, &width, &height);
    const Context* shell = Context::instance();
    const float aspect = shell != nullptr && shell->aspect_width > 1.0f ? shell->aspect_width : 1.0f;
    device.set_viewport((1.0f - 1.0f / aspect) / 2.0f, 0.0f, 1.0f / aspect, 1.0f);

    if (s.camera != nullptr)
        for (OverlayPatcher& patcher : s.atom_patchers)
            if (patcher.model()->is_visible()) patcher.draw(device);
    if (s.dialog) s.dialog->render(device);
    for (const auto& [name, value] : s.list_boxes) {
        auto* list_box = dynamic_cast<ScriptListBox*>(qrn::scriptable_of(value));
        if (list_box == nullptr) throw std::runtime_error("shouldnt be something else, error in code");
        list_box->render(device);
    }
    if (ConnectionManager* connection = ConnectionManager::instance())
        for (ScriptListBox* box : {connection->playerList(), connection->teamList(), connection->messageList()})
            if (box != nullptr) box->render(device);
    s.console.render();

    device.set_viewport(x, y, width, height);
    s.radar.render(device);
}

std::string HUD::name() const { return "HUD"; }

void HUD::on_death(DeathMessage& message)
{
    State& s = *state_;
    if (s.player == nullptr || message.victim != s.player->handle()) return;
    s.player = nullptr;
    if (s.order_system) s.order_system->set_player(nullptr);
    s.player_car = nullptr;
}

void HUD::on_ranged_hit(RangedHitMessage& message)
{
    State& s = *state_;
    if (s.player == nullptr) return;
    ObjectManager* objects = object_manager(s.world);
    if (objects == nullptr) return;
    Target* shooter = objects->object_from_handle(message.shooter);
    Target* target = objects->object_from_handle(message.target);
    const ObjectHandle player = s.player->handle();
    if (shooter == nullptr || target == nullptr || message.shooter != player || message.target == player) return;

    s.last_hit_time = s.world->game_time();
    s.last_victim_life = target->health;
    s.last_victim_enemy = shooter->is_hostile(target);
    s.last_victim_life_capacity = target->max_health;
    if (target->is_a(class_id::CarController))
        s.last_victim_name = static_cast<CarController*>(target)->name();
    else if (target->is_a(class_id::FortHitBox))
        s.last_victim_name = static_cast<FortHitBox*>(target)->name();
    else if (target->is_a(class_id::FortCannon))
        s.last_victim_name = static_cast<FortCannon*>(target)->name();
    else
        s.last_victim_name.clear();
}
