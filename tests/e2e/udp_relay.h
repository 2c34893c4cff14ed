#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// A UDP relay on 127.0.0.1 for the session checks: every datagram a client
// sends to the relay's port goes on to the host's port from a socket kept for
// that client, the host's answers go back to the client, and every datagram is
// recorded, so a check sees what crossed the wire. A client that searches at
// the relay finds the session there, and its join goes through the relay too.
namespace e2e {

struct RelayedDatagram {
    bool toHost = false;       // client to host, else host to client
    uint16_t clientPort = 0;   // the client's source port
    std::vector<uint8_t> bytes;
};

class UdpRelay {
public:
    // Binds a port of its own on 127.0.0.1 and starts relaying to `hostPort`
    // there; throws std::runtime_error when no socket can be made.
    explicit UdpRelay(uint16_t hostPort);
    ~UdpRelay();
    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;

    uint16_t port() const { return port_; }
    // Every datagram relayed so far, in the order relayed.
    std::vector<RelayedDatagram> recorded() const;

private:
    struct Client {
        uint16_t port = 0;
        int socket = -1;
    };
    void relay();
    // Passes one answer of the host back to `client`.
    void answer(const Client& client);

    uint16_t hostPort_ = 0;
    uint16_t port_ = 0;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    std::vector<Client> clients_;  // relay thread only
    mutable std::mutex mutex_;
    std::vector<RelayedDatagram> recorded_;
    std::thread thread_;
};

}  // namespace e2e
