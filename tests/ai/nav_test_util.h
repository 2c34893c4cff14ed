#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/message_box.h"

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

// Records every message box as "<caption>: <text>" while it lives, answering OK.
struct RecordedBoxes {
    RecordedBoxes()
    {
        ui::testing::set_message_box_handler([this](const std::string& caption, const std::string& text, unsigned) {
            shown.push_back(caption + ": " + text);
            return ui::IDOK;
        });
    }
    ~RecordedBoxes() { ui::testing::set_message_box_handler({}); }
    RecordedBoxes(const RecordedBoxes&) = delete;
    RecordedBoxes& operator=(const RecordedBoxes&) = delete;
    std::vector<std::string> shown;
};

}  // namespace nav_test
