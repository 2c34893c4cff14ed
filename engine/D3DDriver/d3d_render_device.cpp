#include "engine/D3DDriver/d3d_render_device.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <thread>

#include "engine/D3DDriver/d3d_custom_vertex_shader.h"
#include "engine/D3DDriver/d3d_formats.h"
#include "engine/D3DDriver/d3d_parameter_block.h"
#include "engine/image/pixel_format.h"
#include "engine/io/archive.h"
#include "engine/io/file_data_store.h"
#include "engine/render/light.h"
#include "engine/render/light_upload.h"
#include "engine/render/render_exceptions.h"
#include "platform/win32/window.h"

namespace qrn {

using namespace d3d8;

namespace {

constexpr DWORD kOne = 0x3F800000;  // 1.0f as its bits

struct StateValue {
    DWORD state;
    DWORD value;
};

// What every new or restored device starts with, sent in this order.
constexpr StateValue kDefaultRenderStates[] = {
    {D3DRS_ZENABLE, 1},
    {D3DRS_FILLMODE, 3},
    {D3DRS_SHADEMODE, 2},
    {D3DRS_LINEPATTERN, 0},
    {D3DRS_ZWRITEENABLE, 1},
    {D3DRS_ALPHATESTENABLE, 0},
    {D3DRS_LASTPIXEL, 1},
    {D3DRS_SRCBLEND, 2},
    {D3DRS_DESTBLEND, 1},
    {D3DRS_CULLMODE, 2},
    {D3DRS_ZFUNC, 4},
    {D3DRS_ALPHAREF, 0},
    {D3DRS_ALPHAFUNC, 8},
    {D3DRS_DITHERENABLE, 0},
    {D3DRS_ALPHABLENDENABLE, 0},
    {D3DRS_FOGENABLE, 0},
    {D3DRS_SPECULARENABLE, 0},
    {D3DRS_FOGCOLOR, 0},
    {D3DRS_FOGTABLEMODE, 0},
    {D3DRS_FOGSTART, 0},
    {D3DRS_FOGEND, 0},
    {D3DRS_FOGDENSITY, 0},
    {D3DRS_EDGEANTIALIAS, 0},
    {D3DRS_ZBIAS, 0},
    {D3DRS_RANGEFOGENABLE, 0},
    {D3DRS_STENCILENABLE, 0},
    {D3DRS_STENCILFAIL, 1},
    {D3DRS_STENCILZFAIL, 1},
    {D3DRS_STENCILPASS, 1},
    {D3DRS_STENCILFUNC, 8},
    {D3DRS_STENCILREF, 0},
    {D3DRS_STENCILMASK, 0xFFFFFFFF},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
    {D3DRS_TEXTUREFACTOR, 0},
    {D3DRS_WRAP0, 0},
    {D3DRS_WRAP1, 0},
    {D3DRS_WRAP2, 0},
    {D3DRS_WRAP3, 0},
    {D3DRS_WRAP4, 0},
    {D3DRS_WRAP5, 0},
    {D3DRS_WRAP6, 0},
    {D3DRS_WRAP7, 0},
    {D3DRS_CLIPPING, 1},
    {D3DRS_LIGHTING, 1},
    {D3DRS_AMBIENT, 0},
    {D3DRS_FOGVERTEXMODE, 0},
    {D3DRS_COLORVERTEX, 1},
    {D3DRS_LOCALVIEWER, 1},
    {D3DRS_NORMALIZENORMALS, 0},
    {D3DRS_DIFFUSEMATERIALSOURCE, 0},
    {D3DRS_SPECULARMATERIALSOURCE, 0},
    {D3DRS_AMBIENTMATERIALSOURCE, 0},
    {D3DRS_EMISSIVEMATERIALSOURCE, 1},
    {D3DRS_VERTEXBLEND, 0},
    {D3DRS_CLIPPLANEENABLE, 0},
    {D3DRS_SOFTWAREVERTEXPROCESSING, 0},
    {D3DRS_POINTSIZE, kOne},
    {D3DRS_POINTSIZE_MIN, kOne},
    {D3DRS_POINTSPRITEENABLE, 0},
    {D3DRS_POINTSCALEENABLE, 0},
    {D3DRS_POINTSCALE_A, kOne},
    {D3DRS_POINTSCALE_B, 0},
    {D3DRS_POINTSCALE_C, 0},
    {D3DRS_MULTISAMPLEANTIALIAS, 1},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF},
    {D3DRS_PATCHEDGESTYLE, 0},
    {D3DRS_PATCHSEGMENTS, 0},
    {D3DRS_DEBUGMONITORTOKEN, 0},
    {D3DRS_POINTSIZE_MAX, kOne},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, 0},
    {D3DRS_COLORWRITEENABLE, 15},
    {D3DRS_TWEENFACTOR, 0},
    {D3DRS_BLENDOP, 1},
};
static_assert(std::size(kDefaultRenderStates) == 73);

