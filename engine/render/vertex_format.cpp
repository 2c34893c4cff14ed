#include "engine/render/vertex_format.h"

namespace qrn {

std::uint32_t vertex_size(const VertexFormat& format) { return channel_offset(format, format.size()); }

std::uint32_t channel_offset(const VertexFormat& format, std::size_t index)
{
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < index && i < format.size(); ++i) offset += element_size(format[i].type);
    return offset;
}

int find_component(const VertexFormat& format, VertexComponent component)
{
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i].component == component) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace qrn
