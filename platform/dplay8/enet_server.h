#pragma once
// The ENet server: hosts one session, admits clients after the handshake
// (application GUID, password proof, room left), keeps players and groups,
// and answers enumeration queries on the session port.

#include <map>
#include <set>
#include <string>

#include "platform/dplay8/enet_endpoint.h"
#include "platform/dplay8/session_wire.h"

namespace dplay8 {

class EnetServer : public Server, private EnetEndpoint {
public:
    explicit EnetServer(const EnetSettings& settings);
    ~EnetServer() override;

    HRESULT Initialize(void* userContext, MessageHandler handler, uint32_t flags) override;
    // Listens on the device's "port" (an ephemeral one without it), once a
    // session closed before has said its goodbyes from it. Fails when the
    // port cannot be had or the session is hosted already.
    HRESULT Host(const DPN_APPLICATION_DESC& description, const Address& device) override;
    HRESULT SendTo(DPNID player, const uint8_t* bytes, uint32_t size, uint32_t timeout, Context context,
                   DPNHANDLE* asyncHandle, uint32_t flags) override;
    HRESULT CancelAsyncOperation(DPNHANDLE handle, uint32_t flags) override;
    HRESULT GetConnectionInfo(DPNID player, DPN_CONNECTION_INFO& info, uint32_t flags) override;
    // Group calls always complete before they return, their event raised.
    HRESULT CreateGroup(const std::u16string& name, Context groupContext, DPNHANDLE* asyncHandle,
                        uint32_t flags) override;
    HRESULT DestroyGroup(DPNID group, Context context, DPNHANDLE* asyncHandle, uint32_t flags) override;
    HRESULT AddPlayerToGroup(DPNID group, DPNID player, Context context, DPNHANDLE* asyncHandle,
                             uint32_t flags) override;
    HRESULT RemovePlayerFromGroup(DPNID group, DPNID player, Context context, DPNHANDLE* asyncHandle,
                                  uint32_t flags) override;
    // Clients set no information: the name and data are always empty.
    HRESULT GetClientInfo(DPNID client, DPN_PLAYER_INFO& info, uint32_t flags) override;
    HRESULT GetLocalHostAddresses(Address& address, uint32_t flags) override;
    // Ends the session: every player is destroyed with reason 3 and its
    // client told, after what was queued for it, by a goodbye resent until
    // acknowledged (for a second at most, which Close does not wait for);
    // outstanding sends complete with DPNERR_USERCANCEL.
    HRESULT Close(uint32_t flags) override;

private:
    struct Peer {
        DPNID id = 0;  // 0 until admitted
        wire::Nonce nonce{};
        uint32_t deadline = 0;  // of the handshake
        bool refused = false;
    };
    struct Group {
        Context context = 0;
        std::set<DPNID> members;
    };

    void onEvent(ENetEvent& event) override;
    void onDatagram(const ENetAddress& from, const std::vector<uint8_t>& bytes) override;
    bool wantsDatagram(const uint8_t* bytes, size_t size) const override;
    void onTick() override;
    void shutdown() override;

    void onConnect(ENetPeer* peer);
    void onHello(ENetPeer* peer, Peer& state, const uint8_t* bytes, size_t size);
    void refuse(ENetPeer* peer, Peer& state, HRESULT code);
    void onDisconnect(ENetPeer* peer, uint32_t data);
    DPNID newId();
    bool targets(DPNID target, std::vector<ENetPeer*>& peers) const;

    // Written by Host before the service thread starts, then read there.
    DPN_APPLICATION_DESC description_;
    wire::Key key_{};
    uint16_t port_ = 0;
    bool hosting_ = false;
    // Service thread only.
    std::map<ENetPeer*, Peer> peers_;
    std::map<DPNID, ENetPeer*> players_;
    std::map<DPNID, Group> groups_;
    DPNID hostId_ = 0;
    DPNID nextId_ = 0x100;
};

}  // namespace dplay8
