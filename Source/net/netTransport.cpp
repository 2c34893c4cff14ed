#include "Source/net/netTransport.h"

#include "Source/net/netEvents.h"

namespace net {

void queueEvent(netIoInterface& io, netPackage& package, uint32_t targetId, uint32_t senderId)
{
    auto buffer = std::make_unique<netBuffer>(8);
    package.targetId = targetId;
    writeMessage(package, *buffer);
    io.queueBuffer(std::move(buffer), senderId, netOrigin::local);
}

void queueReceived(netIoInterface& io, const uint8_t* bytes, uint32_t size, uint32_t senderId)
{
    if (!bytes || size == 0) return;
    auto buffer = std::make_unique<netBuffer>(0);
    if (!buffer->assign(bytes, size)) return;
    io.queueBuffer(std::move(buffer), senderId, netOrigin::received);
}

netTransport::netTransport()
{
    messageTable_.registerCallback(dplay8::DPN_MSGID_RECEIVE, this, &netTransport::onReceive);
    messageTable_.registerCallback(dplay8::DPN_MSGID_SEND_COMPLETE, this, &netTransport::onSendComplete);
    messageTable_.registerCallback(dplay8::DPN_MSGID_ASYNC_OP_COMPLETE, this, &netTransport::onAsyncOpComplete);
}

dplay8::HRESULT netTransport::onReceive(netMessage& message)
{
    const auto& m = *static_cast<dplay8::DPNMSG_RECEIVE*>(message.data);
    countReceived(m.dwReceiveDataSize);
    queueReceived(*this, m.pReceiveData, m.dwReceiveDataSize, m.dpnidSender);
    return dplay8::DPN_OK;
}

dplay8::HRESULT netTransport::onSendComplete(netMessage& message)
{
    queueResult<netSendComplete>(*static_cast<dplay8::DPNMSG_SEND_COMPLETE*>(message.data));
    return dplay8::DPN_OK;
}

dplay8::HRESULT netTransport::onAsyncOpComplete(netMessage& message)
{
    queueResult<netAsynOpComplete>(*static_cast<dplay8::DPNMSG_ASYNC_OP_COMPLETE*>(message.data));
    return dplay8::DPN_OK;
}

}  // namespace net
