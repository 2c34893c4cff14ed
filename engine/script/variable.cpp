#include "engine/script/variable.h"

#include "engine/script/constant_values.h"

namespace qrn {

ValueHandle Variable::create() { return create(Void::instance()); }

}  // namespace qrn
