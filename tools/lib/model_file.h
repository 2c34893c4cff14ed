#pragma once

#include <string>
#include <vector>

#include "engine/persist/persistent_object.h"

namespace qrn::tools {

// The model-file (object database) writer: the object count, then per object its
// class id, its object id, the size of its data and the data its class's save
// writes. Object ids come from one counter per file starting at 1, in the order
// objects are first named (saved or referred to). Objects that are referred to
// must be among `objects`, or the file would not load.
std::string model_file(const std::vector<const PersistentObject*>& objects);

// Loads `bytes` with the engine's ObjectDatabase (references resolved, post_load
// run) and checks that it holds the same number of objects with the same classes
// and names (for the classes that store one), and that the loaded objects save back to the same bytes. Throws
// std::runtime_error naming `name` and the first difference; load faults pass
// through with `name` in front. Needs the engine context's class registry.
void check_model_file(const std::string& name, const std::string& bytes,
                      const std::vector<const PersistentObject*>& objects);

}  // namespace qrn::tools
