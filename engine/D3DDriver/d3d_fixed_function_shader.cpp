#include "engine/D3DDriver/d3d_fixed_function_shader.h"

#include <algorithm>

#include "engine/D3DDriver/d3d_render_device.h"
#include "engine/core/exceptions.h"
#include "engine/math/matrix.h"
#include "engine/render/geometry_producer.h"
#include "engine/render/light.h"
#include "engine/render/render_exceptions.h"
#include "engine/render/render_method.h"
#include "engine/render/shader_parameter_source.h"

namespace qrn {

using namespace d3d8;

namespace {

constexpr std::int32_t kTransform = 23;
constexpr std::int32_t kLight = 24;
constexpr std::int32_t kEmissiveVertex = 25;
constexpr std::int32_t kCubicReflection = 26;

const char* const kCreateFailed = "Could not render object because IDirect3D8::CreateVertexShader call failed.";

// Keeps the channels fixed function can read, each component once, in
// fixed-function order; true when the format changed.
bool keep_fixed_function_channels(VertexFormat& format)
{
    std::uint32_t seen = 0;
    const auto unusable = [&seen](const VertexChannel& channel) {
        if (fixed_function_order(channel.component) == 0 || declaration_type(channel.type) < 0) return true;
        const std::uint32_t bit = 1u << channel.component;
        if (seen & bit) return true;
        seen |= bit;
        return false;
    };
    const auto kept = std::remove_if(format.begin(), format.end(), unusable);
    bool changed = kept != format.end();
    format.erase(kept, format.end());
    // Insertion sort: a handful of channels, and no allocation.
    for (std::size_t i = 1; i < format.size(); ++i) {
        const VertexChannel channel = format[i];
        const std::uint32_t order = fixed_function_order(channel.component);
        std::size_t j = i;
        while (j > 0 && fixed_function_order(format[j - 1].component) > order) {
            format[j] = format[j - 1];
            --j;
        }
        if (j != i) {
            format[j] = channel;
            changed = true;
        }
    }
    return changed;
}

D3DCOLORVALUE colour(float r, float g, float b, float a) { return {r, g, b, a}; }

}  // namespace

D3DFixedFunctionShader::D3DFixedFunctionShader(D3DRenderDevice& device, std::span<const std::int32_t> program)
    : device_(device)
{
    for (const std::int32_t instruction : program) {
        switch (instruction) {
            case kTransform:
                ++transform_count_;
                break;
            case kLight:
                ++light_count_;
                break;
            case kEmissiveVertex:
                ++emissive_count_;
                break;
            case kCubicReflection:
                ++reflection_count_;
                break;
            default:
                throw AssertionException(
                    "program[i] >= RenderMethod::D3DFF_INSTRUCTION_BEGIN && program[i] < "
                    "RenderMethod::D3DFF_INSTRUCTION_END",
                    __FILE__, __LINE__);
        }
    }
    light_count_ = std::min<std::uint32_t>(light_count_, device.caps().MaxActiveLights);
}

D3DFixedFunctionShader::~D3DFixedFunctionShader() { declarations_.release(device_.direct3d_device()); }

DWORD D3DFixedFunctionShader::shader_for_streams(D3DRenderDevice& device, std::span<GeometryProducer* const> streams,
                                                 StreamTable& table)
{
    QRN_ASSERT(streams.size() <= StreamTable::kMaxStreams);
    declaration_.clear();
    for (std::size_t i = 0; i < streams.size(); ++i) {
        QRN_ASSERT(streams[i] != nullptr);
        StreamEntry& entry = table.streams[i];
        streams[i]->vertex_format(entry.format, entry.vertex_count);
        entry.repacked = keep_fixed_function_channels(entry.format);
        entry.fixed_order = true;
        if (!entry.format.empty()) declaration_.push_back(D3DVSD_STREAM(DWORD(i)));
        for (const VertexChannel& channel : entry.format) {
            declaration_.push_back(
                D3DVSD_REG(DWORD(fixed_function_register(channel.component)), DWORD(declaration_type(channel.type))));
        }
    }
    declaration_.push_back(D3DVSD_END());

    if (const DWORD handle = declarations_.find(declaration_)) return handle;
    DWORD handle = 0;
    const HRESULT result = device.direct3d_device()->CreateVertexShader(declaration_.data(), nullptr, &handle, 0);
    if (FAILED(result)) throw D3DCallFailedException(kCreateFailed, result);
    declarations_.add(declaration_, handle);
    return handle;
}

void D3DFixedFunctionShader::update_parameters(D3DRenderDevice& device, ShaderParameterSource& source)
{
    TransformSP* const transform = source.transform();
    LightSP* const light = source.light();

    if (transform_count_ != 0) {
        if (!transform) throw AssertionException("tsp!=0", __FILE__, __LINE__);
        device.set_transform(D3DTS_WORLD, *transform->world());
        device.set_transform(D3DTS_VIEW, *transform->view());
        device.set_transform(D3DTS_PROJECTION, *transform->projection());
    } else {
        device.set_transform(D3DTS_WORLD, Matrix::identity());
        device.set_transform(D3DTS_VIEW, Matrix::identity());
        device.set_transform(D3DTS_PROJECTION, Matrix::identity());
    }

    if (reflection_count_ != 0) {
        // The camera-space reflection vector turned back into world space: the
        // inverse of the view's rotation.
        Matrix rotation = transform && transform_count_ != 0 ? *transform->view() : Matrix::identity();
        rotation.set_translation({0.0f, 0.0f, 0.0f});
        rotation.invert_rigid();
        device.set_stage_state(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR | 1);
        device.set_stage_state(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
        device.set_transform(D3DTS_TEXTURE1, rotation);
    } else {
        device.set_stage_state(1, D3DTSS_TEXCOORDINDEX, 0);
        device.set_stage_state(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    }

    device.disable_lights();
    if (!light && light_count_ == 0) {
        device.set_render_state(D3DRS_LIGHTING, 0);
        return;
    }
    device.set_render_state(D3DRS_LIGHTING, 1);
    device.set_render_state(D3DRS_EMISSIVEMATERIALSOURCE, emissive_count_ != 0 ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);

    if (!light) {
        // Lit by nothing but the vertex colours.
        device.set_render_state(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
        device.set_render_state(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
        device.set_material(D3DMATERIAL8{});
        return;
    }

    const LightSet* const lights = light->lights();
    const std::size_t available = lights ? lights->lights.size() : 0;
    const std::size_t n = std::min<std::size_t>(light_count_, available);
    if (n != 0) {
        if (transform) {
            const Vector3 position = transform->world()->translation();
            const std::int64_t frame = device.frame_count();
            // Objects that share a place in one frame may still be lit by other lists.
            if (frame != last_frame_ || position != object_position_ || lights != last_lights_) {
                last_frame_ = frame;
                last_lights_ = lights;
                object_position_ = position;
                choose_lights(*lights, n);
            }
            const std::size_t count = std::min(n, selected_lights_.size());
            for (std::size_t i = 0; i < count; ++i)
                device.enable_light(device.upload_light(*selected_lights_[i].light));
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                if (Light* chosen = lights->lights[i]) device.enable_light(device.upload_light(*chosen));
            }
        }
    }

    D3DMATERIAL8 material{};
    material.Diffuse = colour(1.0f, 1.0f, 1.0f, light->opacity());
    material.Ambient = colour(1.0f, 1.0f, 1.0f, 1.0f);
    device.set_material(material);
    device.set_render_state(D3DRS_AMBIENT, light->ambient());
    device.set_render_state(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    device.set_render_state(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
}

}  // namespace qrn
