#pragma once

#include <cstdint>
#include <istream>

namespace qrn {
class RenderingEnvironment;
}

// The four values of a map's fog key file that the loop blends by the view
// direction; 0 for a key the file lacks.
struct FogValues {
    std::uint32_t front_color = 0;
    std::uint32_t back_color = 0;
    float front_density = 0.0f;
    float back_density = 0.0f;
};

// Reads the white-space separated words of a fog key file. Each word is tested
// against FOG, FRONT_DENSITY, FRONT_COLOR, BACK_DENSITY, BACK_COLOR, START and
// END in that order; a matching key reads the next word as its value, and the
// keys after it are tested against that value word. FOG switches the
// environment's fog on only for the value ON; densities and colours are stored
// in values and written to the environment, START and END only to it.
void read_fog_words(std::istream& words, FogValues& values, qrn::RenderingEnvironment& environment);
