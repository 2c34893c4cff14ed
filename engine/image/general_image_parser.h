#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/image/image_producer.h"
#include "engine/persist/persistent_object.h"

namespace qrn {

// An image named without extension: open() finds which of "<name>.dds",
// "<name>.mip" and "<name>.tga" exists (in that order), makes the parser of
// that kind and hands every request to it. Never scalable, even over a TGA.
//
// Model files store it (persistent name, then the file name, NUL-terminated);
// the locator is not stored: whoever loads a model sets it on every general
// parser before the first open.
class GeneralImageParser final : public PersistentObject, public ImageParser {
public:
    static constexpr std::uint32_t type_id = 0x03532976;
    using Factory = std::function<std::unique_ptr<ImageParser>()>;

    GeneralImageParser() = default;
    GeneralImageParser(std::string file_name, ArchiveLocator* locator);
    ~GeneralImageParser() override;

    bool is_a(std::uint32_t id) const override { return id == type_id || PersistentObject::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    // The file name read is normalised (normalize_name) as the data files are named.
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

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
