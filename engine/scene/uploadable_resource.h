#pragma once

#include "engine/scene/cached_object.h"

namespace qrn {

// A resource whose data render devices upload (lights). Shares the cached
// flags word with the object's other parts.
class UploadableResource : public virtual CachedObject {
public:
    ~UploadableResource() override = default;
};

}  // namespace qrn
