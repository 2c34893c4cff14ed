#pragma once
// The ENet client: searches for hosts with the UDP query, connects to one
// through the handshake and exchanges messages with it.

#include <future>
#include <map>
#include <memory>

#include "platform/dplay8/enet_endpoint.h"
#include "platform/dplay8/session_wire.h"

namespace dplay8 {

class EnetClient : public Client, private EnetEndpoint {
public:
    explicit EnetClient(const EnetSettings& settings);
    ~EnetClient() override;

    // Also starts the service thread.
    HRESULT Initialize(void* userContext, MessageHandler handler, uint32_t flags) override;
    // Sends the query to `host`'s "hostname" and "port" when it has a host
    // name, else to enumTarget(). Count 0 means 4, INFINITE repeats until
    // cancelled; retry 0 means the settings' interval; timeout 0 waits one
    // interval after the last query. Asynchronous searches end with
    // ASYNC_OP_COMPLETE; a synchronous one returns at its end.
    HRESULT EnumHosts(const DPN_APPLICATION_DESC& description, const Address& host, const Address& device,
                      const uint8_t* userData, uint32_t userDataSize, uint32_t count, uint32_t retryInterval,
                      uint32_t timeout, Context context, DPNHANDLE* asyncHandle, uint32_t flags) override;
    // Connect data stays here: nothing in the game sends any, and the host
    // would not forward it. CONNECT_COMPLETE ends every accepted connect,
    // a synchronous one before it returns.
    HRESULT Connect(const DPN_APPLICATION_DESC& description, const Address& host, const Address& device,
                    const uint8_t* userData, uint32_t userDataSize, Context context, DPNHANDLE* asyncHandle,
                    uint32_t flags) override;
    HRESULT Send(const uint8_t* bytes, uint32_t size, uint32_t timeout, Context context, DPNHANDLE* asyncHandle,
                 uint32_t flags) override;
    HRESULT CancelAsyncOperation(DPNHANDLE handle, uint32_t flags) override;
    HRESULT GetConnectionInfo(DPN_CONNECTION_INFO& info, uint32_t flags) override;
    // Leaves the session (the host sees a normal leave, after the messages
    // still queued, by a goodbye resent until acknowledged for a second at
    // most, which Close does not wait for) and ends every operation with
    // DPNERR_USERCANCEL. A join under way is cancelled as by
    // CancelAsyncOperation: a host that may have taken the player is told.
    HRESULT Close(uint32_t flags) override;

private:
    enum class Phase { idle, connecting, connected };
    struct Search {
        DPNHANDLE handle = 0;  // 0: synchronous
        Context context = 0;
        ENetAddress target{};
        wire::Query query;
        uint32_t count = 0;
        uint32_t retryMs = 0;
        uint32_t timeoutMs = 0;
        uint32_t sent = 0;
        uint32_t nextAt = 0;
        uint32_t endAt = 0;
        uint32_t sentAt[16] = {};
        std::shared_ptr<std::promise<HRESULT>> done;
    };

    void onEvent(ENetEvent& event) override;
    void onDatagram(const ENetAddress& from, const std::vector<uint8_t>& bytes) override;
    bool wantsDatagram(const uint8_t* bytes, size_t size) const override;
    void onTick() override;
    void shutdown() override;

    void onPacket(const uint8_t* bytes, size_t size);
    // The connected session is over (the host ended it, or it was lost).
    void endSession(HRESULT reason);
    void finishConnect(HRESULT result);
    void finishSearch(std::map<uint32_t, Search>::iterator search, HRESULT result);
    bool cancelSearches(DPNHANDLE handle);

    // Service thread only.
    Phase phase_ = Phase::idle;
    ENetPeer* peer_ = nullptr;
    GUID application_;
    wire::Key key_{};
    DPNID hostId_ = 0;
    uint32_t deadline_ = 0;
    DPNHANDLE connectHandle_ = 0;
    Context connectContext_ = 0;
    std::shared_ptr<std::promise<HRESULT>> connectDone_;
    std::map<uint32_t, Search> searches_;  // by token
};

}  // namespace dplay8
