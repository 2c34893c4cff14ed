// The HUD's script members of the radar's layout and of the defaults that
// radar objects made from now on take. Each checks its arguments completely
// before it changes anything.

#include <string>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Interface/HUDState.h"
#include "Source/InGame/Interface/RadarObjects.h"
#include "Source/InGame/Object/effects/TextureManager.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/font_cache.h"
#include "engine/core/exceptions.h"
#include "engine/scene/camera.h"
#include "engine/scene/object3d.h"
#include "engine/script/constant_values.h"
#include "engine/script/script_arguments.h"
#include "platform/ui/message_box.h"

namespace {

using qrn::ValueList;

// The folder the script's textures come from (the HUD's own defaults come
// from the radar's folder).
constexpr const char* kScriptTextureFolder = "data\\interface\\hud\\";

void require_count(const ValueList& arguments, std::size_t count, const std::string& message)
{
    if (arguments.size() != count) throw qrn::ScriptError(message);
}

float number_or_throw(const ValueList& arguments, std::size_t index, const std::string& message)
{
    const qrn::NumberValue* number = qrn::number_argument(arguments, index);
    if (number == nullptr) throw qrn::ScriptError(message);
    return number->float_value();
}

const std::string& string_or_throw(const ValueList& arguments, std::size_t index, const std::string& message)
{
    const qrn::String* text = qrn::string_argument(arguments, index);
    if (text == nullptr) throw qrn::ScriptError(message);
    return text->text();
}

TextureManager* map_textures(GameWorld* world)
{
    if (world == nullptr) return nullptr;
    ObjectManager* objects = world->playfield().object_manager();
    return objects != nullptr ? objects->texture_manager() : nullptr;
}

// Where a scene node lies on the HUD camera's screen, or false without a
// camera (the HUD scene may have none).
bool project(qrn::Object3D& node, const qrn::Camera* camera, float out[2])
{
    if (camera == nullptr) return false;
    node.update_transforms();
    camera->world_to_screen(node.world_matrix().translation(), out);
    return true;
}

}  // namespace

HUD::Result HUD::script_set_radar_visibility(Arguments& arguments)
{
    require_count(arguments, 1, "You must give 1 argument to set_radar_visibility");
    if (!arguments[0]->is_a(qrn::Boolean::type_id))
        throw qrn::ScriptError("set_radar_visibility - parameter 1 must be a boolean!");
    state_->radar.set_visible(arguments[0]->truth());
    return qrn::Void::instance();
}

HUD::Result HUD::script_set_radar_pos(Arguments& arguments)
{
    State& s = *state_;
    if (arguments.size() == 2) {
        const float x = number_or_throw(arguments, 0, "You must pass number values to set_radar_pos");
        const float y = number_or_throw(arguments, 1, "You must pass number values to set_radar_pos");
        s.radar.set_position(x, y);
    } else if (arguments.size() == 1) {
        // A native object must be a scene node; anything else (a destroyed
        // object's value included) puts the radar at the origin.
        if (qrn::Scriptable* object = qrn::scriptable_of(arguments[0])) {
            auto* node = dynamic_cast<qrn::Object3D*>(object);
            if (node == nullptr) throw qrn::ScriptError("HUD::set_radar_pos - first parameter is NOT an Object3D");
            float screen[2];
            if (project(*node, s.camera, screen)) s.radar.set_position(screen[0], -screen[1]);
        } else {
            s.radar.set_position(0.0f, 0.0f);
        }
    }
    return qrn::Void::instance();
}

HUD::Result HUD::script_set_radar_radius(Arguments& arguments)
{
    require_count(arguments, 1, "You must give 1 argument to set_radar_radius");
    state_->radar.set_radius(number_or_throw(arguments, 0, "You must pass number values to set_radar_radius"));
    return qrn::Void::instance();
}

HUD::Result HUD::script_set_radar_range(Arguments& arguments)
{
    // In a session the range is the server's.
    if (ConnectionManager* connection = ConnectionManager::instance())
        if (connection->multiplayerActive()) return qrn::Void::instance();
    require_count(arguments, 1, "You must give 1 argument to set_radar_range");
    state_->radar.set_range(number_or_throw(arguments, 0, "You must pass number values to set_radar_range"));
    return qrn::Void::instance();
}

