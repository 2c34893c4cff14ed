#include "Source/GameWorld/ScriptRadarSetters.h"

#include "Source/GameWorld/ScriptObjectArgs.h"
#include "Source/InGame/Interface/Radar.h"
#include "Source/InGame/Interface/RadarObjects.h"
#include "Source/InGame/Object/effects/TextureManager.h"
#include "Source/Shell/font_cache.h"

namespace radar_setters {
namespace {

using script_args::raise;

enum class Kind { string, boolean, number, value };

const char* kind_word(Kind kind)
{
    switch (kind) {
    case Kind::string: return "string";
    case Kind::boolean: return "boolean";
    case Kind::number: return "float";
    case Kind::value: return "value (0 - 255)";
    }
    return "";
}

Kind parameter_kind(Setter setter)
{
    switch (setter) {
    case Setter::blip_color: return Kind::value;
    case Setter::blip_size:
    case Setter::arrow_size:
    case Setter::arrow_radius:
    case Setter::text_size: return Kind::number;
    case Setter::blip_text:
    case Setter::blip_texture:
    case Setter::arrow_texture:
    case Setter::text_font: return Kind::string;
    default: return Kind::boolean;
    }
}

bool fits(Kind kind, const qrn::ValueHandle& value)
{
    switch (kind) {
    case Kind::string: return script_args::is_string(value);
    case Kind::boolean: return script_args::is_boolean(value);
    case Kind::number:
    case Kind::value: return script_args::is_number(value);
    }
    return false;
}

constexpr float kColorScale = 1.0f / 255.0f;

qrn::Texture* load(TextureManager* textures, const std::string& name)
{
    return textures != nullptr ? textures->load_texture("data\\interface\\radar\\", name, true, true, true) : nullptr;
}

qrn::Font* find_font(const std::string& name)
{
    FontCache* cache = FontCache::instance();
    return cache != nullptr ? cache->find_font(name) : nullptr;
}

}  // namespace

const char* script_name(Setter setter)
{
    switch (setter) {
    case Setter::blip_color: return "set_blip_color";
    case Setter::blip_size: return "set_blip_size";
    case Setter::blip_text: return "set_blip_text";
    case Setter::blip_texture: return "set_blip_texture";
    case Setter::display_arrow: return "set_display_arrow";
    case Setter::floating_arrow: return "set_floating_arrow";
    case Setter::arrow_size: return "set_arrow_size";
    case Setter::arrow_radius: return "set_arrow_radius";
    case Setter::arrow_texture: return "set_arrow_texture";
    case Setter::display_text: return "set_display_text";
    case Setter::display_dist: return "set_display_dist";
    case Setter::docked_text: return "set_docked_text";
    case Setter::floating_text: return "set_floating_text";
    case Setter::text_size: return "set_text_size";
    case Setter::text_font: return "set_text_font";
    }
    return "";
}

std::size_t argument_count(Setter setter) { return setter == Setter::blip_color ? 4 : 2; }

std::string count_message(const std::string& object, const std::string& method, std::size_t count)
{
    return object + "::" + method + " must have " + std::to_string(count) + (count == 1 ? " parameter" : " parameters");
}

std::string kind_message(const std::string& object, const std::string& method, std::size_t index,
                         const std::string& kind)
{
    return object + "::" + method + " parameter " + std::to_string(index) + " must be a " + kind + "!";
}

void check_count_and_name(const std::string& object, Setter setter, const qrn::ValueList& arguments)
{
    const char* method = script_name(setter);
    if (arguments.size() != argument_count(setter)) raise(count_message(object, method, argument_count(setter)));
    if (!script_args::is_string(arguments[0])) raise(kind_message(object, method, 1, "string"));
}

Arguments read(const std::string& object, Setter setter, const qrn::ValueList& arguments)
{
    const Kind kind = parameter_kind(setter);
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (!fits(kind, arguments[i])) raise(kind_message(object, script_name(setter), i + 1, kind_word(kind)));
    Arguments read;
    const qrn::ValueHandle& first = arguments[1];
    switch (kind) {
    case Kind::value:
        read.red = static_cast<float>(script_args::integer_of(arguments[1])) * kColorScale;
        read.green = static_cast<float>(script_args::integer_of(arguments[2])) * kColorScale;
        read.blue = static_cast<float>(script_args::integer_of(arguments[3])) * kColorScale;
        break;
    case Kind::number: read.number = script_args::float_of(first); break;
    case Kind::string: read.text = script_args::string_of(first); break;
    case Kind::boolean: read.flag = first->truth(); break;
    }
    return read;
}

void apply(Setter setter, const Arguments& a, const Objects& o, Radar& radar, TextureManager* textures)
{
    switch (setter) {
    case Setter::blip_color: radar.set_entry_color(o.key, Radar::Color{a.red, a.green, a.blue, 1.0f}); break;
    case Setter::blip_size:
        if (o.blip) o.blip->set_size(a.number, a.number);
        break;
    case Setter::blip_text:
        if (o.info_text) o.info_text->set_text(a.text);
        break;
    case Setter::blip_texture:
        if (o.blip) o.blip->set_texture(load(textures, a.text));
        break;
    case Setter::display_arrow:
        if (o.arrow) o.arrow->set_visible(a.flag);
        break;
    case Setter::floating_arrow:
        if (o.arrow) o.arrow->set_floating_enabled(a.flag);
        break;
    case Setter::arrow_size:
        if (o.arrow) o.arrow->set_size(a.number, a.number);
        break;
    case Setter::arrow_radius:
        if (o.arrow) o.arrow->set_radius(a.number * radar.radius());
        break;
    case Setter::arrow_texture:
        if (o.arrow) o.arrow->set_texture(load(textures, a.text));
        break;
    case Setter::display_text:
        if (o.info_text) o.info_text->set_visible(a.flag);
        break;
    case Setter::display_dist:
        if (o.distance) o.distance->set_visible(a.flag);
        break;
    case Setter::docked_text:
        if (o.info_text) o.info_text->set_docking_enabled(a.flag);
        if (o.distance) o.distance->set_docking_enabled(a.flag);
        break;
    case Setter::floating_text:
        if (o.info_text) o.info_text->set_floating_enabled(a.flag);
        if (o.distance) o.distance->set_floating_enabled(a.flag);
        break;
    case Setter::text_size:
        if (o.info_text) o.info_text->set_text_size(a.number);
        if (o.distance) o.distance->set_text_size(a.number);
        break;
    case Setter::text_font: {
        qrn::Font* font = find_font(a.text);
        if (o.info_text) o.info_text->set_font(font);
        if (o.distance) o.distance->set_font(font);
        break;
    }
    }
}

}  // namespace radar_setters
