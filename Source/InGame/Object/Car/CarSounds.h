#pragma once

#include <string>

class SoundInstance;
class SoundManager;

namespace car_sound {

// A sample from the manager, or null when there is no manager or the file
// could not be read (the empty instance is released again).
SoundInstance* load(SoundManager* manager, const std::string& path, bool is_3d);
// Gives a sound back to its manager; null is skipped.
void release(SoundManager* manager, SoundInstance* sound);

}  // namespace car_sound
