#pragma once

// The clock of the application-level script objects: the running game world's
// game time and frame time while a game world exists, otherwise the
// application clock's seconds and delta (0 without one). Read afresh at every
// call. Defined next to the game world, which it reads.
namespace script_clock {

float now();
float frame_time();

}  // namespace script_clock
