// The harness's UDP relay: datagrams of several clients reach the host and
// the host's answers reach only the client they answer, each recorded once in
// the order relayed; a lossy relay loses only what it picks, a slow one holds
// each datagram its while, both ways.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/udp_relay.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A UDP socket on 127.0.0.1 with a port the system picks.
class Socket {
public:
    Socket()
    {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = at(0);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Socket() { close(fd_); }
    uint16_t port() const { return port_; }
    void sendTo(uint16_t port, const Bytes& bytes) const
    {
        const sockaddr_in target = at(port);
        sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    }
    // The next datagram and its source port; false when none comes within 20 s.
    bool receive(Bytes& bytes, uint16_t& from) const
    {
        pollfd watched{fd_, POLLIN, 0};
        if (poll(&watched, 1, 20000) != 1) return false;
        bytes.resize(65536);
        sockaddr_in source{};
        socklen_t length = sizeof source;
        const ssize_t size = recvfrom(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&source), &length);
        if (size < 0) return false;
        bytes.resize(static_cast<size_t>(size));
        from = ntohs(source.sin_port);
        return true;
    }

private:
    static sockaddr_in at(uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }
    int fd_ = -1;
    uint16_t port_ = 0;
};

Bytes pattern(size_t size, uint8_t seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

TEST(UdpRelay, EachClientsDatagramsReachTheHostAndOnlyItsOwnAnswersComeBack)
{
    Socket host;
    e2e::UdpRelay relay(host.port());
    ASSERT_NE(relay.port(), host.port());
    Socket first, second;
    struct Case {
        const Socket* client;
        size_t size;
    };
    const std::vector<Case> cases = {{&first, 1}, {&second, 8}, {&first, 1200}, {&second, 60000}, {&first, 0}};

    std::vector<uint16_t> hostSeen;  // the relay's port for each client
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("datagram " + std::to_string(i));
        const Bytes sent = pattern(cases[i].size, static_cast<uint8_t>(i));
        cases[i].client->sendTo(relay.port(), sent);
        Bytes arrived;
        uint16_t from = 0;
        ASSERT_TRUE(host.receive(arrived, from));
        EXPECT_EQ(arrived, sent);
        hostSeen.push_back(from);
        // The host answers at the address it saw; the answer is the reversed datagram.
        Bytes answer(sent.rbegin(), sent.rend());
        answer.push_back(0xEE);
        host.sendTo(from, answer);
        Bytes back;
        uint16_t backFrom = 0;
        ASSERT_TRUE(cases[i].client->receive(back, backFrom));
        EXPECT_EQ(back, answer);
        EXPECT_EQ(backFrom, relay.port());
    }
    // One relay socket per client, different for the two clients.
    EXPECT_EQ(hostSeen[0], hostSeen[2]);
    EXPECT_EQ(hostSeen[0], hostSeen[4]);
    EXPECT_EQ(hostSeen[1], hostSeen[3]);
    EXPECT_NE(hostSeen[0], hostSeen[1]);

    const auto recorded = relay.recorded();
    ASSERT_EQ(recorded.size(), 2 * cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("datagram " + std::to_string(i));
        const Bytes sent = pattern(cases[i].size, static_cast<uint8_t>(i));
        EXPECT_TRUE(recorded[2 * i].toHost);
        EXPECT_EQ(recorded[2 * i].clientPort, cases[i].client->port());
        EXPECT_EQ(recorded[2 * i].bytes, sent);
        EXPECT_FALSE(recorded[2 * i + 1].toHost);
        EXPECT_EQ(recorded[2 * i + 1].clientPort, cases[i].client->port());
        EXPECT_EQ(recorded[2 * i + 1].bytes.size(), sent.size() + 1);
    }
}

TEST(UdpRelay, ALossDropsOnlyWhatItPicksAndADelayHoldsEachDatagramBothWays)
{
    Socket host, client;
    {
        // The first datagram to the host that begins with 'X' is lost.
        e2e::UdpRelay lossy(host.port(), e2e::lose_first([](const e2e::RelayedDatagram& d) {
            return d.toHost && !d.bytes.empty() && d.bytes[0] == 'X';
        }));
        for (const std::string text : {"a", "X1", "X2", "b"}) client.sendTo(lossy.port(), Bytes(text.begin(), text.end()));
        std::vector<std::string> arrived;
        for (int i = 0; i < 3; ++i) {
            Bytes bytes;
            uint16_t from = 0;
            ASSERT_TRUE(host.receive(bytes, from));
            arrived.emplace_back(bytes.begin(), bytes.end());
        }
        EXPECT_EQ(arrived, (std::vector<std::string>{"a", "X2", "b"}));
        const auto dropped = lossy.dropped();
        ASSERT_EQ(dropped.size(), 1u);
        EXPECT_EQ(std::string(dropped[0].bytes.begin(), dropped[0].bytes.end()), "X1");
        EXPECT_TRUE(dropped[0].toHost);
        EXPECT_EQ(lossy.recorded().size(), 3u);
    }
    // Each way a datagram arrives no sooner than the delay after it was sent.
    constexpr auto kDelay = std::chrono::milliseconds(300);
    e2e::UdpRelay slow(host.port(), {}, kDelay);
    const auto sent = std::chrono::steady_clock::now();
    client.sendTo(slow.port(), {1});
    Bytes bytes;
    uint16_t from = 0;
    ASSERT_TRUE(host.receive(bytes, from));
    EXPECT_GE(std::chrono::steady_clock::now() - sent, kDelay);
    const auto answered = std::chrono::steady_clock::now();
    host.sendTo(from, {2});
    ASSERT_TRUE(client.receive(bytes, from));
    EXPECT_EQ(bytes, Bytes{2});
    EXPECT_GE(std::chrono::steady_clock::now() - answered, kDelay);
}

}  // namespace
