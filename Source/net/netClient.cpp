#include "Source/net/netClient.h"

#include <charconv>
#include <cstring>

#include "Source/net/netEvents.h"
#include "Source/net/netPassword.h"
#include "Source/net/netSystem.h"

namespace net {

namespace {

constexpr size_t kHostTextBytes = 499;

dplay8::DPN_APPLICATION_DESC describe(const netSystem* system)
{
    dplay8::DPN_APPLICATION_DESC description;
    if (system) std::memcpy(description.guidApplication.bytes, system->applicationGuid.data(), 16);
    return description;
}

}  // namespace

netClient::netClient()
{
    name_ = "netClient";
    messageTable_.registerCallback(dplay8::DPN_MSGID_ENUM_HOSTS_RESPONSE, this, &netClient::onEnumHostsResponse);
    messageTable_.registerCallback(dplay8::DPN_MSGID_CONNECT_COMPLETE, this, &netClient::onConnectComplete);
    messageTable_.registerCallback(dplay8::DPN_MSGID_TERMINATE_SESSION, this, &netClient::onTerminateSession);
}

netClient::~netClient() { close(); }

dplay8::HRESULT netClient::create()
{
    // A session the server ended leaves no transport object running.
    close();
    dplay8::Factory* factory = dplay8::factory();
    if (!factory) return dplay8::E_NOTIMPL;
    dplay8::HRESULT result = dplay8::DPN_OK;
    client_ = factory->createClient(result);
    if (!client_) return result ? result : dplay8::E_FAIL;
    result = client_->Initialize(&messageTable_, &netMessageHandler, 0);
    if (result != dplay8::DPN_OK) {
        client_.reset();
        return result;
    }
    for (std::unique_ptr<dplay8::Address>* address : {&device_, &hostAddress_}) {
        *address = factory->createAddress(result);
        if (!*address) {
            close();
            return result ? result : dplay8::E_FAIL;
        }
        if ((*address)->SetSP(dplay8::CLSID_DP8SP_TCPIP) != dplay8::DPN_OK) {
            close();
            return dplay8::E_NOTIMPL;
        }
    }
    return dplay8::DPN_OK;
}

bool netClient::findServers(uint32_t context, uint32_t* asyncHandle, uint32_t count, netPackage* package)
{
    if (!client_ || !hostAddress_ || !device_) return false;
    uint32_t flags = 0;
    if (!asyncHandle) {
        flags = dplay8::DPNENUMHOSTS_SYNC;
        // A synchronous endless search would never return.
        if (count == dplay8::INFINITE) count = 0;
    }
    const dplay8::DPN_APPLICATION_DESC description = describe(netSystem::instance());
    netBuffer data(8);
    if (package) writeMessage(*package, data);
    client_->EnumHosts(description, *hostAddress_, *device_, package ? data.data() : nullptr, package ? data.size() : 0,
                       count, 0, 0, context, asyncHandle, flags);
    return true;
}

bool netClient::connect(const std::string& address, uint32_t context, uint32_t* asyncHandle, netPackage* package)
{
    const netSystem* system = netSystem::instance();
    return connectTo(address, system ? system->port : 0, context, asyncHandle, package);
}

bool netClient::connect(const netEnumHostResponse& host, uint32_t context, uint32_t* asyncHandle, netPackage* package)
{
    uint32_t port = 0;
    const char* first = host.port.data();
    std::from_chars(first, first + host.port.size(), port);
    return connectTo(host.hostAddress, port, context, asyncHandle, package);
}

bool netClient::connectTo(const std::string& host, uint32_t port, uint32_t context, uint32_t* asyncHandle,
                          netPackage* package)
{
    if (!client_ || !hostAddress_ || !device_) return false;
    const netSystem* system = netSystem::instance();
    dplay8::DPN_APPLICATION_DESC description = describe(system);
    if (system && !system->password.empty()) {
        description.dwFlags |= dplay8::DPNSESSION_REQUIREPASSWORD;
        description.password = dplay8::widen(system->password, kPasswordUnits);
    }
    netBuffer data(8);
    if (package) writeMessage(*package, data);
    const uint32_t flags = asyncHandle ? 0 : dplay8::DPNCONNECT_SYNC;
    // Each connect replaces the host's components.
    hostAddress_->AddComponent("hostname", dplay8::widen(host, 0xFFFF));
    hostAddress_->AddComponent("port", port);
    const dplay8::HRESULT result =
        client_->Connect(description, *hostAddress_, *device_, package ? data.data() : nullptr,
                         package ? data.size() : 0, context, asyncHandle, flags);
    return result == dplay8::DPN_OK;
}

void netClient::close()
{
    if (client_) {
        client_->CancelAsyncOperation(0, dplay8::DPNCANCEL_ALL_OPERATIONS);
        client_->Close(0);
    }
    client_.reset();
    device_.reset();
    hostAddress_.reset();
}

void netClient::send(netPackage& package, uint32_t* asyncHandle, uint32_t context)
{
    if (!client_) return;
    uint32_t flags = package.sendFlags;
    if (!asyncHandle) flags |= dplay8::DPNSEND_SYNC;
    netBuffer spare;
    const netBuffer& message = writeOutgoing(package, spare);
    countSent(message.size());
    client_->Send(message.data(), message.size(), 0, context, asyncHandle, flags);
}

void netClient::sendTo(uint32_t, netPackage& package, uint32_t* asyncHandle, uint32_t context)
{
    send(package, asyncHandle, context);
}

void netClient::cancelAll()
{
    if (client_) client_->CancelAsyncOperation(0, dplay8::DPNCANCEL_ALL_OPERATIONS);
}

void netClient::cancel(uint32_t asyncHandle)
{
    if (client_) client_->CancelAsyncOperation(asyncHandle, 0);
}

float netClient::latency()
{
    if (!client_) return 0.0f;
    dplay8::DPN_CONNECTION_INFO info;
    if (client_->GetConnectionInfo(info, 0) != dplay8::DPN_OK) return 0.0f;
    return static_cast<float>(info.dwRoundTripLatencyMS * 0.5 * 0.001);
}

dplay8::HRESULT netClient::onEnumHostsResponse(netMessage& message)
{
    const auto& m = *static_cast<dplay8::DPNMSG_ENUM_HOSTS_RESPONSE*>(message.data);
    netEnumHostResponse event;
    std::u16string hostText;
    if (m.pAddressSender && m.pAddressSender->GetComponent("hostname", hostText)) {
        event.hostAddress = dplay8::narrow(hostText, kHostTextBytes);
    }
    uint32_t port = 0;
    if (m.pAddressSender) m.pAddressSender->GetComponent("port", port);
    event.port = std::to_string(port);
    if (m.pvResponseData && m.dwResponseDataSize > 0) {
        const char* text = reinterpret_cast<const char*>(m.pvResponseData);
        event.sessionName.assign(text, strnlen(text, m.dwResponseDataSize));
    }
    event.pingMs = m.dwRoundTripLatencyMS;
    event.passwordRequired =
        m.pApplicationDescription && (m.pApplicationDescription->dwFlags & dplay8::DPNSESSION_REQUIREPASSWORD) ? 1 : 0;
    queueEvent(*this, event, m.pvUserContext, 0);
    return dplay8::DPN_OK;
}

dplay8::HRESULT netClient::onConnectComplete(netMessage& message)
{
    const auto& m = *static_cast<dplay8::DPNMSG_CONNECT_COMPLETE*>(message.data);
    netConnectionComplete event;
    event.asyncHandle = m.hAsyncOp;
    event.result = m.hResultCode;
    queueEvent(*this, event, m.pvUserContext, 0);
    queueReceived(*this, m.pvApplicationReplyData, m.dwApplicationReplyDataSize, 0);
    return dplay8::DPN_OK;
}

dplay8::HRESULT netClient::onTerminateSession(netMessage&)
{
    netTerminateSession event;
    event.reason = 1;
    queueEvent(*this, event, 0, 0);
    return dplay8::DPN_OK;
}

}  // namespace net
