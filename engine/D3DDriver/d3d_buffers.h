#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/D3DDriver/d3d_holder.h"
#include "engine/D3DDriver/stream_table.h"
#include "platform/d3d8/d3d8.h"

namespace qrn {

class GeometryProducer;
class IndexProducer;

// Copies `count` vertices from `source` (in source_format) into `target` (in
// target_format), channel by channel: each target channel takes the first
// source channel of the same component; a channel the source lacks is left
// as it is. `channels` is working space, kept by the caller.
void convert_vertices(const VertexFormat& source_format, const std::uint8_t* source, const VertexFormat& target_format,
                      std::uint8_t* target, std::uint32_t count, std::vector<std::uint32_t>& channels);

// The vertex buffers kept for one geometry producer: slot 0 holds its
// vertices in the layout processors ask for when it is not in fixed-function
// order, slot 1 in fixed-function order (converted where the producer's own
// layout differs).
struct StaticVertexBuffer {
    std::array<D3DHolder<d3d8::IDirect3DVertexBuffer8>, 2> buffers;
    std::array<std::uint32_t, 2> stride{};
    std::array<std::uint32_t, 2> size{};

    static std::size_t slot_for(const StreamEntry& entry) { return entry.fixed_order ? 1 : 0; }

    // Brings the slot for `entry` up to date: filled once, or before every
    // draw for a producer whose vertices change; recreated when the byte size
    // changes. `scratch` and `format` are working space. Throws
    // D3DCallFailedException when Direct3D cannot create or lock the buffer
    // (the slot is then empty, so the next draw tries again).
    std::size_t update(d3d8::IDirect3DDevice8& device, GeometryProducer& producer, const StreamEntry& entry,
                       std::vector<std::uint8_t>& scratch, VertexFormat& format, std::vector<std::uint32_t>& channels);
};

// The index buffer kept for one index producer.
struct StaticIndexBuffer {
    D3DHolder<d3d8::IDirect3DIndexBuffer8> buffer;
    std::uint32_t count = 0;

    // Fills the buffer with the producer's indices (recreated when their
    // number changes). Throws as StaticVertexBuffer::update.
    void fill(d3d8::IDirect3DDevice8& device, IndexProducer& producer);
};

// The vertex buffer all streamed vertices share. Writes go one after the
// other with no-overwrite locks, so the driver never waits for vertices still
// being drawn; a write that does not fit discards the buffer and starts at
// its front. The buffer grows by doubling.
class DynamicVertexBuffer {
public:
    explicit DynamicVertexBuffer(d3d8::IDirect3DDevice8* device) : device_(device) {}

    struct Written {
        std::uint32_t first_vertex;  // where the vertices start, in vertices
        std::uint32_t vertex_size;   // 0: the producer has no vertices, nothing was written
    };

    // Writes vertices first .. first + count - 1 of the producer in the layout
    // of `entry` (converted when the entry is repacked). Throws
    // D3DCallFailedException when Direct3D cannot create or lock the buffer.
    Written write(GeometryProducer& producer, std::uint32_t first, std::uint32_t count, const StreamEntry& entry,
                  std::vector<std::uint8_t>& scratch);

    d3d8::IDirect3DVertexBuffer8* buffer() const { return buffer_.get(); }
    std::uint32_t capacity() const { return capacity_; }
    std::uint32_t position() const { return position_; }

private:
    d3d8::IDirect3DDevice8* device_;
    D3DHolder<d3d8::IDirect3DVertexBuffer8> buffer_;
    VertexFormat format_;
    std::vector<std::uint32_t> channels_;
    bool wrap_ = false;
    std::uint32_t capacity_ = 0;
    std::uint32_t position_ = 0;
};

// The index buffer all streamed indices share, written like the dynamic
// vertex buffer; its first write discards.
class DynamicIndexBuffer {
public:
    explicit DynamicIndexBuffer(d3d8::IDirect3DDevice8* device) : device_(device) {}

    // Writes indices first .. first + count - 1 of the producer and answers
    // where they start, in indices. Throws as DynamicVertexBuffer::write.
    std::uint32_t write(IndexProducer& producer, std::uint32_t first, std::uint32_t count);

    d3d8::IDirect3DIndexBuffer8* buffer() const { return buffer_.get(); }
    std::uint32_t capacity() const { return capacity_; }
    std::uint32_t position() const { return position_; }

private:
    d3d8::IDirect3DDevice8* device_;
    D3DHolder<d3d8::IDirect3DIndexBuffer8> buffer_;
    bool wrap_ = true;
    std::uint32_t capacity_ = 0;
    std::uint32_t position_ = 0;
};

}  // namespace qrn
