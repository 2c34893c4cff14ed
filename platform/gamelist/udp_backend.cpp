// The real back end: reporting records over QueryResponder, the list service
// taken from the environment at each start.

#include <netdb.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "platform/gamelist/backend.h"
#include "platform/gamelist/query_responder.h"
#include "platform/win32/debug_output.h"

namespace gamelist {
namespace {

// The list service named by the setting ("host:port"), or nothing (with a
// debug line when the setting is there but unusable).
std::optional<sockaddr_in> service_from_setting()
{
    const char* setting = std::getenv(kServiceVariable);
    if (setting == nullptr || *setting == '\0') return std::nullopt;
    const std::string text = setting;
    const std::size_t colon = text.rfind(':');
    const std::string host = colon == std::string::npos ? std::string() : text.substr(0, colon);
    const std::string port = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    char* end = nullptr;
    const long number = port.empty() ? 0 : std::strtol(port.c_str(), &end, 10);
    addrinfo* found = nullptr;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    if (host.empty() || number < 1 || number > 65535 || *end != '\0' ||
        ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) {
        win32::OutputDebugStringA("gamelist: the list service \"" + text +
                                  "\" is not a usable host:port; not reporting to it\n");
        return std::nullopt;
    }
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, sizeof address);
    ::freeaddrinfo(found);
    return address;
}

class UdpBackend final : public Backend {
public:
    int init(qr_t* qrec, const InitArguments& arguments) override
    {
        QueryResponder::Settings settings;
        settings.arguments = arguments;
        settings.service = service_from_setting();
        if (qrec == nullptr) default_.reset();  // frees the port of a record started before
        int error = E_GOA_NOERROR;
        std::unique_ptr<QueryResponder> responder = QueryResponder::open(std::move(settings), error);
        if (!responder) {
            if (qrec != nullptr) *qrec = nullptr;
            return error;
        }
        if (qrec == nullptr) {
            default_ = std::move(responder);
        } else {
            *qrec = reinterpret_cast<qr_t>(responder.get());
            others_.insert(responder.release());
        }
        return E_GOA_NOERROR;
    }
    void process_queries(qr_t qrec) override
    {
        if (QueryResponder* r = find(qrec)) r->process();
    }
    void send_statechanged(qr_t qrec) override
    {
        if (QueryResponder* r = find(qrec)) r->send_state_changed();
    }
    void send_exiting(qr_t qrec) override
    {
        if (QueryResponder* r = find(qrec)) r->send_exiting();
    }
    void shutdown(qr_t qrec) override
    {
        if (qrec == nullptr) {
            default_.reset();
        } else if (QueryResponder* r = find(qrec)) {
            others_.erase(r);
            delete r;
        }
    }
    ~UdpBackend() override
    {
        for (QueryResponder* r : others_) delete r;
    }

private:
    // The record behind qrec; null for one not started (or shut down).
    QueryResponder* find(qr_t qrec) const
    {
        if (qrec == nullptr) return default_.get();
        auto* r = reinterpret_cast<QueryResponder*>(qrec);
        return others_.contains(r) ? r : nullptr;
    }

    std::unique_ptr<QueryResponder> default_;
    std::set<QueryResponder*> others_;
};

}  // namespace

Backend& real_backend()
{
    static UdpBackend backend;
    return backend;
}

}  // namespace gamelist
