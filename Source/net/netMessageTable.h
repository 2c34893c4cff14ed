#pragma once
// The plumbing between the transport's message handler and the host's or
// client's callbacks: one callback per message id, run one at a time under
// the table's message lock.

#include <cstdint>
#include <functional>
#include <map>

#include "Source/net/netMutex.h"
#include "platform/dplay8/dplay8.h"

namespace net {

// What a callback receives: the message id and the transport's structure.
struct netMessage {
    uint32_t id = 0;
    void* data = nullptr;
};

class netMessageTable {
public:
    netMessageTable() = default;
    ~netMessageTable();
    netMessageTable(const netMessageTable&) = delete;
    netMessageTable& operator=(const netMessageTable&) = delete;

    // Enters `method` of `owner` under `messageId`; an id that has a callback
    // keeps it.
    template <class T>
    void registerCallback(uint32_t messageId, T* owner, dplay8::HRESULT (T::*method)(netMessage&))
    {
        netCriticalSectionHolder hold(messageLock_);
        callbacks_.emplace(messageId, [owner, method](netMessage& message) { return (owner->*method)(message); });
    }

    // Runs the callback of `messageId` under the message lock; 0 without one.
    dplay8::HRESULT dispatch(uint32_t messageId, void* data);

private:
    netMutex messageLock_;
    std::map<uint32_t, std::function<dplay8::HRESULT(netMessage&)>> callbacks_;
};

// The handler registered with the transport; `context` is a netMessageTable.
dplay8::HRESULT netMessageHandler(void* context, uint32_t messageId, void* message);

}  // namespace net