HUD::Result HUD::script_set_radar_text_pos(Arguments& arguments)
{
    State& s = *state_;
    if (arguments.size() == 2) {
        const float x = number_or_throw(arguments, 0, "You must pass number values to set_radar_text_pos");
        const float y = number_or_throw(arguments, 1, "You must pass number values to set_radar_text_pos");
        s.radar.set_text_position(x, y);
    } else if (arguments.size() == 1) {
        if (qrn::Scriptable* object = qrn::scriptable_of(arguments[0])) {
            auto* node = dynamic_cast<qrn::Object3D*>(object);
            if (node == nullptr) {
                // Reported to the player, and the script goes on.
                ui::MessageBoxA(nullptr, "HUD::set_radar_text_pos - first parameter is NOT an Object3D",
                                "A SCRIPT error I am", ui::MB_OK);
                return qrn::Void::instance();
            }
            float screen[2];
            if (project(*node, s.camera, screen)) s.radar.set_text_position(screen[0], 0.75f * screen[1]);
        } else {
            s.radar.set_text_position(0.0f, 0.0f);
        }
    }
    return qrn::Void::instance();
}

HUD::Result HUD::script_set_radar_default_blip_texture(Arguments& arguments)
{
    require_count(arguments, 1, "You must give 1 argument to set_radar_default_blip_texture");
    const std::string& name =
        string_or_throw(arguments, 0, "You must pass a string value to set_radar_default_blip_texture");
    if (TextureManager* textures = map_textures(state_->world))
        radar_object_defaults().set_blip_texture(
            textures, textures->load_texture(kScriptTextureFolder, name, true, true, true));
    return qrn::Void::instance();
}

HUD::Result HUD::script_set_radar_default_blip_size(Arguments& arguments)
{
    require_count(arguments, 1, "You must give 1 argument to set_radar_default_blip_size");
    const float size = number_or_throw(arguments, 0, "You must pass a number value to set_radar_default_blip_size");
    RadarObjectDefaults& defaults = radar_object_defaults();
    defaults.blip_size[0] = size;
    defaults.blip_size[1] = size;
    return qrn::Void::instance();
}

HUD::Result HUD::script_set_radar_default_healthbar_size(Arguments& arguments)
{
    require_count(arguments, 2, "You must give 2 arguments to script_set_radar_default_healthbar_size");
    const float width = number_or_throw(
        arguments, 0, "Parameter 1 must be a number value when calling script_set_radar_default_healthbar_size");
    const float height = number_or_throw(
        arguments, 1, "Parameter 2 must be a number value when calling script_set_radar_default_healthbar_size");
    RadarObjectDefaults& defaults = radar_object_defaults();
    defaults.healthbar_size[0] = width;
    defaults.healthbar_size[1] = height;
    return qrn::Void::instance();
}

HUD::Result HUD::script_set_radar_default_arrow_texture(Arguments& arguments)
{
    require_count(arguments, 1, "You must give 1 argument to set_radar_default_arrow_texture");
    const std::string& name =
        string_or_throw(arguments, 0, "You must pass a string value to set_radar_default_arrow_texture");
    if (TextureManager* textures = map_textures(state_->world))
        radar_object_defaults().set_arrow_texture(
            textures, textures->load_texture(kScriptTextureFolder, name, true, true, true));
    return qrn::Void::instance();
}

HUD::Result HUD::script_set_radar_default_font(Arguments& arguments)
{
    require_count(arguments, 1, "You must give 1 argument to set_radar_default_font");
    const std::string& name = string_or_throw(arguments, 0, "You must pass a string value to set_radar_default_font");
    // The font cache handles a missing font itself.
    if (FontCache* fonts = FontCache::instance()) radar_object_defaults().font = fonts->find_font(name);
    return qrn::Void::instance();
}

HUD::Result HUD::script_set_radar_default_text_size(Arguments& arguments)
{
    require_count(arguments, 1, "You must give 1 argument to set_radar_default_text_size");
    radar_object_defaults().text_size =
        number_or_throw(arguments, 0, "You must pass a number value to set_radar_default_text_size");
    return qrn::Void::instance();
}