// Sent for every stage, followed by TEXCOORDINDEX 0.
constexpr StateValue kDefaultStageStates[] = {
    {D3DTSS_COLOROP, 1},        {D3DTSS_COLORARG1, 2},
    {D3DTSS_COLORARG2, 1},      {D3DTSS_ALPHAOP, 1},
    {D3DTSS_ALPHAARG1, 2},      {D3DTSS_ALPHAARG2, 1},
    {D3DTSS_BUMPENVMAT00, 0},   {D3DTSS_BUMPENVMAT01, 0},
    {D3DTSS_BUMPENVMAT10, 0},   {D3DTSS_BUMPENVMAT11, 0},
    {D3DTSS_ADDRESSU, 1},       {D3DTSS_ADDRESSV, 1},
    {D3DTSS_BORDERCOLOR, 0},    {D3DTSS_MAGFILTER, 1},
    {D3DTSS_MINFILTER, 1},      {D3DTSS_MIPFILTER, 0},
    {D3DTSS_MIPMAPLODBIAS, 0},  {D3DTSS_MAXMIPLEVEL, 0},
    {D3DTSS_MAXANISOTROPY, 1},  {D3DTSS_BUMPENVLSCALE, 0},
    {D3DTSS_BUMPENVLOFFSET, 0}, {D3DTSS_TEXTURETRANSFORMFLAGS, 0},
    {D3DTSS_ADDRESSW, 1},       {D3DTSS_COLORARG0, 0},
    {D3DTSS_ALPHAARG0, 0},      {D3DTSS_RESULTARG, 1},
};
static_assert(std::size(kDefaultStageStates) == 26);

// The adapter search's lists, worst first.
constexpr D3DDEVTYPE kSearchDeviceTypes[] = {D3DDEVTYPE_REF, D3DDEVTYPE_SW, D3DDEVTYPE_HAL};
constexpr D3DFORMAT kSearchFormats[] = {D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};

constexpr D3DFORMAT kDepthFor32Bit[] = {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D24X4S4,     D3DFMT_D24S8,
                                        D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D16_LOCKABLE};
constexpr D3DFORMAT kDepthFor16Bit[] = {D3DFMT_D16,   D3DFMT_D15S1,   D3DFMT_D16_LOCKABLE, D3DFMT_D32,
                                        D3DFMT_D24X8, D3DFMT_D24X4S4, D3DFMT_D24S8};

const char* const kFullscreenFailed = "Could not go to fullscreen because IDirect3D8::CreateDevice call failed.";
const char* const kWindowedFailed = "Could not go to windowed mode because IDirect3D8::CreateDevice call failed.";

// x * size in single precision, to the nearest integer with ties to even.
DWORD scaled(float fraction, std::uint32_t size) { return DWORD(std::int64_t(std::nearbyint(float(size) * fraction))); }

