#pragma once

#include <string>

#include "tools/lib/zml_source.h"

namespace qrn::tools {

// A PCM 16-bit RIFF WAVE file made from a ".snd" recipe:
//   <sound rate="22050" seconds="8" channels="1|2" loop="yes|no" volume="0.8">
//     <tone wave="sine|square|saw|noise" frequency="220" sweep_to="440"
//           amplitude="0.5" attack="0.01" decay="0.3" pan="-1..1" seed="7"
//           start="0" length="1" repeat="0"/>
//   </sound>
// The samples are the sum of the tones, clipped to 16 bits. A tone sounds from
// `start` for `length` seconds (to the end when left out), again every `repeat`
// seconds, with a linear attack and decay inside each sounding. Noise comes from
// the C runtime's 15-bit generator restarted with the tone's seed, a new value
// every 1 / frequency seconds. In a loop every tone's frequency is rounded to a
// whole number of cycles over the file, so the end joins the start; sweeps are
// then refused. The data chunk always has an even size.
// Throws SourceError for unknown elements or attributes and values out of range.
std::string make_sound(const ZmlSource& source);

// Reads the file back through the engine's WAV parser and compares its format
// and sample bytes; throws std::runtime_error naming `path` on a difference.
void check_sound(const std::string& path, const std::string& wav, const ZmlSource& source);

}  // namespace qrn::tools
