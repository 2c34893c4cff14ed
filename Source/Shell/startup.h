#pragma once

#include <array>
#include <cstdint>

#include "engine/D3DDriver/d3d_render_device.h"
#include "engine/input/input_hub.h"
#include "platform/dinput8/dinput8.h"

// The one identifier of the game, the same in every copy: it names the game to
// the input layer and to network sessions.
inline constexpr std::array<std::uint8_t, 16> kApplicationGuid{0x6b, 0x3e, 0x91, 0x0c, 0x5d, 0x27, 0x4a, 0x18,
                                                               0xb2, 0x74, 0xe0, 0x4f, 0x93, 0x1a, 0xc6, 0x55};
// The same identifier in the input layer's form.
dinput8::GUID application_guid();

// The session port of the game.
inline constexpr std::uint32_t kSessionPort = 5600;

// The user key of the game's settings.
inline constexpr char kUserKey[] = "/HKCU/Software/Pelk/Corvane";

// The back ends Application::init starts; empty members choose the real ones.
struct StartupBackends {
    qrn::D3DRenderDevice::Direct3DFactory direct3d;
    qrn::InputHub::DirectInputFactory direct_input;
};