void write_le16(unsigned char* at, std::uint32_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

// One back buffer with an automatic depth buffer and no multisampling; a windowed device discards and presents at
// the default interval, a full-screen one flips once per refresh.
D3DPRESENT_PARAMETERS presentation(UINT width, UINT height, D3DFORMAT back_buffer, D3DFORMAT depth, bool windowed,
                                   UINT refresh_rate = D3DPRESENT_RATE_DEFAULT)
{
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = back_buffer;
    parameters.BackBufferCount = 1;
    parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    parameters.SwapEffect = windowed ? D3DSWAPEFFECT_DISCARD : D3DSWAPEFFECT_FLIP;
    parameters.Windowed = windowed;
    parameters.EnableAutoDepthStencil = true;
    parameters.AutoDepthStencilFormat = depth;
    parameters.FullScreen_RefreshRateInHz = windowed ? 0 : refresh_rate;
    parameters.FullScreen_PresentationInterval = windowed ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_ONE;
    return parameters;
}

}  // namespace

struct D3DRenderDevice::AdapterChoice {
    UINT adapter = 0;
    D3DDEVTYPE type = D3DDEVTYPE_REF;
    D3DFORMAT display_format = D3DFMT_X1R5G5B5;
    D3DFORMAT back_buffer_format = D3DFMT_X1R5G5B5;
};

D3DRenderDevice::D3DRenderDevice(HWND window, std::string data_folder)
    : D3DRenderDevice(window, std::move(data_folder), Direct3DCreate8)
{
}

D3DRenderDevice::D3DRenderDevice(HWND window, std::string data_folder, const Direct3DFactory& create_direct3d)
    : window_(window),
      data_folder_(std::move(data_folder)),
      linker_(data_folder_),
      render_list_{{{0, 0}, {}}, {{1, 0}, {}}, {{2, 2}, {}}, {{3, 0}, {}}, {{4, 0}, {}}}
{
    set_linked_processor_factory([this](D3DRenderDevice& device, std::span<const std::int32_t> program) {
        return std::make_unique<D3DCustomVertexShader>(device, linker_, program);
    });
    d3d_ = D3DHolder<IDirect3D8>(create_direct3d ? create_direct3d(D3D_SDK_VERSION) : nullptr);
    if (!d3d_) throw RenderAPIException("Could not initialize Direct3D (did you forget to install DirectX 8?)");
}

D3DRenderDevice::~D3DRenderDevice()
{
    lights_.reset();
    constants_.resize(0);
    release_device();
    depth_surface_.clear();
    back_buffer_.clear();
    device_.clear();
    d3d_.clear();
}

// ---- Creation ---------------------------------------------------------------

D3DRenderDevice::AdapterChoice D3DRenderDevice::search_adapter(bool windowed)
{
    // The best indices only grow, so each inner loop starts where the best one
    // stands when the loop starts, and a later adapter wins a tie.
    std::size_t best_type = 0, best_display = 0, best_back = 0;
    AdapterChoice choice;
    const UINT adapters = d3d_->GetAdapterCount();
    for (UINT adapter = 0; adapter < adapters; ++adapter) {
        for (std::size_t t = best_type; t < std::size(kSearchDeviceTypes); ++t) {
            for (std::size_t d = best_display; d < std::size(kSearchFormats); ++d) {
                for (std::size_t b = best_back; b < std::size(kSearchFormats); ++b) {
                    if (d3d_->CheckDeviceType(adapter, kSearchDeviceTypes[t], kSearchFormats[d], kSearchFormats[b],
                                              windowed) == D3D_OK) {
                        best_type = t;
                        best_display = d;
                        best_back = b;
                        choice.adapter = adapter;
                    }
                }
            }
        }
    }
    choice.type = kSearchDeviceTypes[best_type];
    choice.display_format = kSearchFormats[best_display];
    choice.back_buffer_format = kSearchFormats[best_back];
    return choice;
}

DWORD D3DRenderDevice::prepare_creation(UINT adapter, D3DDEVTYPE type)
{
    adapter_ = adapter;
    device_type_ = type;
    D3DCAPS8 caps{};
    d3d_->GetDeviceCaps(adapter, type, &caps);
    const bool software = type == D3DDEVTYPE_SW;
    if (software || !(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)) return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    if (caps.DevCaps & D3DDEVCAPS_PUREDEVICE) flags |= D3DCREATE_PUREDEVICE;
    return flags;
}

