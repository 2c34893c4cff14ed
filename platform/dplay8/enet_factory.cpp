#include "platform/dplay8/enet_factory.h"

#include <charconv>
#include <cstdlib>
#include <new>

#include "platform/dplay8/enet_client.h"
#include "platform/dplay8/enet_endpoint.h"
#include "platform/dplay8/enet_server.h"
#include "platform/dplay8/session_wire.h"

namespace dplay8 {

EnetFactory::EnetFactory(EnetSettings settings) : settings_(std::move(settings)) {}

EnetFactory::~EnetFactory() { awaitGoodbyes(0); }

std::unique_ptr<Server> EnetFactory::createServer(HRESULT& result)
{
    std::unique_ptr<Server> server(new (std::nothrow) EnetServer(settings_));
    result = server ? DPN_OK : E_OUTOFMEMORY;
    return server;
}

std::unique_ptr<Client> EnetFactory::createClient(HRESULT& result)
{
    std::unique_ptr<Client> client(new (std::nothrow) EnetClient(settings_));
    result = client ? DPN_OK : E_OUTOFMEMORY;
    return client;
}

bool enumTarget(std::string& host, uint16_t& port, bool& broadcast)
{
    const char* setting = std::getenv("CORVANE_ENUM_TARGET");
    broadcast = false;
    port = wire::kSessionPort;
    if (!setting || !*setting) {
        host = "255.255.255.255";
        broadcast = true;
        return true;
    }
    const std::string text = setting;
    const size_t colon = text.rfind(':');
    host = text.substr(0, colon);
    if (colon != std::string::npos) {
        unsigned value = 0;
        const char* first = text.data() + colon + 1;
        const char* last = text.data() + text.size();
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc() || end != last || value == 0 || value > 0xFFFF) return false;
        port = static_cast<uint16_t>(value);
    }
    return !host.empty();
}

}  // namespace dplay8
