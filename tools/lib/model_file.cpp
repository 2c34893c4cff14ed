#include "tools/lib/model_file.h"

#include <stdexcept>

#include "engine/io/archive.h"
#include "engine/io/archive_values.h"
#include "engine/persist/object_database.h"
#include "engine/persist/reference_map.h"
#include "tools/lib/memory_store.h"

namespace qrn::tools {

std::string model_file(const std::vector<const PersistentObject*>& objects)
{
    std::string bytes;
    Archive file = memory_archive("model", bytes);
    ReferenceMap references;
    write_value(file, static_cast<std::uint32_t>(objects.size()));
    for (const PersistentObject* object : objects) {
        write_value(file, object->class_id());
        write_value(file, references.reference_id(object));
        const std::uint32_t size_at = file.position();
        write_value(file, std::uint32_t{0});
        object->save(file, references);
        const std::uint32_t end = file.position();
        file.set_position(size_at);
        write_value(file, end - size_at - 4);
        file.set_position(end);
    }
    return bytes;
}

void check_model_file(const std::string& name, const std::string& bytes,
                      const std::vector<const PersistentObject*>& objects)
{
    ObjectDatabase database;
    try {
        Archive archive = reading_archive(name, bytes);
        database.load_content(archive);
    } catch (const std::exception& e) {
        throw std::runtime_error(name + " does not load: " + e.what());
    }
    const auto& loaded = database.objects();
    if (loaded.size() != objects.size())
        throw std::runtime_error(name + " loads " + std::to_string(loaded.size()) + " objects instead of " +
                                 std::to_string(objects.size()));
    std::vector<const PersistentObject*> again;
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        // Some classes (textures) store no name; they load without one.
        const bool name_differs = !loaded[i]->name().empty() && loaded[i]->name() != objects[i]->name();
        if (loaded[i]->class_id() != objects[i]->class_id() || name_differs)
            throw std::runtime_error(name + ": object " + std::to_string(i) + " loads as '" + loaded[i]->name() +
                                     "' of another class or name than '" + objects[i]->name() + "'");
        again.push_back(loaded[i].get());
    }
    if (model_file(again) != bytes) throw std::runtime_error(name + " does not save back to the same bytes");
}

}  // namespace qrn::tools
