#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "engine/persist/persistent_object.h"

namespace qrn {

// The process-wide map from class id to factory through which ObjectDatabase makes
// the objects of a model file. Filled once at engine start, only read afterwards; not
// locked.
class ClassRegistry {
public:
    // Makes a new default-constructed object of one class.
    using Factory = std::unique_ptr<PersistentObject> (*)();

    // The registry, made at first use and destroyed at exit.
    static ClassRegistry& instance();

    // Adds the class's factory. When the id has one already, the first one stays.
    void register_class(std::uint32_t class_id, Factory factory) { factories_.try_emplace(class_id, factory); }

    // The factory of the id, or null.
    Factory lookup(std::uint32_t class_id) const;

    // The factory of a default-constructible class: register_class(T::type_id, &ClassRegistry::make<T>).
    template <class T>
    static std::unique_ptr<PersistentObject> make()
    {
        return std::make_unique<T>();
    }

private:
    ClassRegistry() = default;

    std::map<std::uint32_t, Factory> factories_;
};

}  // namespace qrn
