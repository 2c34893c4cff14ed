// The terrain of qrn-mkmap's check has no gravel: the tool builds no game world
// or object manager, which the gravel's objects need. No gravel file is read,
// craters touch no objects, and moving the camera only moves the area window.
#include "Source/Landscape/Landscape.h"

bool Landscape::load_gravel(const std::string&) { return false; }

void Landscape::update_gravel(float x, float y, float z) { update_window(x, y, z); }

void Landscape::apply_crater(float, float, float, float) {}
