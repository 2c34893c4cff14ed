#include "engine/persist/persistent_object.h"

#include "engine/io/archive.h"

namespace qrn {

void PersistentObject::load(Archive& archive, ReferenceMap&) { archive.read_string(name_); }

void PersistentObject::save(Archive& archive, ReferenceMap&) const
{
    archive.checked_write(name_.c_str(), static_cast<std::uint32_t>(name_.size() + 1));
}

}  // namespace qrn
