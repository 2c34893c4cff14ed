#pragma once
// The real reporting record: a non-blocking UDP socket on the query port,
// polled by process() on the caller's thread.

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/gamelist/backend.h"
#include "platform/gamelist/query_protocol.h"

namespace gamelist {

class QueryResponder {
public:
    using Clock = std::chrono::steady_clock;

    // Answers per second and source address; more are ignored.
    static constexpr int kQueriesPerSecond = 10;
    // Time between heartbeats to a list service.
    static constexpr std::chrono::seconds kHeartbeatInterval{300};
    // Bytes a callback may fill.
    static constexpr int kSectionBuffer = 4096;

    struct Settings {
        InitArguments arguments;
        std::optional<sockaddr_in> service;      // the list service, if any
        std::function<Clock::time_point()> now;  // empty: the steady clock
    };

    // Binds the first free port of the range and writes one debug line
    // naming it; null (error set to an E_GOA_ code, and a debug line) when
    // no socket or no port can be had.
    static std::unique_ptr<QueryResponder> open(Settings settings, int& error);
    ~QueryResponder();
    QueryResponder(const QueryResponder&) = delete;
    QueryResponder& operator=(const QueryResponder&) = delete;

    int port() const { return port_; }
    // Answers the datagrams waiting (at most 64 a call) and sends the
    // heartbeat when one is due. Malformed datagrams get no answer.
    void process();
    // A heartbeat with "\statechanged\1", or "\statechanged\2" for the exit;
    // nothing without a list service.
    void send_state_changed();
    void send_exiting();
    // Every datagram this record has sent.
    std::uint64_t datagrams_sent() const { return sent_; }

private:
    QueryResponder(Settings settings, int socket, int port);
    Clock::time_point now() const;
    void answer(const sockaddr_in& source, const Query& query);
    // True (and counted) when source may have one more answer now.
    bool admit(const sockaddr_in& source);
    void heartbeat(const char* state);
    void send(const sockaddr_in& target, const std::string& datagram);
    void section(int which, std::string& text);

    struct Recent {
        Clock::time_point times[kQueriesPerSecond];  // answer times, oldest at next
        int next = 0;
        int count = 0;
    };

    Settings settings_;
    int socket_ = -1;
    int port_ = 0;
    std::uint32_t query_id_ = 0;
    std::uint64_t sent_ = 0;
    std::optional<Clock::time_point> last_heartbeat_;
    std::map<std::uint32_t, Recent> recent_;  // by source address
};

}  // namespace gamelist
