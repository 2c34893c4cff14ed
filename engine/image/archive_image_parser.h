#pragma once

#include <memory>

#include "engine/image/image_producer.h"
#include "engine/io/archive.h"

namespace qrn {

// The common part of the file parsers: the archive open between open() and
// close(), and the descriptor read from the file's header.
class ArchiveImageParser : public ImageParser {
public:
    using ImageParser::ImageParser;

    bool query_flag() override { return false; }
    // Deletes the archive; the descriptor and the level table stay.
    void close() override { archive_.reset(); }

protected:
    // Opens the file through the locator (asserting "locator()!=0") and keeps
    // the archive; throws std::runtime_error "Image parser cannot open <name>."
    // when it cannot be opened.
    Archive& open_archive();
    // The open archive; asserts "_archive.get()!=0".
    Archive& archive();

    // Throws ImageParserException(file name, reason).
    [[noreturn]] void refuse(const std::string& reason) const;

    std::unique_ptr<Archive> archive_;
    ImageDescriptor descriptor_;
};

// A parser of files that store a fixed chain of levels (DDS, MIP): level i is
// size[i] bytes at offset[i] of the file, with the sides halved i times.
class LevelChainParser : public ArchiveImageParser {
public:
    using ArchiveImageParser::ArchiveImageParser;

    ImageDescriptor descriptor() override { return descriptor_; }
    int level_count() override { return static_cast<int>(levels_.size()); }
    // Reads the stored level whose larger side matches the wanted one (the
    // smallest level when none does) and converts it when the code or the
    // size differs. Nothing is read past the level or written past wanted's size.
    void read(void* destination, const ImageDescriptor& wanted) override;

protected:
    struct Level {
        std::uint32_t offset;
        std::uint32_t size;
    };

    // Builds the chain from the descriptor: up to `count` levels from
    // `first_offset`, each of the size its format and halved sides take,
    // refusing a file too short to hold them.
    void build_levels(std::uint32_t first_offset, std::uint32_t count);

    std::vector<Level> levels_;
};

}  // namespace qrn
