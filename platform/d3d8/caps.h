#pragma once

#include <string>
#include <string_view>

#include "platform/d3d8/d3d8_types.h"

namespace d3d8 {

// The capabilities the emulation offers: 8 texture stages, cube maps, mip
// maps without power-of-two limits, 8 active lights, 96 vertex-shader
// constants. `shader_version` true reports vertex shader 1.1 and pixel
// shader 1.3, false reports no programmable shaders.
D3DCAPS8 emulated_caps(DWORD max_texture_size, bool shader_versions);

// Lowers caps as a comma-separated list of key=value entries says:
//   vs=0|1.1  ps=0|1.0|1.1|1.2|1.3   shader versions (never raised)
//   lights=N  stages=N  maxtexture=N  aspect=N
//   cubemap=0  mipmap=0  dxt=0       drop the feature
//   pow2=1  squareonly=1             add the restriction
//   texops=0xMASK                    keep only these texture operations
// `dxt` is cleared by dxt=0. Unknown keys or bad values are skipped and
// described in `error` (one line per entry); the rest still applies.
void lower_caps(std::string_view spec, D3DCAPS8& caps, bool& dxt, std::string& error);

}  // namespace d3d8
