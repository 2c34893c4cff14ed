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

RelayLoss lose_first(std::function<bool(const RelayedDatagram&)> matches)
{
    return [matches = std::move(matches), lost = false](const RelayedDatagram& datagram) mutable {
        if (lost || !matches(datagram)) return false;
        lost = true;
        return true;
    };
}

UdpRelay::UdpRelay(uint16_t hostPort, RelayLoss loss, std::chrono::milliseconds delay)
    : hostPort_(hostPort), loss_(std::move(loss)), delay_(delay), buffer_(65536)  // the largest datagram UDP carries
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

std::vector<RelayedDatagram> UdpRelay::dropped() const
{
    std::lock_guard lock(mutex_);
    return dropped_;
}

void UdpRelay::take(int socket, bool toHost, uint16_t clientPort, int out, uint16_t to)
{
    const ssize_t size = recv(socket, buffer_.data(), buffer_.size(), 0);
    if (size < 0) return;
    const auto now = std::chrono::steady_clock::now();
    RelayedDatagram datagram{toHost, clientPort, {buffer_.begin(), buffer_.begin() + size}, now};
    const bool lost = loss_ && loss_(datagram);
    // Recorded before it is passed on, so a receiver always finds it in the record.
    {
        std::lock_guard lock(mutex_);
        (lost ? dropped_ : recorded_).push_back(datagram);
    }
    if (!lost) pending_.push_back({now + delay_, out, to, std::move(datagram.bytes)});
}

int UdpRelay::sendDue()
{
    const auto now = std::chrono::steady_clock::now();
    while (!pending_.empty() && pending_.front().due <= now) {
        const Pending& next = pending_.front();
        const sockaddr_in target = loopback(next.to);
        sendto(next.socket, next.bytes.data(), next.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&target),
               sizeof target);
        pending_.pop_front();
    }
    if (pending_.empty()) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(pending_.front().due - now);
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

void UdpRelay::relay()
{
    for (;;) {
        const int wait = sendDue();
        std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
        for (const Client& client : clients_) watched.push_back({client.socket, POLLIN, 0});
        if (poll(watched.data(), watched.size(), wait) < 0) continue;
        if (watched[0].revents) return;
        if (watched[1].revents & POLLIN) {
            sockaddr_in source{};
            socklen_t length = sizeof source;
            // Only peeked at: take() reads it.
            if (recvfrom(listen_, buffer_.data(), 1, MSG_PEEK, reinterpret_cast<sockaddr*>(&source), &length) >= 0) {
                const uint16_t clientPort = ntohs(source.sin_port);
                auto client = std::find_if(clients_.begin(), clients_.end(),
                                           [&](const Client& c) { return c.port == clientPort; });
                if (client == clients_.end()) client = clients_.insert(clients_.end(), {clientPort, boundSocket()});
                take(listen_, true, clientPort, client->socket, hostPort_);
            }
        }
        for (size_t i = 2; i < watched.size(); ++i) {
            if (!(watched[i].revents & POLLIN)) continue;
            const Client& client = clients_[i - 2];
            take(client.socket, false, client.port, listen_, client.port);
        }
    }
}

}  // namespace e2e
