#pragma once

#include <cstdint>
#include <string>

#include "engine/core/rtti.h"

namespace qrn {

class Archive;
class ReferenceMap;

// The base of the objects stored in model files (object databases). Each class has a
// fixed 32-bit id that the files store; is_a answers for the class's own id and those
// of its bases. A derived class's load and save handle the base part first, then their
// own fields, and name the objects they refer to by id through the ReferenceMap.
class PersistentObject : public RTTI {
public:
    static constexpr std::uint32_t type_id = 0x2eb43c77;

    bool is_a(std::uint32_t id) const override { return id == type_id; }

    // The id of the object's most derived class.
    virtual std::uint32_t class_id() const = 0;

    // Reads this class's part of the object's record: here the name, NUL-terminated.
    // Archive faults pass through.
    virtual void load(Archive& archive, ReferenceMap& references);

    // Writes what load reads: here the name and its NUL. Archive faults pass through.
    virtual void save(Archive& archive, ReferenceMap& references) const;

    // Called once after the whole database was read and every reference filled.
    virtual void post_load() {}

    const std::string& name() const noexcept { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }

private:
    std::string name_;
};

}  // namespace qrn
