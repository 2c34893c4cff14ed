#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A UDP relay on 127.0.0.1 for the session checks: every datagram a client
// sends to the relay's port goes on to the host's port from a socket kept for
// that client, the host's answers go back to the client, and every datagram is
// recorded, so a check sees what crossed the wire. A client that searches at
// the relay finds the session there, and its join goes through the relay too.
// A relay may also be a poor link: it loses the datagrams a check picks, and
// holds each one for a while before passing it on.
namespace e2e {

struct RelayedDatagram {
    bool toHost = false;       // client to host, else host to client
    uint16_t clientPort = 0;   // the client's source port
    std::vector<uint8_t> bytes;
    std::chrono::steady_clock::time_point at{};  // when it came to the relay
};

// Decides for each datagram, as it comes to the relay, whether it is lost:
// true drops it. Called on the relay's thread only.
using RelayLoss = std::function<bool(const RelayedDatagram&)>;

// A loss of only the first datagram for which `matches` holds.
RelayLoss lose_first(std::function<bool(const RelayedDatagram&)> matches);

class UdpRelay {
public:
    // Binds a port of its own on 127.0.0.1 and starts relaying to `hostPort`
    // there, losing what `loss` picks and passing the rest on `delay` after
    // it came, in the order it came; throws std::runtime_error when no socket
    // can be made.
    explicit UdpRelay(uint16_t hostPort, RelayLoss loss = {}, std::chrono::milliseconds delay = {});
    ~UdpRelay();
    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;

    uint16_t port() const { return port_; }
    // Every datagram relayed or on its way, in the order relayed.
    std::vector<RelayedDatagram> recorded() const;
    // Every datagram lost so far, in the order they came.
    std::vector<RelayedDatagram> dropped() const;

private:
    struct Client {
        uint16_t port = 0;
        int socket = -1;
    };
    // A datagram on its way: sent from `socket` to `to` once due.
    struct Pending {
        std::chrono::steady_clock::time_point due;
        int socket = -1;
        uint16_t to = 0;
        std::vector<uint8_t> bytes;
    };
    void relay();
    // Reads one datagram from `socket` and sends it on (from `out` to `to`)
    // unless it is lost.
    void take(int socket, bool toHost, uint16_t clientPort, int out, uint16_t to);
    // Sends every datagram that is due; the milliseconds until the next one, -1 for none.
    int sendDue();

    uint16_t hostPort_ = 0;
    uint16_t port_ = 0;
    RelayLoss loss_;
    std::chrono::milliseconds delay_{0};
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    std::vector<Client> clients_;  // relay thread only
    std::deque<Pending> pending_;  // relay thread only
    std::vector<uint8_t> buffer_;  // relay thread only
    mutable std::mutex mutex_;
    std::vector<RelayedDatagram> recorded_;
    std::vector<RelayedDatagram> dropped_;
    std::thread thread_;
};

}  // namespace e2e
