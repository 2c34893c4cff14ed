#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/persist/persistent_object.h"

namespace qrn {

// Fills one reference slot of an object being loaded once the referenced object is known.
class ReferencePatcher {
public:
    virtual ~ReferencePatcher() = default;

    // Stores `object`, converted to the slot's type, into the slot (null when it is not
    // of that type) and answers whether the slot now holds an object.
    virtual bool patch(PersistentObject* object) = 0;
};

template <class T>
class reference_patcher final : public ReferencePatcher {
public:
    explicit reference_patcher(T** slot) : slot_(slot) {}

    bool patch(PersistentObject* object) override
    {
        *slot_ = dynamic_cast<T*>(object);
        return *slot_ != nullptr;
    }

private:
    T** slot_;
};

// The object-id bookkeeping of one object-database load or save. Stored objects refer
// to each other by object id, 0 for none. Saving, every object gets its id from a
// counter that starts at 1. Loading, a reference is filled as soon as the object of its
// id is registered: at once when that object came earlier in the file, else when it
// comes.
class ReferenceMap {
public:
    ReferenceMap() = default;
    ReferenceMap(const ReferenceMap&) = delete;
    ReferenceMap& operator=(const ReferenceMap&) = delete;

    // The id under which `object` is saved: 0 for null, the same id for the same object.
    std::uint32_t reference_id(const PersistentObject* object);

    // Takes over `patcher` and applies it to the object of `id` now or once it is registered.
    void add_patch(std::uint32_t id, std::unique_ptr<ReferencePatcher> patcher);

    // For a reference field read from a record: id 0 stores null into `slot`, any other id
    // fills it with the object of that id (null when that object is no T).
    template <class T>
    void add_reference(std::uint32_t id, T*& slot)
    {
        if (id == 0) {
            slot = nullptr;
            return;
        }
        add_patch(id, std::make_unique<reference_patcher<T>>(&slot));
    }

    // Registers the object of `id` and applies the patchers waiting for it, in order of
    // arrival. Registering the same object again does nothing; throws std::runtime_error
    // "ReferenceMap::register_ref() a reference is already registered with a different
    // object" when another object has the id.
    void register_ref(std::uint32_t id, PersistentObject* object);

    // Drops every patcher still waiting; throws std::runtime_error "ReferenceMap::
    // check_unresolved() The reference map contains unresolved references" when there was any.
    void check_unresolved();

private:
    struct Entry {
        PersistentObject* object = nullptr;
        std::vector<std::unique_ptr<ReferencePatcher>> waiting;
    };

    std::unordered_map<const PersistentObject*, std::uint32_t> saved_ids_;
    std::unordered_map<std::uint32_t, Entry> entries_;
};

}  // namespace qrn
