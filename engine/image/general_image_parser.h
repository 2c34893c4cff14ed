#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/image/image_producer.h"

namespace qrn {

// An image named without extension: open() finds which of "<name>.dds",
// "<name>.mip" and "<name>.tga" exists (in that order), makes the parser of
// that kind and hands every request to it. Never scalable, even over a TGA.
class GeneralImageParser final : public ImageParser {
public:
    using Factory = std::function<std::unique_ptr<ImageParser>()>;

    GeneralImageParser() = default;
    GeneralImageParser(std::string file_name, ArchiveLocator* locator);
    ~GeneralImageParser() override;

    // Makes and opens the parser of the first file found; throws
    // std::runtime_error "Cannot find image <name>.*" when there is none, and
    // AssertionException "locator()!=0" without a locator.
    void open() override;

    // These forward to the current parser; without one they throw
    // AssertionException "_current_parser.get()". close keeps the parser.
    bool query_flag() override;
    ImageDescriptor descriptor() override;
    int level_count() override;
    void read(void* destination, const ImageDescriptor& wanted) override;
    void close() override;

    // Enters or replaces the parser factory of a file extension (".tga").
    static void register_extension(const std::string& extension, Factory factory);
    // A new parser for the extension, or null when none is registered.
    static std::unique_ptr<ImageParser> parser_for_extension(const std::string& extension);

private:
    ImageParser& current();

    std::unique_ptr<ImageParser> current_parser_;
};

}  // namespace qrn
