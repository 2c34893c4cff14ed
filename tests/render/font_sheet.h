#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/image/image_producer.h"
#include "engine/image/pixel_conversion.h"
#include "engine/image/pixel_format.h"

namespace qrn::testing {

// An A8R8G8B8 image in memory that a font can read; it converts to any code
// at its own size, and counts its opens and closes.
class SheetProducer : public ImageProducer {
public:
    SheetProducer(std::uint32_t width, std::uint32_t height, std::uint32_t fill)
        : width_(width), height_(height), pixels_(std::size_t{width} * height, fill)
    {
    }

    std::uint32_t& at(std::uint32_t x, std::uint32_t y) { return pixels_.at(std::size_t{y} * width_ + x); }
    void fill_row(std::uint32_t y, std::uint32_t argb)
    {
        for (std::uint32_t x = 0; x < width_; ++x) at(x, y) = argb;
    }

    int opens = 0;
    int closes = 0;
    std::vector<ImageDescriptor> reads;

    void open() override { ++opens; }
    void close() override { ++closes; }
    bool query_flag() override { return false; }
    ImageDescriptor descriptor() override { return {PF_A8R8G8B8, width_, height_}; }
    int level_count() override { return 1; }
    void read(void* destination, const ImageDescriptor& wanted) override
    {
        if (wanted.width != width_ || wanted.height != height_) throw std::logic_error("sheet read at another size");
        reads.push_back(wanted);
        convert_pixels(pixels_.data(), destination, descriptor(), wanted, width_, height_);
    }

private:
    std::uint32_t width_;
    std::uint32_t height_;
    std::vector<std::uint32_t> pixels_;
};

// A font sheet of `columns` x `rows` cells, each `cell_width` x `cell_height`
// pixels inside its grid lines: a full grid row above and below every cell
// row, and grid pixels left and right of every cell in the rows between.
// Cell k's interior starts at x = 1 + (k % columns) * (cell_width + 1),
// y = 1 + (k / columns) * (cell_height + 1).
struct GridSheet : SheetProducer {
    GridSheet(std::uint32_t columns, std::uint32_t rows, std::uint32_t cell_width, std::uint32_t cell_height,
              std::uint32_t grid, std::uint32_t background)
        : SheetProducer(columns * (cell_width + 1) + 1, rows * (cell_height + 1) + 1, background),
          columns(columns),
          cell_width(cell_width),
          cell_height(cell_height)
    {
        for (std::uint32_t row = 0; row <= rows; ++row) fill_row(row * (cell_height + 1), grid);
        for (std::uint32_t row = 0; row < rows; ++row) {
            for (std::uint32_t y = 1; y <= cell_height; ++y) {
                for (std::uint32_t column = 0; column <= columns; ++column) {
                    at(column * (cell_width + 1), row * (cell_height + 1) + y) = grid;
                }
            }
        }
    }

    // The pixel at (x, y) inside cell k.
    std::uint32_t& cell_pixel(std::uint32_t k, std::uint32_t x, std::uint32_t y)
    {
        return at(1 + (k % columns) * (cell_width + 1) + x, 1 + (k / columns) * (cell_height + 1) + y);
    }

    std::uint32_t columns;
    std::uint32_t cell_width;
    std::uint32_t cell_height;
};

}  // namespace qrn::testing
