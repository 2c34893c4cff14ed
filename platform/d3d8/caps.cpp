#include "platform/d3d8/caps.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace d3d8 {

D3DCAPS8 emulated_caps(DWORD max_texture_size, bool shader_versions)
{
    D3DCAPS8 caps;
    std::memset(&caps, 0, sizeof caps);
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    caps.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                   D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
                   D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION |
                   D3DDEVCAPS_PUREDEVICE;
    caps.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                             D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP;
    caps.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_MIPMAPLODBIAS;
    caps.ZCmpCaps = D3DPCMPCAPS_ALL;
    caps.AlphaCmpCaps = D3DPCMPCAPS_ALL;
    caps.SrcBlendCaps = D3DPBLENDCAPS_ALL;
    caps.DestBlendCaps = D3DPBLENDCAPS_ALL;
    caps.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                     D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
    caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                       D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    const DWORD filters = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                          D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    caps.TextureFilterCaps = filters;
    caps.CubeTextureFilterCaps = filters;
    caps.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                              D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV;
    caps.LineCaps = 0x1F;
    caps.MaxTextureWidth = max_texture_size;
    caps.MaxTextureHeight = max_texture_size;
    caps.MaxTextureRepeat = 8192;
    caps.MaxTextureAspectRatio = 0;
    caps.MaxAnisotropy = 1;
    caps.MaxVertexW = 1e10f;
    caps.GuardBandLeft = -1e8f;
    caps.GuardBandTop = -1e8f;
    caps.GuardBandRight = 1e8f;
    caps.GuardBandBottom = 1e8f;
    caps.StencilCaps = D3DSTENCILCAPS_ALL;
    caps.FVFCaps = 8;  // texture coordinate sets
    // Every operation the generated combiners implement.
    caps.TextureOpCaps = 0;
    for (DWORD op = D3DTOP_DISABLE; op <= D3DTOP_LERP; ++op) {
        if (op != D3DTOP_BUMPENVMAPLUMINANCE) caps.TextureOpCaps |= texop_cap(D3DTEXTUREOP(op));
    }
    caps.MaxTextureBlendStages = kTextureStageCount;
    caps.MaxSimultaneousTextures = kTextureStageCount;
    caps.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    caps.MaxActiveLights = 8;
    caps.MaxPointSize = 64.0f;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxStreams = 16;
    caps.MaxStreamStride = 255;
    caps.VertexShaderVersion = shader_versions ? D3DVS_VERSION(1, 1) : D3DVS_VERSION(0, 0);
    caps.MaxVertexShaderConst = 96;
    caps.PixelShaderVersion = shader_versions ? D3DPS_VERSION(1, 3) : D3DPS_VERSION(0, 0);
    caps.MaxPixelShaderValue = 1.0f;
    return caps;
}

namespace {

bool parse_unsigned(std::string_view text, DWORD& value, int base = 10)
{
    if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && !text.empty();
}

// "0" or "M.m" as the low 16 bits of a shader version.
bool parse_version(std::string_view text, DWORD& version)
{
    if (text == "0") {
        version = 0;
        return true;
    }
    if (text.size() != 3 || text[1] != '.' || text[0] < '0' || text[0] > '9' || text[2] < '0' || text[2] > '9') {
        return false;
    }
    version = DWORD(text[0] - '0') << 8 | DWORD(text[2] - '0');
    return true;
}

void lower_version(DWORD& field, DWORD version)
{
    if (version < (field & 0xFFFF)) field = (field & 0xFFFF0000u) | version;
}

}  // namespace

void lower_caps(std::string_view spec, D3DCAPS8& caps, bool& dxt, std::string& error)
{
    while (!spec.empty()) {
        const std::size_t comma = spec.find(',');
        std::string_view entry = spec.substr(0, comma);
        spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
        while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
        if (entry.empty()) continue;
        const std::size_t equals = entry.find('=');
        const std::string_view key = entry.substr(0, equals);
        const std::string_view text = equals == std::string_view::npos ? std::string_view() : entry.substr(equals + 1);
        DWORD value = 0;
        bool ok = true;
        if (key == "vs" || key == "ps") {
            ok = parse_version(text, value);
            if (ok) lower_version(key == "vs" ? caps.VertexShaderVersion : caps.PixelShaderVersion, value);
        } else if (key == "lights" || key == "stages" || key == "maxtexture" || key == "aspect") {
            ok = parse_unsigned(text, value);
            if (ok && key == "lights") caps.MaxActiveLights = std::min(caps.MaxActiveLights, value);
            if (ok && key == "stages") {
                caps.MaxTextureBlendStages = std::min(caps.MaxTextureBlendStages, value);
                caps.MaxSimultaneousTextures = std::min(caps.MaxSimultaneousTextures, value);
            }
            if (ok && key == "maxtexture") {
                caps.MaxTextureWidth = std::min(caps.MaxTextureWidth, value);
                caps.MaxTextureHeight = std::min(caps.MaxTextureHeight, value);
            }
            if (ok && key == "aspect" && value != 0) {
                caps.MaxTextureAspectRatio =
                    caps.MaxTextureAspectRatio == 0 ? value : std::min(caps.MaxTextureAspectRatio, value);
            }
        } else if (key == "cubemap" || key == "mipmap" || key == "dxt") {
            ok = text == "0";
            if (ok && key == "cubemap") {
                caps.TextureCaps &=
                    ~(D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_CUBEMAP_POW2);
            }
            if (ok && key == "mipmap") {
                caps.TextureCaps &= ~(D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP);
                caps.TextureFilterCaps &= ~(D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR);
            }
            if (ok && key == "dxt") dxt = false;
        } else if (key == "pow2" || key == "squareonly") {
            ok = text == "1";
            if (ok) caps.TextureCaps |= key == "pow2" ? D3DPTEXTURECAPS_POW2 : D3DPTEXTURECAPS_SQUAREONLY;
        } else if (key == "texops") {
            ok = parse_unsigned(text, value, 16);
            if (ok) caps.TextureOpCaps &= value;
        } else {
            ok = false;
        }
        if (!ok) error += "CORVANE_D3D_CAPS: ignored \"" + std::string(entry) + "\"\n";
    }
}

}  // namespace d3d8
