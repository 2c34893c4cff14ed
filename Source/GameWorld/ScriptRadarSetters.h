#pragma once

#include <cstddef>
#include <string>

#include "engine/script/value.h"

class ArrowRadarObject;
class BlipRadarObject;
class DistanceMesureRadarObject;
class InfoTextRadarObject;
class Radar;
class TextureManager;

// The fifteen radar setters that "GameWorld" (on its own blips) and
// "Playfield" (on the drivers' radar objects) share: their script names,
// argument counts and kinds, the messages of a failed check, and the effect on
// one entry's objects. Main thread only.
namespace radar_setters {

enum class Setter {
    blip_color,
    blip_size,
    blip_text,
    blip_texture,
    display_arrow,
    floating_arrow,
    arrow_size,
    arrow_radius,
    arrow_texture,
    display_text,
    display_dist,
    docked_text,
    floating_text,
    text_size,
    text_font,
};

// The script name, e.g. "set_blip_color".
const char* script_name(Setter setter);
// The argument count the setter takes, the name included (2, or 4 for the colour).
std::size_t argument_count(Setter setter);

// The parameters after the name, read and checked.
struct Arguments {
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    float number = 0.0f;
    bool flag = false;
    std::string text;
};

// "<object>::<method> must have <n> parameters" ("... must have 1 parameter" for one).
std::string count_message(const std::string& object, const std::string& method, std::size_t count);
// "<object>::<method> parameter <index> must be a <kind>!".
std::string kind_message(const std::string& object, const std::string& method, std::size_t index,
                         const std::string& kind);

// Raises the count message unless arguments holds exactly the setter's count,
// then the kind message of parameter 1 unless it is a string.
void check_count_and_name(const std::string& object, Setter setter, const qrn::ValueList& arguments);
// Reads parameters 2.. of a setter (count already checked); raises the kind
// message of the first one of the wrong kind.
Arguments read(const std::string& object, Setter setter, const qrn::ValueList& arguments);

// One radar entry's objects; any may be null (then it is left alone).
struct Objects {
    const void* key = nullptr;
    BlipRadarObject* blip = nullptr;
    DistanceMesureRadarObject* distance = nullptr;
    InfoTextRadarObject* info_text = nullptr;
    ArrowRadarObject* arrow = nullptr;
};

// Applies the setter to the entry: colours go to the radar's entry, the rest to
// the objects. Textures load from "data\interface\radar\" through textures
// (nothing without one).
void apply(Setter setter, const Arguments& arguments, const Objects& objects, Radar& radar,
           TextureManager* textures);

}  // namespace radar_setters
