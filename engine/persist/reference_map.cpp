#include "engine/persist/reference_map.h"

#include <stdexcept>

namespace qrn {

std::uint32_t ReferenceMap::reference_id(const PersistentObject* object)
{
    if (object == nullptr) return 0;
    // Ids are a count rather than addresses, which would collide when cut to 32 bits.
    const auto [entry, added] = saved_ids_.try_emplace(object, static_cast<std::uint32_t>(saved_ids_.size() + 1));
    return entry->second;
}

void ReferenceMap::add_patch(std::uint32_t id, std::unique_ptr<ReferencePatcher> patcher)
{
    Entry& entry = entries_[id];
    if (entry.object != nullptr) {
        patcher->patch(entry.object);
        return;
    }
    entry.waiting.push_back(std::move(patcher));
}

void ReferenceMap::register_ref(std::uint32_t id, PersistentObject* object)
{
    Entry& entry = entries_[id];
    if (entry.object == object) return;
    if (entry.object != nullptr)
        throw std::runtime_error(
            "ReferenceMap::register_ref() a reference is already registered with a different object");
    entry.object = object;
    for (const auto& patcher : entry.waiting) patcher->patch(object);
    entry.waiting.clear();
}

void ReferenceMap::check_unresolved()
{
    std::size_t unresolved = 0;
    for (auto& [id, entry] : entries_) {
        unresolved += entry.waiting.size();
        entry.waiting.clear();
    }
    if (unresolved != 0)
        throw std::runtime_error("ReferenceMap::check_unresolved() The reference map contains unresolved references");
}

}  // namespace qrn
