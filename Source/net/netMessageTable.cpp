#include "Source/net/netMessageTable.h"

namespace net {

netMessageTable::~netMessageTable()
{
    netCriticalSectionHolder hold(messageLock_);
    callbacks_.clear();
}

dplay8::HRESULT netMessageTable::dispatch(uint32_t messageId, void* data)
{
    netCriticalSectionHolder hold(messageLock_);
    const auto found = callbacks_.find(messageId);
    if (found == callbacks_.end()) return dplay8::DPN_OK;
    netMessage message{messageId, data};
    return found->second(message);
}

dplay8::HRESULT netMessageHandler(void* context, uint32_t messageId, void* message)
{
    if (!context) return dplay8::DPN_OK;
    return static_cast<netMessageTable*>(context)->dispatch(messageId, message);
}

}  // namespace net
