#pragma once
// A UDP socket on 127.0.0.1 for the game-list tests: sends queries, stands in
// for a list service and collects what arrives.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gamelisttest {

struct Datagram {
    std::string text;
    std::uint16_t from_port = 0;
};

class UdpSocket {
public:
    // Bound to 127.0.0.1:port (0: any free port); bound() is false when the
    // port is taken.
    explicit UdpSocket(std::uint16_t port = 0)
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(port);
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        socklen_t length = sizeof address;
        if (bound_ && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~UdpSocket()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    bool bound() const { return bound_; }
    std::uint16_t port() const { return port_; }

    static sockaddr_in loopback(std::uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    void send_to(std::uint16_t port, const std::string& bytes) const
    {
        const sockaddr_in address = loopback(port);
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }

    // The next datagram; nothing after `wait` without one.
    std::optional<Datagram> receive(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) const
    {
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(wait.count())) <= 0) return std::nullopt;
        char buffer[65536];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t size =
            ::recvfrom(fd_, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
        if (size < 0) return std::nullopt;
        return Datagram{std::string(buffer, static_cast<std::size_t>(size)), ntohs(from.sin_port)};
    }

    // Runs `pump` (the responder's pass) and collects datagrams until `count`
    // have arrived or five seconds have passed.
    std::vector<Datagram> collect(std::size_t count, const std::function<void()>& pump) const
    {
        std::vector<Datagram> out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (out.size() < count && std::chrono::steady_clock::now() < end) {
            pump();
            while (auto datagram = receive(std::chrono::milliseconds(5))) {
                out.push_back(*datagram);
                if (out.size() == count) break;
            }
        }
        return out;
    }

private:
    int fd_ = -1;
    bool bound_ = false;
    std::uint16_t port_ = 0;
};

// Splits "\k\v\k\v" into (key, value) pairs.
inline std::vector<std::pair<std::string, std::string>> pairs(const std::string& text)
{
    std::vector<std::string> fields;
    std::size_t start = 1;
    while (start <= text.size()) {
        std::size_t end = text.find('\\', start);
        if (end == std::string::npos) end = text.size();
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) out.emplace_back(fields[i], fields[i + 1]);
    return out;
}

}  // namespace gamelisttest