D3DFORMAT D3DRenderDevice::depth_format_for(D3DFORMAT back_buffer_format, const char* failure)
{
    try {
        return choose_depth_format(back_buffer_format, D3DRTYPE_SURFACE);
    } catch (const CapabilityViolationException&) {
        // No depth buffer can go with this back buffer: creation cannot succeed.
        throw D3DCallFailedException(failure, D3DERR_NOTAVAILABLE);
    }
}

void D3DRenderDevice::create_device(DWORD behaviour_flags, bool fullscreen)
{
    // The old device goes first, with what was made on it and the surfaces that keep it alive.
    release_resources();
    depth_surface_.clear();
    back_buffer_.clear();
    device_.clear();
    HRESULT result =
        d3d_->CreateDevice(adapter_, device_type_, window_, behaviour_flags, &present_parameters_, device_.receive());
    if (FAILED(result) && fullscreen) {
        present_parameters_.SwapEffect = D3DSWAPEFFECT_DISCARD;
        present_parameters_.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        result = d3d_->CreateDevice(adapter_, device_type_, window_, behaviour_flags, &present_parameters_,
                                    device_.receive());
    }
    if (FAILED(result) || !device_) {
        device_.clear();
        throw D3DCallFailedException(fullscreen ? kFullscreenFailed : kWindowedFailed,
                                     FAILED(result) ? result : E_FAIL);
    }
}

void D3DRenderDevice::go_fullscreen(std::uint32_t width, std::uint32_t height)
{
    const AdapterChoice choice = search_adapter(false);
    const DWORD behaviour = prepare_creation(choice.adapter, choice.type);

    // The first mode of the display format with the smallest squared distance to the asked size.
    bool found = false;
    std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
    const UINT modes = d3d_->GetAdapterModeCount(adapter_);
    for (UINT i = 0; i < modes; ++i) {
        D3DDISPLAYMODE mode{};
        if (d3d_->EnumAdapterModes(adapter_, i, &mode) != D3D_OK || mode.Format != choice.display_format) continue;
        const std::int64_t dx = std::int64_t(mode.Width) - width;
        const std::int64_t dy = std::int64_t(mode.Height) - height;
        if (dx * dx + dy * dy < best_distance) {
            best_distance = dx * dx + dy * dy;
            width_ = mode.Width;
            height_ = mode.Height;
            found = true;
        }
    }
    if (!found) {
        // An adapter that lists no mode of a format it accepts: take the desktop's size.
        D3DDISPLAYMODE desktop{width, height, 0, choice.display_format};
        d3d_->GetAdapterDisplayMode(adapter_, &desktop);
        width_ = desktop.Width;
        height_ = desktop.Height;
    }

    present_parameters_ = presentation(width_, height_, choice.back_buffer_format,
                                       depth_format_for(choice.back_buffer_format, kFullscreenFailed), false);

    create_device(behaviour, true);
    display_format_ = choice.display_format;
    back_buffer_format_ = choice.back_buffer_format;
    set_up_device();
}

void D3DRenderDevice::go_windowed()
{
    const AdapterChoice choice = search_adapter(true);
    const DWORD behaviour = prepare_creation(choice.adapter, choice.type);
    const win32::ClientSize client = win32::client_size(window_);
    width_ = client.width;
    height_ = client.height;

    // A windowed back buffer of size 0 takes the window's client size.
    present_parameters_ = presentation(0, 0, choice.back_buffer_format,
                                       depth_format_for(choice.back_buffer_format, kWindowedFailed), true);

    create_device(behaviour, false);
    display_format_ = choice.display_format;
    back_buffer_format_ = choice.back_buffer_format;
    set_up_device();
}

SmartHandle<ParameterBlock> D3DRenderDevice::create_parameter_block()
{
    return SmartHandle<ParameterBlock>(new D3DParameterBlock(d3d_.get()));
}

