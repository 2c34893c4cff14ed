#include "engine/render/render_exceptions.h"

#include <array>
#include <charconv>

namespace qrn {

namespace {

struct ResultText {
    std::uint32_t code;
    const char* text;
};

// Searched in this order; the first match wins.
constexpr std::array<ResultText, 25> kResultTexts{{
    {0x88760818, "The pixel format of the surface invalid."},
    {0x88760819, "The device does not support a specified texture-blending operation for color values."},
    {0x8876081A, "The device does not support a specified texture-blending argument for color values."},
    {0x8876081B, "The device does not support a specified texture-blending operation for the alpha channel."},
    {0x8876081C, "The device does not support a specified texture-blending argument for the alpha channel."},
    {0x8876081D, "The application is requesting more texture-filtering operations than the device supports."},
    {0x8876081E, "The current texture filters cannot be used together."},
    {0x8876081F, "The device does not support the specified texture factor value."},
    {0x88760821, "The currently set render states cannot be used together."},
    {0x88760822, "The device does not support the specified texture filter."},
    {0x88760826, "The current textures cannot be used simultaneously because they do not share the same palette."},
    {0x88760827, "Internal driver error."},
    {0x88760866, "The requested item was not found."},
    {0x88760867, "There is more data available than the specified buffer size can hold."},
    {0x88760868, "The device is lost and cannot be restored at the current time, so rendering is not possible."},
    {0x88760869, "The device cannot be reset."},
    {0x8876086A, "This device does not support the queried technique."},
    {0x8876017C, "Direct3D does not have enough display memory to perform the operation."},
    {0x8876086B, "The requested device type is not valid."},
    {0x8876086C, "The method call is invalid (probably due to invalid parameters)."},
    {0x8876086D, "A method call to the Direct3D call was invalid."},
    {0x80004005, "An undetermined error occurred inside the Direct3D subsystem."},
    {0x80070057, "An invalid parameter was passed to the returning function."},
    {0x8007000E, "Direct3D could not allocate sufficient memory to complete the call."},
    {0x00000000, "No error occurred."},
}};

}  // namespace

D3DCallFailedException::D3DCallFailedException(const std::string& message, std::int32_t code)
    : RenderAPIException(message + "\n" + describe(code)), code_(code)
{
}

std::string D3DCallFailedException::describe(std::int32_t code)
{
    const auto bits = static_cast<std::uint32_t>(code);
    for (const ResultText& entry : kResultTexts) {
        if (entry.code == bits) return entry.text;
    }
    char hex[8];
    const auto end = std::to_chars(hex, hex + sizeof hex, bits, 16).ptr;
    return "Unrecognized error code (" + std::string(hex, end) + ")";
}

}  // namespace qrn
