#include "engine/persist/class_registry.h"

namespace qrn {

ClassRegistry& ClassRegistry::instance()
{
    static ClassRegistry registry;
    return registry;
}

ClassRegistry::Factory ClassRegistry::lookup(std::uint32_t class_id) const
{
    const auto found = factories_.find(class_id);
    return found == factories_.end() ? nullptr : found->second;
}

}  // namespace qrn
