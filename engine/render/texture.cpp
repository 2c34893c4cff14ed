#include "engine/render/texture.h"

#include "engine/image/image_producer.h"
#include "engine/io/archive_values.h"
#include "engine/persist/reference_map.h"
#include "engine/render/device_set.h"

namespace qrn {

namespace {

// The stored id of a producer: it must itself be a persistent object.
std::uint32_t producer_id(ReferenceMap& references, ImageProducer* producer)
{
    return references.reference_id(dynamic_cast<const PersistentObject*>(producer));
}

}  // namespace

Texture::~Texture() { DeviceSet::texture_destroyed(this); }

void Texture::load_options(Archive& archive)
{
    option_a = read_value<std::uint32_t>(archive);
    option_b = read_value<std::uint32_t>(archive);
}

void Texture::save_options(Archive& archive) const
{
    write_value(archive, option_a);
    write_value(archive, option_b);
}

void SimpleTexture::load(Archive& archive, ReferenceMap& references)
{
    load_options(archive);
    references.add_reference(read_value<std::uint32_t>(archive), image);
}

void SimpleTexture::save(Archive& archive, ReferenceMap& references) const
{
    save_options(archive);
    write_value(archive, producer_id(references, image));
}

void CubicTexture::load(Archive& archive, ReferenceMap& references)
{
    load_options(archive);
    for (ImageProducer*& face : faces) references.add_reference(read_value<std::uint32_t>(archive), face);
}

void CubicTexture::save(Archive& archive, ReferenceMap& references) const
{
    save_options(archive);
    for (ImageProducer* face : faces) write_value(archive, producer_id(references, face));
}

}  // namespace qrn
