#include "engine/script/constant_values.h"

namespace qrn {

// The shared instances are made on first use and released by static
// destruction; the handle table outlives them (it is never destroyed).

const ValueHandle& Boolean::shared(bool value)
{
    static const ValueHandle true_value(new Boolean(true));
    static const ValueHandle false_value(new Boolean(false));
    return value ? true_value : false_value;
}

const ValueHandle& Void::shared()
{
    static const ValueHandle shared(new Void);
    return shared;
}

}  // namespace qrn
