#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/message_box.h"
#include "tests/support/recorded_boxes.h"

// Builders of navigation files for the tests.
namespace nav_test {

// One cell is 250 x 250 world units in the maps below.
constexpr float kCell = 250.0f;

// World x and z of the middle of cell (column, row).
inline float cell_x(int column) { return column * kCell + kCell / 2; }
inline float cell_z(int row) { return -(row * kCell + kCell / 2); }

// An obstacle image: 12 unread bytes, width, height, depth, descriptor, pixels.
inline std::string obstacle_file(int width, int height, const std::vector<std::uint8_t>& pixels,
                                 std::uint8_t depth = 8, std::uint8_t descriptor = 8)
{
    std::string bytes(12, '\0');
    bytes += static_cast<char>(width & 0xFF);
    bytes += static_cast<char>((width >> 8) & 0xFF);
    bytes += static_cast<char>(height & 0xFF);
    bytes += static_cast<char>((height >> 8) & 0xFF);
    bytes += static_cast<char>(depth);
    bytes += static_cast<char>(descriptor);
    bytes.append(pixels.begin(), pixels.end());
    return bytes;
}

// A free width x height picture with the listed (column, row) cells blocked.
inline std::vector<std::uint8_t> picture(int width, int height, const std::vector<std::pair<int, int>>& blocked)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height, 255);
    for (auto [column, row] : blocked) pixels[static_cast<std::size_t>(row) * width + column] = 0;
    return pixels;
}

template <class T>
void append(std::string& bytes, T value)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.append(raw, sizeof(T));
}

// One node of a ".wp" file: position in heightmap samples and outgoing edges.
struct GraphNode {
    float x, z;  // heightmap samples, z counted from the last row
    std::vector<std::pair<std::uint32_t, float>> edges;
    int edge_field = -1;  // the record's edge count when not the edges' number
};

// A ".wp" file of nodes with their edges laid out in node order; edge_delta
// changes the stored edge count.
inline std::string graph_file(const std::vector<GraphNode>& nodes, int edge_delta = 0)
{
    std::string bytes;
    append<std::uint32_t>(bytes, static_cast<std::uint32_t>(nodes.size()));
    std::uint32_t first = 0;
    for (const GraphNode& n : nodes) {
        append<float>(bytes, n.x);
        append<float>(bytes, n.z);
        append<std::uint16_t>(bytes, static_cast<std::uint16_t>(n.edge_field >= 0 ? n.edge_field : n.edges.size()));
        append<std::uint32_t>(bytes, first);
        first += static_cast<std::uint32_t>(n.edges.size());
    }
    append<std::uint32_t>(bytes, first + edge_delta);
    for (const GraphNode& n : nodes) {
        for (auto [target, cost] : n.edges) {
            append<std::uint32_t>(bytes, target);
            append<float>(bytes, cost);
        }
    }
    return bytes;
}

using RecordedBoxes = test_support::RecordedBoxes;

}  // namespace nav_test
