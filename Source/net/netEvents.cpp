#include "Source/net/netEvents.h"

namespace net {

bool isEventTypeId(uint32_t typeId)
{
    for (uint32_t id : kEventTypeIds) {
        if (id == typeId) return true;
    }
    return false;
}

}  // namespace net