void D3DRenderDevice::apply_parameter_block(ParameterBlock* block)
{
    auto* settings = dynamic_cast<D3DParameterBlock*>(block);
    if (!settings) throw std::runtime_error("Parameter block is not D3DRenderDevice compatible");
    const ModeRecord mode = settings->current_mode();
    const DWORD behaviour = prepare_creation(settings->adapter(), D3DDEVTYPE(mode.device_type));
    const bool windowed = mode.windowed != 0;
    width_ = settings->screen_width();
    height_ = settings->screen_height();

    present_parameters_ = presentation(width_, height_, D3DFORMAT(mode.back_buffer_format),
                                       D3DFORMAT(mode.depth_format), windowed, mode.refresh_rate);
    present_parameters_.MultiSampleType = settings->antialiasing();

    // The back buffer is the device's own surface of this size, so fitting the
    // window never needs a new window, whatever the formats.
    if (windowed) {
        win32::set_client_size(window_, width_, height_);
    } else {
        win32::set_borderless_fullscreen(window_, width_, height_);
    }
    create_device(behaviour, !windowed);

    texture_filtering_ = int(settings->texture_filtering());
    reduced_texture_size_ = settings->reduced_textures();
    display_format_ = D3DFORMAT(mode.display_format);
    back_buffer_format_ = D3DFORMAT(mode.back_buffer_format);
    set_up_device();
}

void D3DRenderDevice::set_up_device()
{
    caps_ = D3DCAPS8{};
    device_->GetDeviceCaps(&caps_);
    // Programmable vertex processing is offered only where linked programs can be made.
    if (!resources_.vertex_processors.has_linked_factory()) caps_.VertexShaderVersion &= 0xFFFF0000u;
    caps_valid_ = true;

    for (const StateValue& entry : kDefaultRenderStates) {
        render_states_.store(entry.state, entry.value);
        device_->SetRenderState(D3DRENDERSTATETYPE(entry.state), entry.value);
    }
    render_states_.discard_pending();

    // The caches hold eight stages; a device reporting more gets the first eight.
    const DWORD stages = std::min<DWORD>(caps_.MaxTextureBlendStages, kTextureStageCount);
    for (DWORD stage = 0; stage < stages; ++stage) {
        for (const StateValue& entry : kDefaultStageStates) {
            stage_states_.store(stage * kStageStateCount + entry.state, entry.value);
            device_->SetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(entry.state), entry.value);
        }
        stage_states_.store(stage * kStageStateCount + D3DTSS_TEXCOORDINDEX, 0);
        device_->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 0);
    }
    stage_states_.discard_pending();

    const DWORD filters = caps_.TextureFilterCaps;
    const bool linear = (filters & D3DPTFILTERCAPS_MAGFLINEAR) && (filters & D3DPTFILTERCAPS_MINFLINEAR);
    DWORD mag = D3DTEXF_POINT, min = D3DTEXF_POINT, mip = D3DTEXF_NONE;
    if (texture_filtering_ == 3 && linear && (filters & D3DPTFILTERCAPS_MIPFLINEAR)) {
        mag = min = mip = D3DTEXF_LINEAR;
    } else if (texture_filtering_ >= 2 && linear && (filters & D3DPTFILTERCAPS_MIPFPOINT)) {
        mag = min = D3DTEXF_LINEAR;
        mip = D3DTEXF_POINT;
    } else if (texture_filtering_ >= 1 && linear) {
        mag = min = D3DTEXF_LINEAR;
    }
    for (DWORD stage = 0; stage < stages; ++stage) {
        set_stage_state(stage, D3DTSS_MAGFILTER, mag);
        set_stage_state(stage, D3DTSS_MINFILTER, min);
        set_stage_state(stage, D3DTSS_MIPFILTER, mip);
    }
    flush_stage_states();

    constants_.resize(caps_.MaxVertexShaderConst);
    if (constants_.size() > 0) device_->SetVertexShaderConstant(0, constants_.data(), constants_.size());
    constants_.clear_pending();

    // A new device has every light off and nothing of ours set.
    lights_.reset();
    transform_known_.fill(false);
    material_known_ = false;
    std::fill(light_known_.begin(), light_known_.end(), 0);

    // Fresh dynamic buffers (their Direct3D buffers come with the first writes).
    dynamic_vertices_ = std::make_unique<DynamicVertexBuffer>(device_.get());
    dynamic_indices_ = std::make_unique<DynamicIndexBuffer>(device_.get());
    // The next draw sets its shaders, textures and buffers again.
    forget_bindings();

    device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back_buffer_.receive());
    device_->GetDepthStencilSurface(depth_surface_.receive());

    std::this_thread::sleep_for(settle_time_);
}

