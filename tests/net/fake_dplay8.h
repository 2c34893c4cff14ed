#pragma once
// A scripted DirectPlay back end for the host and client tests: it records
// every call, can fail creation, Initialize or Host, and lets a test feed
// messages to the registered handler as the transport's threads would.

#include <memory>
#include <string>
#include <vector>

#include "platform/dplay8/dplay8.h"

namespace nettest {

struct SentMessage {
    dplay8::DPNID player = 0;
    std::vector<uint8_t> bytes;
    dplay8::Context context = 0;
    bool async = false;
    uint32_t flags = 0;
};

struct FakeState {
    // Scripted answers.
    dplay8::HRESULT createResult = dplay8::DPN_OK;
    dplay8::HRESULT initializeResult = dplay8::DPN_OK;
    dplay8::HRESULT hostResult = dplay8::DPN_OK;
    dplay8::HRESULT connectResult = dplay8::DPN_OK;
    dplay8::HRESULT connectionInfoResult = dplay8::DPN_OK;
    uint32_t roundTripMs = 0;
    bool groupEvents = true;  // false: group creation and removal raise no event
    // true: every group event carries the context the group was created
    // with, as the transport's do; false: only the creation event does.
    bool groupContexts = false;
    dplay8::Context groupContext = 0;
    dplay8::DPN_PLAYER_INFO clientInfo;
    // What was called.
    void* context = nullptr;
    dplay8::MessageHandler handler = nullptr;
    dplay8::DPN_APPLICATION_DESC description;
    dplay8::Address hostDevice;   // the device handed to Host
    dplay8::Address connectHost;  // the host address handed to Connect or EnumHosts
    std::vector<uint8_t> userData;
    uint32_t enumCount = 0;
    uint32_t callFlags = 0;
    dplay8::Context callContext = 0;
    std::vector<SentMessage> sent;
    std::vector<std::pair<dplay8::DPNHANDLE, uint32_t>> cancels;
    int closes = 0;
    int objects = 0;  // live server and client objects
    dplay8::DPNHANDLE nextHandle = 100;

