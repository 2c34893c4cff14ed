#pragma once
// Our stand-in for DirectPlay 8's server, client and address objects: the
// calls, structures, message ids, flags and codes that the net library uses.
// Values the game relies on are fixed here; the others are this layer's own.
// Objects come from a Factory, so tests can install a scripted back end or
// make creation fail.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace dplay8 {

using HRESULT = uint32_t;
using DPNID = uint32_t;
using DPNHANDLE = uint32_t;
// A caller's context value, handed back in events.
using Context = uint32_t;

constexpr HRESULT DPN_OK = 0;
constexpr HRESULT E_NOTIMPL = 0x80004001;
constexpr HRESULT E_FAIL = 0x80004005;
constexpr HRESULT E_OUTOFMEMORY = 0x8007000E;
constexpr HRESULT DPNERR_INVALIDPASSWORD = 0x80158410;
constexpr HRESULT DPNERR_INVALIDHOSTADDRESS = 0x80158370;
constexpr HRESULT DPNERR_SESSIONFULL = 0x80158610;
constexpr HRESULT DPNERR_NOCONNECTION = 0x80158480;
constexpr HRESULT DPNERR_USERCANCEL = 0x80158700;
constexpr HRESULT DPNERR_CONNECTIONLOST = 0x801580C0;
constexpr HRESULT DPNERR_SENDTOOLARGE = 0x801587D0;
constexpr HRESULT DPNERR_DOESNOTEXIST = 0x801580F0;
constexpr HRESULT DPNERR_INVALIDAPPLICATION = 0x80158300;
constexpr HRESULT DPNERR_HOSTREJECTEDCONNECTION = 0x801582D0;
constexpr HRESULT DPNERR_ALREADYCONNECTED = 0x80158050;
constexpr HRESULT DPNERR_ENUMQUERYTOOLARGE = 0x80158180;
constexpr HRESULT DPNERR_INVALIDPARAM = 0x80070057;
constexpr HRESULT DPNERR_INVALIDHANDLE = 0x80158290;
constexpr HRESULT DPNERR_NOTHOST = 0x80158530;

constexpr uint32_t DPNSESSION_CLIENT_SERVER = 0x1;
constexpr uint32_t DPNSESSION_REQUIREPASSWORD = 0x80;
constexpr uint32_t DPNSEND_GUARANTEED = 0x8;
constexpr uint32_t DPNSEND_SYNC = 0x80000000;
constexpr uint32_t DPNCONNECT_SYNC = 0x80000000;
constexpr uint32_t DPNENUMHOSTS_SYNC = 0x80000000;
constexpr uint32_t DPNCREATEGROUP_SYNC = 0x80000000;
constexpr uint32_t DPNDESTROYGROUP_SYNC = 0x80000000;
constexpr uint32_t DPNADDPLAYERTOGROUP_SYNC = 0x80000000;
constexpr uint32_t DPNREMOVEPLAYERFROMGROUP_SYNC = 0x80000000;
constexpr uint32_t DPNCANCEL_ALL_OPERATIONS = 0x00008000;
constexpr uint32_t INFINITE = 0xFFFFFFFF;
constexpr DPNID DPNID_ALL_PLAYERS_GROUP = 0;

// Reasons of DESTROY_PLAYER.
constexpr uint32_t DPNDESTROYPLAYERREASON_NORMAL = 1;
constexpr uint32_t DPNDESTROYPLAYERREASON_CONNECTIONLOST = 2;
constexpr uint32_t DPNDESTROYPLAYERREASON_SESSIONTERMINATED = 3;
constexpr uint32_t DPNDESTROYPLAYERREASON_HOSTDESTROYEDPLAYER = 4;

// Message ids handed to the message handler.
enum MessageId : uint32_t {
    DPN_MSGID_ADD_PLAYER_TO_GROUP = 0xFFFF0001,
    DPN_MSGID_ASYNC_OP_COMPLETE,
    DPN_MSGID_CLIENT_INFO,
    DPN_MSGID_CONNECT_COMPLETE,
    DPN_MSGID_CREATE_GROUP,
    DPN_MSGID_CREATE_PLAYER,
    DPN_MSGID_DESTROY_GROUP,
    DPN_MSGID_DESTROY_PLAYER,
    DPN_MSGID_ENUM_HOSTS_QUERY,
    DPN_MSGID_ENUM_HOSTS_RESPONSE,
    DPN_MSGID_INDICATE_CONNECT,
    DPN_MSGID_INDICATED_CONNECT_ABORTED,
    DPN_MSGID_RECEIVE,
    DPN_MSGID_REMOVE_PLAYER_FROM_GROUP,
    DPN_MSGID_RETURN_BUFFER,
    DPN_MSGID_SEND_COMPLETE,
    DPN_MSGID_TERMINATE_SESSION,
};

