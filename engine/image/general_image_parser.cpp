#include "engine/image/general_image_parser.h"

#include <map>
#include <stdexcept>

#include "engine/core/exceptions.h"
#include "engine/image/dds_image_parser.h"
#include "engine/image/mip_image_parser.h"
#include "engine/image/targa_image_parser.h"
#include "engine/io/archive.h"
#include "engine/io/archive_locator.h"
#include "engine/io/file_archive_locator.h"

namespace qrn {

namespace {

std::map<std::string, GeneralImageParser::Factory>& extension_map()
{
    static std::map<std::string, GeneralImageParser::Factory> map;
    return map;
}

template <class Parser>
std::unique_ptr<ImageParser> make_parser()
{
    return std::make_unique<Parser>();
}

// The kinds open() looks for, in order.
struct Probe {
    const char* extension;
    std::unique_ptr<ImageParser> (*make)();
};
constexpr Probe kProbes[] = {
    {".dds", make_parser<DDSImageParser>},
    {".mip", make_parser<MIPImageParser>},
    {".tga", make_parser<TargaImageParser>},
};

}  // namespace

GeneralImageParser::GeneralImageParser(std::string file_name, ArchiveLocator* locator)
    : ImageParser(std::move(file_name), locator)
{
}

GeneralImageParser::~GeneralImageParser() = default;

void GeneralImageParser::load(Archive& archive, ReferenceMap& references)
{
    PersistentObject::load(archive, references);
    std::string name;
    archive.read_string(name);
    normalize_name(name);
    set_file_name(std::move(name));
}

void GeneralImageParser::save(Archive& archive, ReferenceMap& references) const
{
    PersistentObject::save(archive, references);
    archive.checked_write(file_name().c_str(), static_cast<std::uint32_t>(file_name().size() + 1));
}

void GeneralImageParser::open()
{
    if (!locator()) throw AssertionException("locator()!=0", __FILE__, __LINE__);
    for (const Probe& probe : kProbes) {
        const std::string name = file_name() + probe.extension;
        if (!locator()->exists(name)) continue;
        current_parser_ = probe.make();
        current_parser_->set_file_name(name);
        current_parser_->set_locator(locator());
        current_parser_->open();
        return;
    }
    throw std::runtime_error("Cannot find image " + file_name() + ".*");
}

ImageParser& GeneralImageParser::current()
{
    if (!current_parser_) throw AssertionException("_current_parser.get()", __FILE__, __LINE__);
    return *current_parser_;
}

bool GeneralImageParser::query_flag() { return current().query_flag(); }

ImageDescriptor GeneralImageParser::descriptor() { return current().descriptor(); }

int GeneralImageParser::level_count() { return current().level_count(); }

void GeneralImageParser::read(void* destination, const ImageDescriptor& wanted) { current().read(destination, wanted); }

void GeneralImageParser::close() { current().close(); }

void GeneralImageParser::register_extension(const std::string& extension, Factory factory)
{
    extension_map()[extension] = std::move(factory);
}

std::unique_ptr<ImageParser> GeneralImageParser::parser_for_extension(const std::string& extension)
{
    const auto found = extension_map().find(extension);
    return found == extension_map().end() ? nullptr : found->second();
}

}  // namespace qrn
