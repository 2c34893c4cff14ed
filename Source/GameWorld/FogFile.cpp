#include "Source/GameWorld/FogFile.h"

#include <cstdlib>
#include <string>

#include "engine/scene/rendering_environment.h"

namespace {

float decimal(const std::string& word) { return std::strtof(word.c_str(), nullptr); }

std::uint32_t hexadecimal(const std::string& word)
{
    return static_cast<std::uint32_t>(std::strtoul(word.c_str(), nullptr, 16));
}

}  // namespace

void read_fog_words(std::istream& words, FogValues& values, qrn::RenderingEnvironment& environment)
{
    std::string word;
    // One buffer: a key's value replaces the word, so a value that is itself a
    // key is taken as that key by the tests after it.
    const auto value = [&] {
        if (!(words >> word)) word.clear();
        return word;
    };
    while (words >> word) {
        if (word == "FOG") environment.fog_enabled = value() == "ON";
        if (word == "FRONT_DENSITY") {
            values.front_density = decimal(value());
            environment.fog_density = values.front_density;
        }
        if (word == "FRONT_COLOR") {
            values.front_color = hexadecimal(value());
            environment.fog_colour = values.front_color;
        }
        if (word == "BACK_DENSITY") {
            values.back_density = decimal(value());
            environment.fog_density = values.back_density;
        }
        if (word == "BACK_COLOR") {
            values.back_color = hexadecimal(value());
            environment.fog_colour = values.back_color;
        }
        if (word == "START") environment.fog_start = decimal(value());
        if (word == "END") environment.fog_end = decimal(value());
    }
}