// The message handler: user context, message id, message structure.
using MessageHandler = HRESULT (*)(void* userContext, uint32_t messageId, void* message);

struct GUID {
    uint8_t bytes[16] = {};
    bool operator==(const GUID&) const = default;
};

// The session description of Host, EnumHosts, Connect and enumeration
// answers. Strings are UTF-16 as DirectPlay keeps them.
struct DPN_APPLICATION_DESC {
    uint32_t dwSize = 72;
    uint32_t dwFlags = 0;
    GUID guidApplication;
    uint32_t dwMaxPlayers = 0;
    std::u16string sessionName;
    std::u16string password;
};

// An address: the service provider and named components, each a string or
// a 32-bit word.
class Address {
public:
    using Component = std::variant<std::u16string, uint32_t>;
    HRESULT SetSP(const GUID& provider);
    HRESULT AddComponent(const std::string& name, const std::u16string& text);
    HRESULT AddComponent(const std::string& name, uint32_t value);
    // False when the component is missing or of the other kind.
    bool GetComponent(const std::string& name, std::u16string& text) const;
    bool GetComponent(const std::string& name, uint32_t& value) const;
    const GUID& serviceProvider() const { return provider_; }

private:
    GUID provider_;
    std::map<std::string, Component> components_;
};

// The TCP/IP service provider.
extern const GUID CLSID_DP8SP_TCPIP;

// Message structures, one per message id.
struct DPNMSG_RECEIVE {
    DPNID dpnidSender = 0;
    const uint8_t* pReceiveData = nullptr;
    uint32_t dwReceiveDataSize = 0;
};
struct DPNMSG_ENUM_HOSTS_QUERY {
    const uint8_t* pvReceivedData = nullptr;
    uint32_t dwReceivedDataSize = 0;
    // Set by the handler: the answer's data, released through RETURN_BUFFER.
    uint8_t* pvResponseData = nullptr;
    uint32_t dwResponseDataSize = 0;
};
struct DPNMSG_RETURN_BUFFER {
    uint8_t* pvBuffer = nullptr;
};
struct DPNMSG_CREATE_PLAYER {
    DPNID dpnidPlayer = 0;
};
struct DPNMSG_DESTROY_PLAYER {
    DPNID dpnidPlayer = 0;
    uint32_t dwReason = 0;
};
struct DPNMSG_INDICATE_CONNECT {
    const uint8_t* pvUserConnectData = nullptr;
    uint32_t dwUserConnectDataSize = 0;
};
struct DPNMSG_SEND_COMPLETE {
    DPNHANDLE hAsyncOp = 0;
    Context pvUserContext = 0;
    HRESULT hResultCode = 0;
};
struct DPNMSG_ASYNC_OP_COMPLETE {
    DPNHANDLE hAsyncOp = 0;
    Context pvUserContext = 0;
    HRESULT hResultCode = 0;
};
struct DPNMSG_CLIENT_INFO {
    DPNID dpnidClient = 0;
};
struct DPNMSG_GROUP {  // CREATE_GROUP and DESTROY_GROUP
    DPNID dpnidGroup = 0;
    Context pvGroupContext = 0;
};
struct DPNMSG_GROUP_MEMBER {  // ADD_PLAYER_TO_GROUP and REMOVE_PLAYER_FROM_GROUP
    DPNID dpnidGroup = 0;
    DPNID dpnidPlayer = 0;
    Context pvGroupContext = 0;
};
struct DPNMSG_ENUM_HOSTS_RESPONSE {
    const Address* pAddressSender = nullptr;
    const DPN_APPLICATION_DESC* pApplicationDescription = nullptr;
    const uint8_t* pvResponseData = nullptr;
    uint32_t dwResponseDataSize = 0;
    Context pvUserContext = 0;
    uint32_t dwRoundTripLatencyMS = 0;
};
struct DPNMSG_CONNECT_COMPLETE {
    DPNHANDLE hAsyncOp = 0;
    Context pvUserContext = 0;
    HRESULT hResultCode = 0;
    const uint8_t* pvApplicationReplyData = nullptr;
    uint32_t dwApplicationReplyDataSize = 0;
};
struct DPNMSG_TERMINATE_SESSION {
    HRESULT hResultCode = 0;
};

