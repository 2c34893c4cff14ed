#include "engine/script/callback_values.h"

#include "engine/script/constant_values.h"

namespace qrn {

ValueHandle VarCallbackValue::value(const ValueHandle& self) { return proc_->call(Void::instance(), self, false); }

}  // namespace qrn
