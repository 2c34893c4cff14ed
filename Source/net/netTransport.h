#pragma once
// What the host and the client share: the message table handed to the
// transport, and the conversions of received data and operation results.

#include <cstdint>

#include "Source/net/netIoInterface.h"
#include "Source/net/netMessageTable.h"
#include "platform/dplay8/dplay8.h"

namespace net {

class netTransport : public netIoInterface {
protected:
    // Registers the callbacks of RECEIVE, SEND_COMPLETE and ASYNC_OP_COMPLETE.
    netTransport();

    // Converts a result message ({hAsyncOp, pvUserContext, hResultCode}) to
    // `Event` addressed to the operation's context.
    template <class Event, class Message>
    void queueResult(const Message& m);

    netMessageTable messageTable_;

private:
    dplay8::HRESULT onReceive(netMessage& message);
    dplay8::HRESULT onSendComplete(netMessage& message);
    dplay8::HRESULT onAsyncOpComplete(netMessage& message);
};

// Queues the message of `package` (with `targetId` in its header) on `io` as
// a local event from `senderId`.
void queueEvent(netIoInterface& io, netPackage& package, uint32_t targetId, uint32_t senderId);
// Queues a copy of `size` bytes a peer sent, as received from `senderId`.
void queueReceived(netIoInterface& io, const uint8_t* bytes, uint32_t size, uint32_t senderId);

template <class Event, class Message>
void netTransport::queueResult(const Message& m)
{
    Event event;
    event.asyncHandle = m.hAsyncOp;
    event.result = m.hResultCode;
    queueEvent(*this, event, m.pvUserContext, 0);
}

}  // namespace net