struct DPN_CONNECTION_INFO {
    uint32_t dwSize = 92;
    uint32_t dwRoundTripLatencyMS = 0;
};

// What GetClientInfo reports about a client.
struct DPN_PLAYER_INFO {
    uint32_t dwSize = 24;
    std::u16string name;
    std::string data;
};

class Server {
public:
    virtual ~Server() = default;
    virtual HRESULT Initialize(void* userContext, MessageHandler handler, uint32_t flags) = 0;
    virtual HRESULT Host(const DPN_APPLICATION_DESC& description, const Address& device) = 0;
    virtual HRESULT SendTo(DPNID player, const uint8_t* bytes, uint32_t size, uint32_t timeout, Context context,
                           DPNHANDLE* asyncHandle, uint32_t flags) = 0;
    virtual HRESULT CancelAsyncOperation(DPNHANDLE handle, uint32_t flags) = 0;
    virtual HRESULT GetConnectionInfo(DPNID player, DPN_CONNECTION_INFO& info, uint32_t flags) = 0;
    virtual HRESULT CreateGroup(const std::u16string& name, Context groupContext, DPNHANDLE* asyncHandle,
                                uint32_t flags) = 0;
    virtual HRESULT DestroyGroup(DPNID group, Context context, DPNHANDLE* asyncHandle, uint32_t flags) = 0;
    virtual HRESULT AddPlayerToGroup(DPNID group, DPNID player, Context context, DPNHANDLE* asyncHandle,
                                     uint32_t flags) = 0;
    virtual HRESULT RemovePlayerFromGroup(DPNID group, DPNID player, Context context, DPNHANDLE* asyncHandle,
                                          uint32_t flags) = 0;
    virtual HRESULT GetClientInfo(DPNID client, DPN_PLAYER_INFO& info, uint32_t flags) = 0;
    // Fills `address` with the "hostname" and "port" the session listens on.
    virtual HRESULT GetLocalHostAddresses(Address& /*address*/, uint32_t /*flags*/) { return E_NOTIMPL; }
    virtual HRESULT Close(uint32_t flags) = 0;
};

class Client {
public:
    virtual ~Client() = default;
    virtual HRESULT Initialize(void* userContext, MessageHandler handler, uint32_t flags) = 0;
    virtual HRESULT EnumHosts(const DPN_APPLICATION_DESC& description, const Address& host, const Address& device,
                              const uint8_t* userData, uint32_t userDataSize, uint32_t count, uint32_t retryInterval,
                              uint32_t timeout, Context context, DPNHANDLE* asyncHandle, uint32_t flags) = 0;
    virtual HRESULT Connect(const DPN_APPLICATION_DESC& description, const Address& host, const Address& device,
                            const uint8_t* userData, uint32_t userDataSize, Context context, DPNHANDLE* asyncHandle,
                            uint32_t flags) = 0;
    virtual HRESULT Send(const uint8_t* bytes, uint32_t size, uint32_t timeout, Context context, DPNHANDLE* asyncHandle,
                         uint32_t flags) = 0;
    virtual HRESULT CancelAsyncOperation(DPNHANDLE handle, uint32_t flags) = 0;
    virtual HRESULT GetConnectionInfo(DPN_CONNECTION_INFO& info, uint32_t flags) = 0;
    virtual HRESULT Close(uint32_t flags) = 0;
};

// Makes the layer's objects. A failed creation answers null and sets
// `result` to the reason.
class Factory {
public:
    virtual ~Factory() = default;
    virtual std::unique_ptr<Server> createServer(HRESULT& result) = 0;
    virtual std::unique_ptr<Client> createClient(HRESULT& result) = 0;
    virtual std::unique_ptr<Address> createAddress(HRESULT& result);
};

// The factory the net library uses: the one installed last, else none (null),
// in which case every creation fails with E_NOTIMPL.
Factory* factory();
// Installs `f` (not owned; null uninstalls). Tests install scripted ones.
void setFactory(Factory* f);

// UTF-16 conversions of the layer (Latin-1 for the program's 8-bit text).
std::u16string widen(const std::string& text, size_t maxUnits);
std::string narrow(const std::u16string& text, size_t maxBytes);

}  // namespace dplay8
