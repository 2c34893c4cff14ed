#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/archive.h"
#include "engine/io/archive_values.h"
#include "engine/persist/class_registry.h"
#include "engine/persist/object_database.h"
#include "engine/persist/reference_map.h"
#include "tests/support/memory_data_store.h"

namespace corvane_test {

// A persistent class for the tests: a value and one reference to another Node.
// It notes what its reference held at the end of its own load and at post_load.
class Node : public qrn::PersistentObject {
public:
    static constexpr std::uint32_t type_id = 0x7E570001;

    bool is_a(std::uint32_t id) const override { return id == type_id || PersistentObject::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }

    void load(qrn::Archive& archive, qrn::ReferenceMap& references) override
    {
        PersistentObject::load(archive, references);
        value = qrn::read_value<std::uint32_t>(archive);
        references.add_reference(qrn::read_value<std::uint32_t>(archive), next);
        next_at_load = next;
    }

    void save(qrn::Archive& archive, qrn::ReferenceMap& references) const override
    {
        PersistentObject::save(archive, references);
        qrn::write_value(archive, value);
        qrn::write_value(archive, references.reference_id(next));
    }

    void post_load() override
    {
        ++post_loads;
        next_at_post_load = next;
    }

    std::uint32_t value = 0;
    Node* next = nullptr;
    Node* next_at_load = nullptr;
    Node* next_at_post_load = nullptr;
    int post_loads = 0;
};

// A class of its own whose record holds only the name.
class Plain : public qrn::PersistentObject {
public:
    static constexpr std::uint32_t type_id = 0x7E570002;
    bool is_a(std::uint32_t id) const override { return id == type_id || PersistentObject::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
};

inline void register_test_classes()
{
    qrn::ClassRegistry& registry = qrn::ClassRegistry::instance();
    registry.register_class(Node::type_id, &qrn::ClassRegistry::make<Node>);
    registry.register_class(Plain::type_id, &qrn::ClassRegistry::make<Plain>);
}

inline std::string u32_bytes(std::uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

// One record: class id, object id, size and data.
inline std::string record(std::uint32_t class_id, std::uint32_t object_id, const std::string& data)
{
    return u32_bytes(class_id) + u32_bytes(object_id) + u32_bytes(static_cast<std::uint32_t>(data.size())) + data;
}

// The data of a Node record.
inline std::string node_data(const std::string& name, std::uint32_t value, std::uint32_t next_id)
{
    return name + std::string(1, '\0') + u32_bytes(value) + u32_bytes(next_id);
}

// A database file of `objects` written through their save forms, as an exporter would.
inline std::string write_database(const std::vector<const qrn::PersistentObject*>& objects)
{
    qrn::ReferenceMap references;
    std::string file = u32_bytes(static_cast<std::uint32_t>(objects.size()));
    for (const qrn::PersistentObject* object : objects) {
        auto data = std::make_shared<std::string>();
        qrn::Archive archive = growable_archive("record", data);
        object->save(archive, references);
        file += record(object->class_id(), references.reference_id(object), *data);
    }
    return file;
}

}  // namespace corvane_test
