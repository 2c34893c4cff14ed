#include "engine/persist/object_database.h"

#include <stdexcept>

#include "engine/io/archive.h"
#include "engine/io/archive_values.h"
#include "engine/persist/class_registry.h"
#include "engine/persist/reference_map.h"
#include "platform/win32/debug_output.h"

namespace qrn {
namespace {

// Class id, object id and size.
constexpr std::uint64_t kRecordHeaderSize = 12;

}  // namespace

ObjectDatabase::~ObjectDatabase()
{
    for (auto& object : objects_) object.reset();
}

void ObjectDatabase::load_content(Archive& archive)
{
    try {
        load_objects(archive);
    } catch (const std::exception& error) {
        // The failure itself says what went wrong, not in which file: that goes
        // to the debug output before the caller reports the failure.
        win32::OutputDebugStringA("ObjectDatabase: cannot load the model file " + archive.name() + ": " + error.what() +
                                  "\n");
        throw;
    }
}

void ObjectDatabase::load_objects(Archive& archive)
{
    ReferenceMap references;
    const std::uint32_t count = read_value<std::uint32_t>(archive);
    // Checked before anything is reserved, so a broken count cannot ask for gigabytes.
    if (count * kRecordHeaderSize > archive.size() - archive.position())
        throw std::runtime_error("ObjectDatabase::load_content() the object count exceeds the data of '" +
                                 archive.name() + "'");
    const std::size_t first_new = objects_.size();
    objects_.reserve(first_new + count);

    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t class_id = read_value<std::uint32_t>(archive);
        const std::uint32_t object_id = read_value<std::uint32_t>(archive);
        const ClassRegistry::Factory factory = ClassRegistry::instance().lookup(class_id);
        const std::uint32_t size = read_value<std::uint32_t>(archive);
        if (factory == nullptr) throw std::runtime_error("ObjectDatabase::load_content() unknown object type");
        std::unique_ptr<PersistentObject> object = factory();
        {
            // The object reads its record through a window of exactly its size.
            Archive record(archive, archive.position(), size, false);
            object->load(record, references);
        }
        references.register_ref(object_id, object.get());
        objects_.push_back(std::move(object));
        archive.set_position(size, Archive::kRelative);  // whatever the object read
    }

    references.check_unresolved();
    for (std::size_t i = first_new; i < objects_.size(); ++i) objects_[i]->post_load();
}

}  // namespace qrn
