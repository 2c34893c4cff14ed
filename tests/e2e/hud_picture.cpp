#include "tests/e2e/hud_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace e2e {

namespace {

// The camera's half width and height at the display's plane: tan(30 degrees) * 10, and 3/4 of it.
constexpr double kHalfWidth = 5.773502691896258, kHalfHeight = kHalfWidth * 3.0 / 4.0;
// The disc's radius and a blip's half width, in the sprites' units (the
// screen is 2 of them across).
constexpr double kRadarRadius = 0.19, kBlipHalf = 0.015;

}  // namespace

Spot hud_spot(double u, double v) { return {(u + kHalfWidth) / (2.0 * kHalfWidth), (kHalfHeight - v) / (2.0 * kHalfHeight)}; }

std::vector<Spot> panel_probes()
{
    // HUD.scene: the panel's top edge 2.55 below the centre, its rim 0.11 deep,
    // the speed bar's row from 2.85 down; the panel spans -5.9 to -1.9 across.
    std::vector<Spot> spots;
    for (const double u : {-4.8, -4.0, -3.0, -2.2}) spots.push_back(hud_spot(u, -2.76));
    return spots;
}

RadarDiscOnPicture radar_disc(const Picture& shot, double u, double v)
{
    const Spot centre = hud_spot(u, v);
    return {centre.x * shot.width, centre.y * shot.height, kRadarRadius / 2.0 * shot.width,
            kBlipHalf / 2.0 * shot.width};
}

bool blip_coloured(const Picture::Colour& c, Blip kind)
{
    if (kind == Blip::green) return c.g >= 165 && c.g - c.r >= 100 && c.g - c.b >= 90;
    return c.r >= 220 && c.r - c.b >= 50 && c.b >= 30;
}

int blip_pixels(const Picture& shot, const RadarDiscOnPicture& disc, double from, double to, Blip kind)
{
    int count = 0;
    const double reach = std::min(to, disc.radius);
    for (double y = std::floor(disc.y - reach); y <= disc.y + reach; y += 1.0) {
        for (double x = std::floor(disc.x - reach); x <= disc.x + reach; x += 1.0) {
            if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) continue;
            const double d = std::hypot(x + 0.5 - disc.x, y + 0.5 - disc.y);
            if (d < from || d > reach) continue;
            if (blip_coloured(shot.at((x + 0.5) / shot.width, (y + 0.5) / shot.height), kind)) ++count;
        }
    }
    return count;
}

std::vector<Spot> blip_places(const Picture& shot, const RadarDiscOnPicture& disc, Blip kind)
{
    std::vector<Spot> places;
    for (double y = std::floor(disc.y - disc.radius); y <= disc.y + disc.radius; y += 1.0) {
        for (double x = std::floor(disc.x - disc.radius); x <= disc.x + disc.radius; x += 1.0) {
            if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) continue;
            if (std::hypot(x + 0.5 - disc.x, y + 0.5 - disc.y) > disc.radius) continue;
            if (blip_coloured(shot.at((x + 0.5) / shot.width, (y + 0.5) / shot.height), kind))
                places.push_back({x + 0.5, y + 0.5});
        }
    }
    return places;
}

std::string text(const Picture::Colour& c)
{
    char out[48];
    std::snprintf(out, sizeof out, "(%d, %d, %d)", c.r, c.g, c.b);
    return out;
}

}  // namespace e2e
