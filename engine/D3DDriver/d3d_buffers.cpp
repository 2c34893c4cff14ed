#include "engine/D3DDriver/d3d_buffers.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/render/geometry_producer.h"
#include "engine/render/index_producer.h"
#include "engine/render/render_exceptions.h"

namespace qrn {

using namespace d3d8;

namespace {

const char* const kStaticVerticesFailed = "Could not load geometry because IDirect3D8::CreateVertexBuffer failed.";
const char* const kDynamicVerticesFailed =
    "Could not load dynamic geometry because IDirect3D8::CreateVertexBuffer failed.";
const char* const kStaticIndicesFailed = "Could not load indices because IDirect3D8::CreateIndexBuffer failed.";
const char* const kDynamicIndicesFailed =
    "Could not load dynamic indices because IDirect3D8::CreateIndexBuffer failed.";
const char* const kStaticVerticesLock = "Could not load geometry because IDirect3DVertexBuffer8::Lock failed.";
const char* const kDynamicVerticesLock = "Could not load dynamic geometry because IDirect3DVertexBuffer8::Lock failed.";
const char* const kStaticIndicesLock = "Could not load indices because IDirect3DIndexBuffer8::Lock failed.";
const char* const kDynamicIndicesLock = "Could not load dynamic indices because IDirect3DIndexBuffer8::Lock failed.";

// A buffer locked for writing while it is in scope. Direct3D's refusal, or a
// lock without memory, throws instead of writing through nothing.
template <class Buffer>
class Locked {
public:
    Locked(Buffer& buffer, UINT offset, UINT size, DWORD flags, const char* failure) : buffer_(buffer)
    {
        const HRESULT result = buffer.Lock(offset, size, &data_, flags);
        if (SUCCEEDED(result) && data_) return;
        if (SUCCEEDED(result)) buffer.Unlock();
        throw D3DCallFailedException(failure, FAILED(result) ? result : D3DERR_INVALIDCALL);
    }
    ~Locked() { buffer_.Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    BYTE* data() const { return data_; }

private:
    Buffer& buffer_;
    BYTE* data_ = nullptr;
};

// A byte count that Direct3D can take, or the failure of the call that would take it.
UINT checked_bytes(std::uint64_t bytes, const char* failure)
{
    if (bytes > std::numeric_limits<UINT>::max()) throw D3DCallFailedException(failure, E_OUTOFMEMORY);
    return UINT(bytes);
}

// The capacity a dynamic buffer grows to so that `bytes` fit: double the old one, or more where the write needs it.
UINT grown_capacity(UINT capacity, UINT bytes)
{
    return UINT(
        std::min<std::uint64_t>(std::max<std::uint64_t>(2ull * capacity, bytes), std::numeric_limits<UINT>::max()));
}

// Claims room for `bytes` at `position` and gives the lock flags of the write: NOOVERWRITE while the bytes fit
// behind what earlier draws may still read, else back to the start with DISCARD.
DWORD claim_dynamic_space(UINT& position, bool& wrap, UINT bytes, UINT capacity)
{
    if (std::uint64_t(position) + bytes > capacity) wrap = true;
    if (!wrap) return D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;
    wrap = false;
    position = 0;
    return D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
}

}  // namespace

void convert_vertices(const VertexFormat& source_format, const std::uint8_t* source, const VertexFormat& target_format,
                      std::uint8_t* target, std::uint32_t count, std::vector<std::uint32_t>& channels)
{
    // Per target channel: source offset, bytes to copy, target offset.
    channels.clear();
    std::uint32_t target_offset = 0;
    for (const VertexChannel& wanted : target_format) {
        std::uint32_t source_offset = 0;
        std::uint32_t bytes = 0;
        for (const VertexChannel& channel : source_format) {
            if (channel.component == wanted.component) {
                // Never more than the target channel holds, whatever the source's type.
                bytes = std::min(element_size(channel.type), element_size(wanted.type));
                break;
            }
            source_offset += element_size(channel.type);
        }
        if (bytes != 0) channels.insert(channels.end(), {source_offset, bytes, target_offset});
        target_offset += element_size(wanted.type);
    }
    const std::size_t source_size = vertex_size(source_format);
    const std::size_t target_size = target_offset;
    for (std::uint32_t v = 0; v < count; ++v) {
        const std::uint8_t* from = source + v * source_size;
        std::uint8_t* to = target + v * target_size;
        for (std::size_t c = 0; c < channels.size(); c += 3) {
            std::memcpy(to + channels[c + 2], from + channels[c], channels[c + 1]);
        }
    }
}

std::size_t StaticVertexBuffer::update(IDirect3DDevice8& device, GeometryProducer& producer, const StreamEntry& entry,
                                       std::vector<std::uint8_t>& scratch, VertexFormat& format,
                                       std::vector<std::uint32_t>& channels)
{
    const std::size_t s = slot_for(entry);
    // Streamed producers that reach a static buffer are kept like static ones.
    if (producer.volatility() != Volatility::CHANGED && buffers[s]) return s;

    const std::uint32_t count = entry.vertex_count;
    if (entry.repacked) {
        // The producer's own vertices first, converted into the buffer below.
        std::uint32_t own_count = 0;
        producer.vertex_format(format, own_count);
        scratch.resize(std::size_t(vertex_size(format)) * count);
        producer.fill(scratch.data(), 0, count);
    }

    stride[s] = vertex_size(entry.format);
    const UINT needed = checked_bytes(std::uint64_t(stride[s]) * count, kStaticVerticesFailed);
    if (needed != size[s] || !buffers[s]) {
        buffers[s].clear();
        size[s] = 0;
        if (needed == 0) return s;
        const HRESULT result =
            device.CreateVertexBuffer(needed, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, buffers[s].receive());
        if (FAILED(result) || !buffers[s]) {
            buffers[s].clear();
            throw D3DCallFailedException(kStaticVerticesFailed, FAILED(result) ? result : E_FAIL);
        }
        size[s] = needed;
    }
    try {
        Locked locked(*buffers[s], 0, 0, D3DLOCK_NOSYSLOCK, kStaticVerticesLock);
        if (entry.repacked) {
            convert_vertices(format, scratch.data(), entry.format, locked.data(), count, channels);
        } else {
            producer.fill(locked.data(), 0, count);
        }
    } catch (...) {
        // Not filled: made and filled again by the next draw.
        buffers[s].clear();
        size[s] = 0;
        throw;
    }
    return s;
}

void StaticIndexBuffer::fill(IDirect3DDevice8& device, IndexProducer& producer)
{
    std::uint32_t type = 0, wanted = 0;
    producer.index_format(type, wanted);
    if (wanted == 0) return;
    if (wanted != count || !buffer) {
        buffer.clear();
        count = 0;
        const UINT bytes = checked_bytes(std::uint64_t(wanted) * 2, kStaticIndicesFailed);
        const HRESULT result =
            device.CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, buffer.receive());
        if (FAILED(result) || !buffer) {
            buffer.clear();
            throw D3DCallFailedException(kStaticIndicesFailed, FAILED(result) ? result : E_FAIL);
        }
        count = wanted;
    }
    try {
        Locked locked(*buffer, 0, 0, D3DLOCK_NOSYSLOCK, kStaticIndicesLock);
        producer.fill(reinterpret_cast<std::uint16_t*>(locked.data()), 0, wanted);
    } catch (...) {
        buffer.clear();
        count = 0;
        throw;
    }
}

DynamicVertexBuffer::Written DynamicVertexBuffer::write(GeometryProducer& producer, std::uint32_t first,
                                                        std::uint32_t count, const StreamEntry& entry,
                                                        std::vector<std::uint8_t>& scratch)
{
    std::uint32_t own_count = 0;
    producer.vertex_format(format_, own_count);
    if (own_count == 0) return {0, 0};

    const std::uint32_t size = vertex_size(entry.repacked ? entry.format : format_);
    if (size == 0 || count == 0) return {0, 0};
    const UINT bytes = checked_bytes(std::uint64_t(size) * count, kDynamicVerticesFailed);
    if (capacity_ < bytes || !buffer_) {
        const UINT capacity = grown_capacity(capacity_, bytes);
        buffer_.clear();
        capacity_ = 0;
        position_ = 0;
        const HRESULT result = device_->CreateVertexBuffer(capacity, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                                           D3DPOOL_DEFAULT, buffer_.receive());
        if (FAILED(result) || !buffer_) {
            buffer_.clear();
            throw D3DCallFailedException(kDynamicVerticesFailed, FAILED(result) ? result : E_FAIL);
        }
        capacity_ = capacity;
    }
    // Each write starts on a whole vertex of its own size.
    position_ = UINT(std::min<std::uint64_t>((std::uint64_t(position_) + size - 1) / size * size, capacity_));
    const DWORD flags = claim_dynamic_space(position_, wrap_, bytes, capacity_);
    {
        Locked locked(*buffer_, position_, bytes, flags, kDynamicVerticesLock);
        if (entry.repacked) {
            scratch.resize(std::size_t(vertex_size(format_)) * count);
            producer.fill(scratch.data(), first, count);
            convert_vertices(format_, scratch.data(), entry.format, locked.data(), count, channels_);
        } else {
            producer.fill(locked.data(), first, count);
        }
    }
    const Written written{position_ / size, size};
    position_ += bytes;
    return written;
}

std::uint32_t DynamicIndexBuffer::write(IndexProducer& producer, std::uint32_t first, std::uint32_t count)
{
    std::uint32_t type = 0, own_count = 0;
    producer.index_format(type, own_count);
    const UINT bytes = checked_bytes(std::uint64_t(count) * 2, kDynamicIndicesFailed);
    if (capacity_ < bytes || !buffer_) {
        const UINT capacity = grown_capacity(capacity_, bytes);
        buffer_.clear();
        capacity_ = 0;
        position_ = 0;
        const HRESULT result = device_->CreateIndexBuffer(capacity, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                          D3DFMT_INDEX16, D3DPOOL_DEFAULT, buffer_.receive());
        if (FAILED(result) || !buffer_) {
            buffer_.clear();
            throw D3DCallFailedException(kDynamicIndicesFailed, FAILED(result) ? result : E_FAIL);
        }
        capacity_ = capacity;
    }
    const DWORD flags = claim_dynamic_space(position_, wrap_, bytes, capacity_);
    {
        Locked locked(*buffer_, position_, bytes, flags, kDynamicIndicesLock);
        producer.fill(reinterpret_cast<std::uint16_t*>(locked.data()), first, count);
    }
    const std::uint32_t start = position_ / 2;
    position_ += bytes;
    return start;
}

}  // namespace qrn