void D3DRenderDevice::release_resources()
{
    forget_bindings();
    dynamic_vertices_.reset();
    dynamic_indices_.reset();
    resources_.release();
}

void D3DRenderDevice::forget_bindings()
{
    current_vertex_shader_ = 0;
    current_pixel_shader_ = nullptr;
    pixel_shader_known_ = false;
    stage_textures_.fill(nullptr);
    for (BoundStream& bound : bound_streams_) bound = BoundStream{};
    bound_indices_ = BoundIndices{};
}

void D3DRenderDevice::release_device()
{
    // Resources delete their Direct3D objects while the device still exists.
    release_resources();
    depth_surface_.clear();
    back_buffer_.clear();
    device_.clear();
}

// ---- State caches -------------------------------------------------------------

void D3DRenderDevice::set_stage_state(std::uint32_t stage, std::uint32_t type, std::uint32_t value)
{
    QRN_ASSERT(stage < kTextureStageCount && type < kStageStateCount);
    stage_states_.request(stage * kStageStateCount + type, value);
}

void D3DRenderDevice::flush_stage_states()
{
    if (!device_) return;
    stage_states_.flush([this](std::uint32_t key, std::uint32_t value) {
        device_->SetTextureStageState(key / kStageStateCount, D3DTEXTURESTAGESTATETYPE(key % kStageStateCount), value);
    });
}

void D3DRenderDevice::flush()
{
    if (!device_) return;
    if (constants_.has_pending()) {
        device_->SetVertexShaderConstant(constants_.low(), constants_.data(constants_.low()),
                                         constants_.high() - constants_.low());
    }
    constants_.clear_pending();
    render_states_.flush([this](std::uint32_t state, std::uint32_t value) {
        device_->SetRenderState(D3DRENDERSTATETYPE(state), value);
    });
    flush_stage_states();
    lights_.flush([this](std::uint32_t index, bool on) { device_->LightEnable(index, on); });
}

// ---- Fixed-function state -------------------------------------------------------

namespace {

// The slot of a transform state in the device's record of sent transforms, -1 for none.
int transform_slot(D3DTRANSFORMSTATETYPE state)
{
    if (state == D3DTS_VIEW) return 0;
    if (state == D3DTS_PROJECTION) return 1;
    if (state == D3DTS_WORLD) return 2;
    if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) return 3 + int(state - D3DTS_TEXTURE0);
    return -1;
}

template <class Record>
bool same_bits(const Record& a, const Record& b)
{
    return std::memcmp(&a, &b, sizeof(Record)) == 0;
}

}  // namespace

void D3DRenderDevice::set_transform(D3DTRANSFORMSTATETYPE state, const Matrix& matrix)
{
    static_assert(sizeof(Matrix) == sizeof(D3DMATRIX));
    const int slot = transform_slot(state);
    QRN_ASSERT(slot >= 0);
    D3DMATRIX value;
    std::memcpy(&value, &matrix, sizeof value);
    if (transform_known_[slot] && same_bits(sent_transforms_[slot], value)) return;
    if (!device_) return;
    device_->SetTransform(state, &value);
    sent_transforms_[slot] = value;
    transform_known_[slot] = true;
}

