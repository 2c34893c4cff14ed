// The gravel fake for tests of the real terrain: the map has no gravel (no file
// is read), craters touch nothing, and update_gravel only moves the area window.
#include "Source/Landscape/Landscape.h"

bool Landscape::load_gravel(const std::string&) { return false; }

void Landscape::update_gravel(float x, float y, float z) { update_window(x, y, z); }

void Landscape::apply_crater(float, float, float, float) {}
