#pragma once

#include <string>
#include <vector>

#include "tests/e2e/picture.h"

// Where the in-game display's parts lie on a screenshot. The display is seen
// through its scene's camera (fov 60 across, 10 units in front of the plane
// the parts lie in, HUD.scene), on a 4:3 picture; the radar is a disc of
// 0.19 of the screen's half width around the point the display's script puts
// it at, with blips 0.015 across (each half of it) as HUD.qsf makes them.
namespace e2e {

// A point of the display's plane, as fractions of the picture from its top-left corner.
struct Spot {
    double x = 0.0, y = 0.0;
};
Spot hud_spot(double u, double v);

// The middle colour of the panel's texture (hud_panel.img), and the pixels
// where only the panel shows: the strip between its rim and the speed bar's
// row, which no bar ever slides over.
constexpr Picture::Colour kPanelColour{0x58, 0x38, 0x18};
std::vector<Spot> panel_probes();

// The radar disc on a picture, in pixels: its centre, its radius and the half
// width of a blip.
struct RadarDiscOnPicture {
    double x = 0.0, y = 0.0, radius = 0.0, blip = 0.0;
};
// The disc centred on the display's point (u, v), the radar anchor's place.
RadarDiscOnPicture radar_disc(const Picture& shot, double u, double v);

// The colours a blip shows: red, as a computer driver's (a raider's) and a
// session's other car show, and the green the mission gives the player's
// wingmen.
enum class Blip { red, green };

// A blip's colour, added over the scene. Red: the red channel at its top and
// well above blue, which neither the ground nor the fogged sky shows, while
// the scene's own blue still shows through (unlike the cars' orange paint or
// the beacon's red, which hold next to no blue). Green: the green channel
// high and far above red and blue, which the radar's rim (a paler green with
// much blue) and the shrubs' darker green do not reach.
bool blip_coloured(const Picture::Colour& colour, Blip kind = Blip::red);

// The pixels of blip colour inside the disc whose distance from its centre
// lies from `from` to `to` pixels.
int blip_pixels(const Picture& shot, const RadarDiscOnPicture& disc, double from, double to, Blip kind = Blip::red);

// Every pixel of blip colour inside the disc, as the place of its centre in pixels.
std::vector<Spot> blip_places(const Picture& shot, const RadarDiscOnPicture& disc, Blip kind = Blip::red);

// "(r, g, b)" for failure messages.
std::string text(const Picture::Colour& colour);

}  // namespace e2e