void D3DRenderDevice::set_material(const D3DMATERIAL8& material)
{
    if (material_known_ && same_bits(sent_material_, material)) return;
    if (!device_) return;
    device_->SetMaterial(&material);
    sent_material_ = material;
    material_known_ = true;
}

std::uint32_t D3DRenderDevice::upload_light(Light& light)
{
    const D3DLIGHT8 parameters = light_parameters(light);
    const std::uint32_t index = resources_.light_indices.index_of(&light);
    if (index >= sent_lights_.size()) {
        sent_lights_.resize(index + 1);
        light_known_.resize(index + 1, 0);
    }
    if (device_ && !(light_known_[index] && same_bits(sent_lights_[index], parameters))) {
        device_->SetLight(index, &parameters);
        sent_lights_[index] = parameters;
        light_known_[index] = 1;
    }
    light.clear_cache_flags(Light::kChanged);
    return index;
}

// ---- Frames ---------------------------------------------------------------------

void D3DRenderDevice::set_viewport(float x, float y, float width, float height)
{
    viewport_ = {x, y, width, height};
    if (!device_) return;
    const D3DVIEWPORT8 viewport{
        scaled(x, width_), scaled(y, height_), scaled(width, width_), scaled(height, height_), 0.0f, 1.0f};
    device_->SetViewport(&viewport);
}

void D3DRenderDevice::get_viewport(float* x, float* y, float* width, float* height)
{
    if (x) *x = viewport_[0];
    if (y) *y = viewport_[1];
    if (width) *width = viewport_[2];
    if (height) *height = viewport_[3];
}

void D3DRenderDevice::set_gamma_ramp(const GammaRamp* ramp)
{
    static_assert(sizeof(GammaRamp) == sizeof(D3DGAMMARAMP));
    if (!device_ || !ramp) return;
    D3DGAMMARAMP copy;
    std::copy(std::begin(ramp->red), std::end(ramp->red), copy.red);
    std::copy(std::begin(ramp->green), std::end(ramp->green), copy.green);
    std::copy(std::begin(ramp->blue), std::end(ramp->blue), copy.blue);
    device_->SetGammaRamp(D3DSGR_NO_CALIBRATION, &copy);
}

void D3DRenderDevice::begin_scene()
{
    in_scene_ = true;
    if (device_) device_->BeginScene();
}

void D3DRenderDevice::clear(std::uint32_t flags)
{
    if (device_) device_->Clear(0, nullptr, flags, clear_colour_, 1.0f, 0);
}

bool D3DRenderDevice::present(std::uint32_t)
{
    restore_lost_device(false);
    return false;
}

bool D3DRenderDevice::restore_lost_device(bool)
{
    if (!device_) return false;
    if (device_->Present(nullptr, nullptr, nullptr, nullptr) != D3DERR_DEVICELOST) return false;
    // Lost: wait until Direct3D says the device can be reset.
    if (device_->TestCooperativeLevel() != D3DERR_DEVICENOTRESET) return false;
    release_resources();
    depth_surface_.clear();
    back_buffer_.clear();
    device_->Reset(&present_parameters_);
    set_up_device();
    return true;
}

// ---- Environment and render list ---------------------------------------------

void D3DRenderDevice::set_environment(ShaderParameterSource* environment)
{
    environment_ = EnvironmentParts::from(environment);
}

