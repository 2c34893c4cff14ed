// The draw path of the Direct3D device: the render list, trying render-method
// alternatives, the rasterizer and fog, vertex and index buffers, device
// textures and render targets.

#include <bit>
#include <stdexcept>

#include "engine/D3DDriver/d3d_pixel_shader.h"
#include "engine/D3DDriver/d3d_render_device.h"
#include "engine/D3DDriver/d3d_texture.h"
#include "engine/render/geometry_producer.h"
#include "engine/render/index_producer.h"
#include "engine/render/render_exceptions.h"
#include "engine/render/render_item.h"
#include "engine/render/render_method.h"
#include "engine/render/shader_parameter_source.h"
#include "engine/render/texture.h"

namespace qrn {

using namespace d3d8;

namespace {

// The parameters of an item without a source: every part is missing.
ShaderParameterSource& no_parameters()
{
    static ShaderParameterSource source;
    return source;
}

}  // namespace

// ---- Render list ------------------------------------------------------------------

void D3DRenderDevice::get_render_list(std::vector<RenderListEntry>& entries)
{
    entries.clear();
    for (const RenderLayer& layer : render_list_) entries.push_back(layer.entry);
}

void D3DRenderDevice::set_render_list(const std::vector<RenderListEntry>& entries)
{
    if (in_scene_) throw AssertionException("_in_scene==false", "D3DDriver/D3DDevice_interface", 485);
    render_list_.clear();
    for (const RenderListEntry& entry : entries) render_list_.push_back({entry, {}});
}

void D3DRenderDevice::queue(RenderItem* item, bool indexed)
{
    // The first layer of the item's number takes it; an item of a layer the list lacks is not drawn.
    for (RenderLayer& layer : render_list_) {
        if (layer.entry.layer == item->layer) {
            layer.queue.push_back({item, indexed});
            return;
        }
    }
}

void D3DRenderDevice::draw(RenderItem* item)
{
    if (immediate_) {
        draw_item(*item, false);
    } else {
        queue(item, false);
    }
}

void D3DRenderDevice::draw_indexed(RenderItem* item)
{
    if (immediate_) {
        draw_item(*item, true);
    } else {
        queue(item, true);
    }
}

void D3DRenderDevice::end_scene()
{
    // The frame ends even when a draw throws: no queued item may outlive it.
    const auto end_frame = [this] {
        for (RenderLayer& layer : render_list_) layer.queue.clear();
        if (device_) device_->EndScene();
        in_scene_ = false;
    };
    try {
        for (RenderLayer& layer : render_list_) {
            for (const QueuedDraw& queued : layer.queue) draw_item(*queued.item, queued.indexed);
        }
    } catch (...) {
        end_frame();
        throw;
    }
    end_frame();
    ++frames_;
}

// ---- One item ---------------------------------------------------------------------

void D3DRenderDevice::draw_item(RenderItem& item, bool indexed)
{
    if (!device_) return;
    while (RenderMethod* alternative = item.method) {
        bool usable = prepare(item, *alternative);
        if (usable && !alternative->validated) {
            DWORD passes = 0;
            usable = SUCCEEDED(device_->ValidateDevice(&passes));
        }
        if (usable && (indexed ? draw_indexed_primitive(item) : draw_primitive(item))) {
            alternative->validated = true;
            return;
        }
        // This alternative cannot draw here: the item keeps the next one for good.
        item.method = alternative->next;
    }
}

bool D3DRenderDevice::prepare(RenderItem& item, const RenderMethod& alternative)
{
    D3DVertexShader* processor = vertex_processor(alternative.program);
    if (!processor) return false;
    QRN_ASSERT(item.streams.size() <= StreamTable::kMaxStreams);
    const DWORD handle = processor->shader_for_streams(*this, item.streams, stream_table_);
    if (handle == 0) return false;
    if (handle != current_vertex_shader_) {
        device_->SetVertexShader(handle);
        current_vertex_shader_ = handle;
    }

    D3DPixelShader* pixel_shader = pixel_shader_by_id(wireframe_ ? 0 : alternative.pixel_shader);
    if (!pixel_shader) return false;
    if (pixel_shader != current_pixel_shader_) {
        pixel_shader->apply();
        current_pixel_shader_ = pixel_shader;
    }

    ShaderParameterSource& source = item.parameters ? *item.parameters : no_parameters();
    processor->update_parameters(*this, source);
    pixel_shader->bind_textures(source);
    apply_rasterizer(source);
    flush();
    return true;
}

void D3DRenderDevice::apply_rasterizer(ShaderParameterSource& source)
{
    RasterizerSP* rasterizer = source.rasterizer();
    if (!rasterizer) {
        // Nothing asked for and nothing to restore: no rasterizer or fog state changes.
        if (current_rasterizer_ == environment_.rasterizer) return;
        rasterizer = &DefaultRasterizerSP::shared();
    }
    current_rasterizer_ = rasterizer;

    set_render_state(D3DRS_CULLMODE, rasterizer->cull_mode() + 1);
    if (!wireframe_) set_render_state(D3DRS_FILLMODE, rasterizer->fill_mode() + 1);
    switch (rasterizer->depth_mode()) {
        case 0:
            set_render_state(D3DRS_ZENABLE, 0);
            break;
        case 1:
            set_render_state(D3DRS_ZENABLE, 1);
            set_render_state(D3DRS_ZWRITEENABLE, 0);
            break;
        default:
            set_render_state(D3DRS_ZENABLE, 1);
            set_render_state(D3DRS_ZWRITEENABLE, 1);
            break;
    }
    const std::uint32_t source_blend = rasterizer->source_blend();
    const std::uint32_t destination_blend = rasterizer->destination_blend();
    if (source_blend == 1 && destination_blend == 0) {
        set_render_state(D3DRS_ALPHABLENDENABLE, 0);
    } else {
        set_render_state(D3DRS_ALPHABLENDENABLE, 1);
        set_render_state(D3DRS_SRCBLEND, source_blend + 1);
        set_render_state(D3DRS_DESTBLEND, destination_blend + 1);
    }
    for (std::uint32_t i = 0; i < 8; ++i) set_render_state(D3DRS_WRAP0 + i, rasterizer->texcoord_wrap(i));

    // The draw's own fog only; the environment's does not apply.
    if (ExponentialFogSP* fog = source.exponential_fog()) {
        set_render_state(D3DRS_FOGENABLE, 1);
        set_render_state(D3DRS_FOGVERTEXMODE, D3DFOG_EXP2);
        set_render_state(D3DRS_FOGDENSITY, std::bit_cast<DWORD>(fog->density()));
        set_render_state(D3DRS_FOGCOLOR, fog->colour());
    } else {
        set_render_state(D3DRS_FOGENABLE, 0);
    }
}

// ---- The draw proper --------------------------------------------------------------

bool D3DRenderDevice::streamed(const RenderItem& item)
{
    return item.streams.size() == 1 && item.streams[0]->volatility() == Volatility::STREAMED;
}

bool D3DRenderDevice::bind_vertices(const RenderItem& item, std::uint32_t streamed_count, std::uint32_t& first_vertex)
{
    if (streamed(item)) {
        const DynamicVertexBuffer::Written written = dynamic_vertices_->write(
            *item.streams[0], item.first_vertex, streamed_count, stream_table_.streams[0], resources_.scratch);
        // A source without vertices draws nothing.
        if (written.vertex_size == 0) return false;
        bind_stream(0, dynamic_vertices_->buffer(), written.vertex_size);
        first_vertex = written.first_vertex;
        return true;
    }
    for (std::size_t i = 0; i < item.streams.size(); ++i) {
        const StreamEntry& entry = stream_table_.streams[i];
        StaticVertexBuffer& record = static_vertex_buffer(*item.streams[i], entry);
        const std::size_t slot = StaticVertexBuffer::slot_for(entry);
        bind_stream(UINT(i), record.buffers[slot].get(), record.stride[slot]);
    }
    first_vertex = item.first_vertex;
    return true;
}

bool D3DRenderDevice::draw_primitive(const RenderItem& item)
{
    const std::uint32_t count = std::uint32_t(primitive_vertex_count(item.primitive_type, item.primitive_count));
    std::uint32_t first_vertex = 0;
    if (!bind_vertices(item, count, first_vertex)) return true;
    device_->DrawPrimitive(D3DPRIMITIVETYPE(item.primitive_type + 1), first_vertex, item.primitive_count);
    primitives_ += item.primitive_count;
    vertices_ += primitive_vertex_count(item.primitive_type, item.primitive_count);
    return true;
}

bool D3DRenderDevice::draw_indexed_primitive(const RenderItem& item)
{
    // Anything that goes wrong counts as this alternative failing; the next one is tried.
    try {
        QRN_ASSERT(item.indices != nullptr);
        std::uint32_t first_vertex = 0;
        if (!bind_vertices(item, item.vertex_count, first_vertex)) return true;
        // The indices keep the producer's vertex numbers: streamed vertices are
        // reached through the base vertex index.
        const UINT base_vertex = streamed(item) ? first_vertex - item.first_vertex : 0;

        IndexProducer& indices = *item.indices;
        IDirect3DIndexBuffer8* buffer = nullptr;
        std::uint32_t start = item.first_index;
        if (indices.volatility() == Volatility::STREAMED) {
            const auto count = std::uint32_t(primitive_vertex_count(item.primitive_type, item.primitive_count));
            start = dynamic_indices_->write(indices, item.first_index, count);
            buffer = dynamic_indices_->buffer();
        } else {
            buffer = static_index_buffer(indices).buffer.get();
        }
        bind_indices(buffer, base_vertex);
        const HRESULT result =
            device_->DrawIndexedPrimitive(D3DPRIMITIVETYPE(item.primitive_type + 1), item.first_vertex,
                                          item.vertex_count, start, item.primitive_count);
        if (result != D3D_OK) return false;
        primitives_ += item.primitive_count;
        vertices_ += item.vertex_count;
        return true;
    } catch (...) {
        return false;
    }
}

void D3DRenderDevice::bind_stream(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride)
{
    BoundStream& bound = bound_streams_[stream];
    if (bound.known && bound.buffer.get() == buffer && bound.stride == stride) return;
    device_->SetStreamSource(stream, buffer, stride);
    // Holding a reference keeps the buffer, and so its address, from being reused while it is bound.
    if (buffer) buffer->AddRef();
    bound.buffer = D3DHolder<IDirect3DVertexBuffer8>(buffer);
    bound.stride = stride;
    bound.known = true;
}

void D3DRenderDevice::bind_indices(IDirect3DIndexBuffer8* buffer, UINT base_vertex)
{
    if (bound_indices_.known && bound_indices_.buffer.get() == buffer && bound_indices_.base_vertex == base_vertex) {
        return;
    }
    device_->SetIndices(buffer, base_vertex);
    if (buffer) buffer->AddRef();
    bound_indices_.buffer = D3DHolder<IDirect3DIndexBuffer8>(buffer);
    bound_indices_.base_vertex = base_vertex;
    bound_indices_.known = true;
}

// ---- Buffers ------------------------------------------------------------------------

StaticVertexBuffer& D3DRenderDevice::static_vertex_buffer(GeometryProducer& producer, const StreamEntry& entry)
{
    StaticVertexBuffer& record = resources_.vertex_buffers[&producer];
    record.update(*device_, producer, entry, resources_.scratch, resources_.producer_format, resources_.channels);
    return record;
}

StaticIndexBuffer& D3DRenderDevice::static_index_buffer(IndexProducer& producer)
{
    const auto [found, added] = resources_.index_buffers.try_emplace(&producer);
    if (added || producer.volatility() == Volatility::CHANGED || !found->second.buffer) {
        found->second.fill(*device_, producer);
    }
    return found->second;
}

void D3DRenderDevice::geometry_producer_destroyed(GeometryProducer* producer)
{
    resources_.vertex_buffers.erase(producer);
}

void D3DRenderDevice::index_producer_destroyed(IndexProducer* producer) { resources_.index_buffers.erase(producer); }

void D3DRenderDevice::light_destroyed(Light* light) { resources_.light_indices.release(light); }

// ---- Shaders ----------------------------------------------------------------------------

D3DPixelShader* D3DRenderDevice::pixel_shader_by_id(std::int32_t id)
{
    if (id < 0 || id >= std::int32_t(resources_.pixel_shaders.size()) || id == 10) {
        throw std::logic_error("Attempt to use an unrecognized pixel shader.");
    }
    std::unique_ptr<D3DPixelShader>& slot = resources_.pixel_shaders[std::size_t(id)];
    if (!slot) {
        try {
            slot = make_pixel_shader(*this, id);
        } catch (const CapabilityViolationException&) {
            return nullptr;
        }
    }
    return slot.get();
}

void D3DRenderDevice::set_pixel_shader(DWORD handle)
{
    if (pixel_shader_known_ && sent_pixel_shader_ == handle) return;
    if (!device_) return;
    device_->SetPixelShader(handle);
    sent_pixel_shader_ = handle;
    pixel_shader_known_ = true;
}

// ---- Textures -----------------------------------------------------------------------------

D3DTexture* D3DRenderDevice::device_texture(Texture* texture)
{
    if (!texture || !device_) return nullptr;
    if (const auto found = resources_.textures.find(texture); found != resources_.textures.end()) {
        return found->second.get();
    }
    std::unique_ptr<D3DTexture> made;
    switch (texture->class_id()) {
        case RenderTargetTexture::type_id:
            made = std::make_unique<D3DSimpleRenderTarget>(*this, static_cast<RenderTargetTexture&>(*texture));
            break;
        case SimpleTexture::type_id: {
            auto& simple = static_cast<SimpleTexture&>(*texture);
            // A texture whose image did not load is a missing texture.
            if (!simple.image) return nullptr;
            made = std::make_unique<D3DSimpleTexture>(*this, simple);
            break;
        }
        case CubicTexture::type_id: {
            auto& cubic = static_cast<CubicTexture&>(*texture);
            for (ImageProducer* face : cubic.faces) {
                if (!face) return nullptr;
            }
            made = std::make_unique<D3DCubicTexture>(*this, cubic);
            break;
        }
        default:
            return nullptr;
    }
    texture_memory_ += made->memory_size();
    return resources_.textures.emplace(texture, std::move(made)).first->second.get();
}

void D3DRenderDevice::set_texture(std::uint32_t stage, Texture* texture)
{
    if (!texture) throw AssertionException("texture!=0", "D3DDriver/D3DDevice", 385);
    QRN_ASSERT(stage < kTextureStageCount);
    if (stage_textures_[stage] == texture || !device_) return;
    D3DTexture* made = nullptr;
    try {
        made = device_texture(texture);
    } catch (const CapabilityViolationException&) {
        // This device cannot have the texture: the stage keeps what it has.
    }
    if (!made) return;
    device_->SetTexture(stage, made->d3d_texture());
    stage_textures_[stage] = texture;
}

void D3DRenderDevice::prepare_texture(Texture* texture)
{
    try {
        device_texture(texture);
    } catch (const CapabilityViolationException&) {
    }
}

void D3DRenderDevice::texture_destroyed(Texture* texture)
{
    resources_.textures.erase(texture);
    // A new texture at the same address must be bound afresh.
    for (Texture*& bound : stage_textures_) {
        if (bound == texture) bound = nullptr;
    }
}

void D3DRenderDevice::set_render_target(Texture* target)
{
    if (!device_) return;
    if (!target) {
        device_->SetRenderTarget(back_buffer_.get(), depth_surface_.get());
        return;
    }
    auto* render_target = dynamic_cast<D3DSimpleRenderTarget*>(device_texture(target));
    QRN_ASSERT(render_target != nullptr);
    D3DHolder<IDirect3DSurface8> surface;
    render_target->texture()->GetSurfaceLevel(0, surface.receive());
    device_->SetRenderTarget(surface.get(), render_target->depth_surface());
}

}  // namespace qrn
