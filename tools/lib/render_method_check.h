#pragma once

#include <array>
#include <string>
#include <vector>

namespace qrn {
class RenderMethodRegistry;
}

namespace qrn::tools {

// The render methods the engine looks up by name.
inline constexpr std::array<const char*, 12> kRequiredRenderMethods = {
    "Gouraud",   "Diffuse", "DiffuseSelfIllumination", "DiffuseEnvironmentalReflection", "DiffuseBump",
    "EnvironmentalReflectionBump", "EMBMDistortedSelfIllumination", "Text", "Sprite", "Halo", "Landscape",
    "ShadowDecal"};

// The faults of a methods table, one line each: a required name that is not
// defined (the engine would quietly draw with "Gouraud" or nothing), and a
// chain whose last alternative is not fixed function (a device without vertex
// shaders would have nothing to draw with). Empty when the table is sound.
std::vector<std::string> render_method_findings(const RenderMethodRegistry& registry);

// Reads the methods file at `path` and answers its findings; a file that does
// not parse is one finding with the parser's message.
std::vector<std::string> check_render_methods_file(const std::string& path);

}  // namespace qrn::tools