    // Hands `message` to the handler as the transport would.
    template <class M>
    dplay8::HRESULT feed(uint32_t id, M& message)
    {
        return handler ? handler(context, id, &message) : dplay8::E_FAIL;
    }
    void recordSend(dplay8::DPNID player, const uint8_t* bytes, uint32_t size, dplay8::Context ctx,
                    dplay8::DPNHANDLE* handle, uint32_t flags)
    {
        sent.push_back({player, std::vector<uint8_t>(bytes, bytes + size), ctx, handle != nullptr, flags});
        if (handle) *handle = nextHandle++;
    }
};

class FakeServer : public dplay8::Server {
public:
    explicit FakeServer(FakeState& s) : s(s) { ++s.objects; }
    ~FakeServer() override { --s.objects; }
    dplay8::HRESULT Initialize(void* context, dplay8::MessageHandler handler, uint32_t) override
    {
        s.context = context;
        s.handler = handler;
        return s.initializeResult;
    }
    dplay8::HRESULT Host(const dplay8::DPN_APPLICATION_DESC& description, const dplay8::Address& device) override
    {
        s.description = description;
        s.hostDevice = device;
        return s.hostResult;
    }
    dplay8::HRESULT SendTo(dplay8::DPNID player, const uint8_t* bytes, uint32_t size, uint32_t, dplay8::Context ctx,
                           dplay8::DPNHANDLE* handle, uint32_t flags) override
    {
        s.recordSend(player, bytes, size, ctx, handle, flags);
        return dplay8::DPN_OK;
    }
    dplay8::HRESULT CancelAsyncOperation(dplay8::DPNHANDLE handle, uint32_t flags) override
    {
        s.cancels.emplace_back(handle, flags);
        return dplay8::DPN_OK;
    }
    dplay8::HRESULT GetConnectionInfo(dplay8::DPNID, dplay8::DPN_CONNECTION_INFO& info, uint32_t) override
    {
        info.dwRoundTripLatencyMS = s.roundTripMs;
        return s.connectionInfoResult;
    }
    // Group calls are synchronous: the event is raised before they return.
    dplay8::HRESULT CreateGroup(const std::u16string&, dplay8::Context ctx, dplay8::DPNHANDLE*, uint32_t) override
    {
        dplay8::DPNMSG_GROUP m{77, ctx};
        s.groupContext = ctx;
        if (!s.groupEvents) return dplay8::DPN_OK;
        return s.feed(dplay8::DPN_MSGID_CREATE_GROUP, m);
    }
    dplay8::HRESULT DestroyGroup(dplay8::DPNID group, dplay8::Context, dplay8::DPNHANDLE*, uint32_t) override
    {
        dplay8::DPNMSG_GROUP m{group, s.groupContexts ? s.groupContext : 0};
        if (!s.groupEvents) return dplay8::DPN_OK;
        return s.feed(dplay8::DPN_MSGID_DESTROY_GROUP, m);
    }
    dplay8::HRESULT AddPlayerToGroup(dplay8::DPNID group, dplay8::DPNID player, dplay8::Context, dplay8::DPNHANDLE*,
                                     uint32_t) override
    {
        dplay8::DPNMSG_GROUP_MEMBER m{group, player, s.groupContexts ? s.groupContext : 0};
        return s.feed(dplay8::DPN_MSGID_ADD_PLAYER_TO_GROUP, m);
    }
    dplay8::HRESULT RemovePlayerFromGroup(dplay8::DPNID group, dplay8::DPNID player, dplay8::Context,
                                          dplay8::DPNHANDLE*, uint32_t) override
    {
        dplay8::DPNMSG_GROUP_MEMBER m{group, player, s.groupContexts ? s.groupContext : 0};
        return s.feed(dplay8::DPN_MSGID_REMOVE_PLAYER_FROM_GROUP, m);
    }
    dplay8::HRESULT GetClientInfo(dplay8::DPNID, dplay8::DPN_PLAYER_INFO& info, uint32_t) override
    {
        info = s.clientInfo;
        return dplay8::DPN_OK;
    }
    dplay8::HRESULT Close(uint32_t) override
    {
        ++s.closes;
        return dplay8::DPN_OK;
    }
    FakeState& s;
};

class FakeClient : public dplay8::Client {
public:
    explicit FakeClient(FakeState& s) : s(s) { ++s.objects; }
    ~FakeClient() override { --s.objects; }
    dplay8::HRESULT Initialize(void* context, dplay8::MessageHandler handler, uint32_t) override
    {
        s.context = context;
        s.handler = handler;
        return s.initializeResult;
    }
    dplay8::HRESULT EnumHosts(const dplay8::DPN_APPLICATION_DESC& description, const dplay8::Address& host,
                              const dplay8::Address&, const uint8_t* data, uint32_t size, uint32_t count, uint32_t,
                              uint32_t, dplay8::Context ctx, dplay8::DPNHANDLE* handle, uint32_t flags) override
    {
        s.description = description;
        s.connectHost = host;
        s.userData.assign(data, data + size);
        s.enumCount = count;
        s.callFlags = flags;
        s.callContext = ctx;
        if (handle) *handle = s.nextHandle++;
        return dplay8::DPN_OK;
    }
    dplay8::HRESULT Connect(const dplay8::DPN_APPLICATION_DESC& description, const dplay8::Address& host,
                            const dplay8::Address&, const uint8_t* data, uint32_t size, dplay8::Context ctx,
                            dplay8::DPNHANDLE* handle, uint32_t flags) override
    {
        s.description = description;
        s.connectHost = host;
        s.userData.assign(data, data + size);
        s.callFlags = flags;
        s.callContext = ctx;
        if (handle) *handle = s.nextHandle++;
        return s.connectResult;
    }
    dplay8::HRESULT Send(const uint8_t* bytes, uint32_t size, uint32_t, dplay8::Context ctx, dplay8::DPNHANDLE* handle,
                         uint32_t flags) override
    {
        s.recordSend(0, bytes, size, ctx, handle, flags);
        return dplay8::DPN_OK;
    }
    dplay8::HRESULT CancelAsyncOperation(dplay8::DPNHANDLE handle, uint32_t flags) override
    {
        s.cancels.emplace_back(handle, flags);
        return dplay8::DPN_OK;
    }
    dplay8::HRESULT GetConnectionInfo(dplay8::DPN_CONNECTION_INFO& info, uint32_t) override
    {
        info.dwRoundTripLatencyMS = s.roundTripMs;
        return s.connectionInfoResult;
    }
    dplay8::HRESULT Close(uint32_t) override
    {
        ++s.closes;
        return dplay8::DPN_OK;
    }
    FakeState& s;
};

// Installs itself as the layer's factory for its lifetime.
class FakeFactory : public dplay8::Factory {
public:
    FakeFactory() { dplay8::setFactory(this); }
    ~FakeFactory() override { dplay8::setFactory(nullptr); }
    std::unique_ptr<dplay8::Server> createServer(dplay8::HRESULT& result) override
    {
        result = state.createResult;
        return result == dplay8::DPN_OK ? std::make_unique<FakeServer>(state) : nullptr;
    }
    std::unique_ptr<dplay8::Client> createClient(dplay8::HRESULT& result) override
    {
        result = state.createResult;
        return result == dplay8::DPN_OK ? std::make_unique<FakeClient>(state) : nullptr;
    }
    FakeState state;
};

}  // namespace nettest
