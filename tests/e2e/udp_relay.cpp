#include "tests/e2e/udp_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace e2e {

namespace {

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A UDP socket bound to 127.0.0.1 on a port the system picks.
int boundSocket()
{
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) throw std::runtime_error("relay: no socket");
    sockaddr_in address = loopback(0);
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(s);
        throw std::runtime_error("relay: cannot bind on 127.0.0.1");
    }
    return s;
}

uint16_t portOf(int s)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

}  // namespace

UdpRelay::UdpRelay(uint16_t hostPort) : hostPort_(hostPort)
{
    listen_ = boundSocket();
    port_ = portOf(listen_);
    if (pipe2(wake_, O_CLOEXEC) != 0) {
        close(listen_);
        throw std::runtime_error("relay: no pipe");
    }
    thread_ = std::thread([this] { relay(); });
}

UdpRelay::~UdpRelay()
{
    const char stop = 0;
    (void)!write(wake_[1], &stop, 1);
    thread_.join();
    for (const Client& client : clients_) close(client.socket);
    close(listen_);
    close(wake_[0]);
    close(wake_[1]);
}

std::vector<RelayedDatagram> UdpRelay::recorded() const
{
    std::lock_guard lock(mutex_);
    return recorded_;
}

void UdpRelay::answer(const Client& client)
{
    // The largest datagram UDP carries.
    std::vector<uint8_t> bytes(65536);
    const ssize_t size = recv(client.socket, bytes.data(), bytes.size(), 0);
    if (size < 0) return;
    bytes.resize(static_cast<size_t>(size));
    // Recorded before it is passed on, so a receiver always finds it in the record.
    {
        std::lock_guard lock(mutex_);
        recorded_.push_back({false, client.port, bytes});
    }
    const sockaddr_in target = loopback(client.port);
    sendto(listen_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
}

void UdpRelay::relay()
{
    std::vector<uint8_t> bytes(65536);
    for (;;) {
        std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
        for (const Client& client : clients_) watched.push_back({client.socket, POLLIN, 0});
        if (poll(watched.data(), watched.size(), -1) < 0) continue;
        if (watched[0].revents) return;
        if (watched[1].revents & POLLIN) {
            sockaddr_in source{};
            socklen_t length = sizeof source;
            const ssize_t size =
                recvfrom(listen_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&source), &length);
            if (size >= 0) {
                const uint16_t clientPort = ntohs(source.sin_port);
                auto client = std::find_if(clients_.begin(), clients_.end(),
                                           [&](const Client& c) { return c.port == clientPort; });
                if (client == clients_.end()) client = clients_.insert(clients_.end(), {clientPort, boundSocket()});
                {
                    std::lock_guard lock(mutex_);
                    recorded_.push_back({true, clientPort, {bytes.begin(), bytes.begin() + size}});
                }
                const sockaddr_in host = loopback(hostPort_);
                sendto(client->socket, bytes.data(), static_cast<size_t>(size), 0,
                       reinterpret_cast<const sockaddr*>(&host), sizeof host);
            }
        }
        for (size_t i = 2; i < watched.size(); ++i) {
            if (!(watched[i].revents & POLLIN)) continue;
            answer(clients_[i - 2]);
        }
    }
}

}  // namespace e2e
