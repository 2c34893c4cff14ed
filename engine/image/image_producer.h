#pragma once

#include <string>

#include "engine/image/image_descriptor.h"

namespace qrn {

class ArchiveLocator;

// A source of one image with its stored mip levels: texture files, font
// sheets, map rasters. Callers always open, then ask and read any number of
// times, then close.
class ImageProducer {
public:
    virtual ~ImageProducer() = default;

    // Prepares the image (a parser opens its file and reads the header).
    virtual void open() {}
    // A yes/no property no part of the engine relies on; the engine's producers answer false.
    virtual bool query_flag() = 0;
    // Pixel format and size of the full-size image.
    virtual ImageDescriptor descriptor() = 0;
    // Stored sizes (mip levels), the full size included.
    virtual int level_count() = 0;
    // true when read can deliver any size (it resamples), false when only the stored levels.
    virtual bool is_scalable() { return false; }
    // Writes one level in wanted's format and size into destination, which has
    // room for level_size(wanted.format, wanted.width, wanted.height) bytes:
    // rows top first without padding, or 4x4 blocks for DXT codes.
    virtual void read(void* destination, const ImageDescriptor& wanted) = 0;
    // Releases what open acquired.
    virtual void close() {}
};

// The common base of the file parsers: a file name and the locator it is
// opened through (not owned; may be null until the owner sets it).
class ImageParser : public ImageProducer {
public:
    ImageParser() = default;
    ImageParser(std::string file_name, ArchiveLocator* locator) : file_name_(std::move(file_name)), locator_(locator) {}

    const std::string& file_name() const { return file_name_; }
    void set_file_name(std::string file_name) { file_name_ = std::move(file_name); }
    ArchiveLocator* locator() const { return locator_; }
    void set_locator(ArchiveLocator* locator) { locator_ = locator; }

private:
    std::string file_name_;
    ArchiveLocator* locator_ = nullptr;
};

}  // namespace qrn
