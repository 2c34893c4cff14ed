#pragma once

#include <memory>
#include <vector>

#include "engine/persist/persistent_object.h"

namespace qrn {

class Archive;

// The objects of model files (".quorin"). A file is a u32 object count followed by
// that many records: class id (u32), object id (u32), size (u32) and `size` bytes that
// the class's load reads through a window of exactly that size. No header, magic or
// trailer; all little-endian. Objects refer to each other by object id; the database
// owns them all, and references between them are plain pointers.
class ObjectDatabase {
public:
    ObjectDatabase() = default;
    // Deletes the objects in file order.
    ~ObjectDatabase();

    ObjectDatabase(const ObjectDatabase&) = delete;
    ObjectDatabase& operator=(const ObjectDatabase&) = delete;

    // Appends the objects of one file read from the archive's position, fills their
    // references, then calls post_load on each of them in file order. Throws
    // std::runtime_error for an unknown class id ("ObjectDatabase::load_content() unknown
    // object type"), a count or size the data cannot hold, two objects with one id and
    // references to ids no record has; archive and class faults pass through. Objects
    // appended before a fault stay (their post_load is not called). Any fault also
    // writes one debug-output line naming the archive.
    void load_content(Archive& archive);

    // Every object in file order; pick them by is_a.
    const std::vector<std::unique_ptr<PersistentObject>>& objects() const noexcept { return objects_; }

private:
    void load_objects(Archive& archive);

    std::vector<std::unique_ptr<PersistentObject>> objects_;
};

}  // namespace qrn
