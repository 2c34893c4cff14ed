#pragma once
// Helpers of the tests (and benchmarks) over the real ENet back end: the factory installed for
// a test (127.0.0.1, short timeouts), the port a host listens on, and a pump
// that delivers queued packages until a condition holds.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <thread>
#include <vector>

#include "Source/net/netIoInterface.h"
#include "platform/dplay8/enet_factory.h"

namespace nettest {

inline dplay8::EnetSettings loopbackSettings()
{
    dplay8::EnetSettings settings;
    settings.bindHost = "127.0.0.1";
    // Short, but with room for a loaded machine running sanitizer builds.
    settings.peerTimeoutMs = 1500;
    settings.handshakeTimeoutMs = 2000;
    settings.enumRetryMs = 200;
    return settings;
}

// A session address on 127.0.0.1 at `port` (0: any free port, for a host).
inline dplay8::Address loopbackAddress(uint16_t port)
{
    dplay8::Address address;
    address.SetSP(dplay8::CLSID_DP8SP_TCPIP);
    address.AddComponent("hostname", u"127.0.0.1");
    address.AddComponent("port", uint32_t{port});
    return address;
}

// Installs the ENet back end as the layer's factory for its lifetime and
// remembers the last server it made (owned by whoever asked for it).
class LoopbackFactory : public dplay8::Factory {
public:
    explicit LoopbackFactory(dplay8::EnetSettings settings = loopbackSettings()) : real_(std::move(settings))
    {
        dplay8::setFactory(this);
    }
    ~LoopbackFactory() override { dplay8::setFactory(nullptr); }
    std::unique_ptr<dplay8::Server> createServer(dplay8::HRESULT& result) override
    {
        auto server = real_.createServer(result);
        lastServer = server.get();
        return server;
    }
    std::unique_ptr<dplay8::Client> createClient(dplay8::HRESULT& result) override
    {
        return real_.createClient(result);
    }
    // The port the last server hosts on; 0 when it hosts nothing.
    uint32_t hostedPort() const
    {
        dplay8::Address address;
        uint32_t port = 0;
        if (lastServer && lastServer->GetLocalHostAddresses(address, 0) == dplay8::DPN_OK) {
            address.GetComponent("port", port);
        }
        return port;
    }

    dplay8::Server* lastServer = nullptr;

private:
    dplay8::EnetFactory real_;
};

// Delivers the queues of `interfaces` until `done` holds; false after
// `seconds` without it.
inline bool pumpUntil(std::initializer_list<net::netIoInterface*> interfaces, const std::function<bool()>& done,
                      double seconds = 10.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        for (net::netIoInterface* io : interfaces) io->processAll();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A plain UDP socket on 127.0.0.1 with an ephemeral port.
class Udp {
public:
    Udp()
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in self{};
        self.sin_family = AF_INET;
        self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&self), sizeof self);
    }
    ~Udp() { ::close(fd_); }
    uint16_t port() const
    {
        sockaddr_in self{};
        socklen_t size = sizeof self;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&self), &size);
        return ntohs(self.sin_port);
    }
    void sendTo(uint16_t port, const std::vector<uint8_t>& bytes) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // The next datagram within `ms`, with its sender's port; empty without.
    std::vector<uint8_t> receive(int ms, uint16_t* from = nullptr) const
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return {};
        std::vector<uint8_t> bytes(65536);
        sockaddr_in sender{};
        socklen_t size = sizeof sender;
        const ssize_t n =
            ::recvfrom(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&sender), &size);
        bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
        if (from) *from = ntohs(sender.sin_port);
        return bytes;
    }

private:
    int fd_ = -1;
};

}  // namespace nettest