void D3DRenderDevice::set_wireframe(bool wireframe)
{
    wireframe_ = wireframe;
    set_render_state(D3DRS_FILLMODE, wireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
}

// ---- Screenshots ------------------------------------------------------------------

void D3DRenderDevice::save_screenshot(const std::string& file_name)
{
    if (present_parameters_.Windowed || !device_) return;
    D3DHolder<IDirect3DSurface8> surface;
    HRESULT result = device_->CreateImageSurface(width_, height_, D3DFMT_A8R8G8B8, surface.receive());
    if (FAILED(result) || !surface) {
        throw D3DCallFailedException("Unable to create an image surface for screenshot.",
                                     FAILED(result) ? result : E_FAIL);
    }
    result = device_->GetFrontBuffer(surface.get());
    if (FAILED(result))
        throw D3DCallFailedException("Unable to get frontbuffer for screenshot (try fullscreen).", result);

    D3DLOCKED_RECT locked{};
    result = surface->LockRect(&locked, nullptr, D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK | D3DLOCK_NO_DIRTY_UPDATE);
    if (FAILED(result) || !locked.pBits || locked.Pitch < INT(width_ * 4)) {
        throw D3DCallFailedException("Unable to lock the image surface for screenshot.",
                                     FAILED(result) ? result : D3DERR_INVALIDCALL);
    }
    struct Unlock {
        IDirect3DSurface8* surface;
        ~Unlock() { surface->UnlockRect(); }
    } unlock{surface.get()};

    Archive archive(
        file_name,
        std::make_unique<FileDataStore>(file_name, win32::CREATE_ALWAYS, win32::GENERIC_WRITE, win32::FILE_SHARE_READ),
        0, 0, true);
    unsigned char header[18] = {};
    header[2] = 2;  // uncompressed true colour
    write_le16(header + 12, width_);
    write_le16(header + 14, height_);
    header[16] = 24;
    header[17] = 0x20;  // first row at the top
    archive.checked_write(header, sizeof header);

    // Each row starts a pitch after the last; of every 32-bit pixel the first
    // three bytes (blue, green, red) are kept.
    std::vector<unsigned char> row(std::size_t{width_} * 3);
    const auto* bits = static_cast<const unsigned char*>(locked.pBits);
    for (std::uint32_t y = 0; y < height_; ++y) {
        const unsigned char* source = bits + std::size_t(y) * std::size_t(locked.Pitch);
        for (std::uint32_t x = 0; x < width_; ++x) {
            row[x * 3 + 0] = source[x * 4 + 0];
            row[x * 3 + 1] = source[x * 4 + 1];
            row[x * 3 + 2] = source[x * 4 + 2];
        }
        archive.checked_write(row.data(), std::uint32_t(row.size()));
    }
    archive.commit();
}

// ---- Format choosers ----------------------------------------------------------------

D3DRenderDevice::TextureFormat D3DRenderDevice::choose_texture_format(D3DRESOURCETYPE type, DWORD usage,
                                                                      std::uint32_t code)
{
    for (std::uint32_t candidate : texture_format_preferences(code)) {
        const D3DFORMAT format = d3d_format_of_code(candidate);
        const HRESULT result = d3d_->CheckDeviceFormat(adapter_, device_type_, display_format_, usage, type, format);
        if (result == D3D_OK) return {format, candidate};
        if (result != D3DERR_NOTAVAILABLE) {
            throw D3DCallFailedException("Unexpected Direct3D error when enumerating available texture formats.",
                                         result);
        }
    }
    throw CapabilityViolationException();
}

D3DFORMAT D3DRenderDevice::choose_depth_format(D3DFORMAT back_buffer_format, D3DRESOURCETYPE type)
{
    std::span<const D3DFORMAT> candidates;
    if (back_buffer_format == D3DFMT_A8R8G8B8 || back_buffer_format == D3DFMT_X8R8G8B8) {
        candidates = kDepthFor32Bit;
    } else if (back_buffer_format == D3DFMT_R5G6B5 || back_buffer_format == D3DFMT_X1R5G5B5) {
        candidates = kDepthFor16Bit;
    }
    for (D3DFORMAT candidate : candidates) {
        const HRESULT result =
            d3d_->CheckDeviceFormat(adapter_, device_type_, back_buffer_format, D3DUSAGE_DEPTHSTENCIL, type, candidate);
        if (result == D3D_OK) return candidate;
        if (result != D3DERR_NOTAVAILABLE) {
            throw D3DCallFailedException("Unexpected Direct3D error when enumerating available depth buffer formats.",
                                         result);
        }
    }
    throw CapabilityViolationException();
}

}  // namespace qrn
