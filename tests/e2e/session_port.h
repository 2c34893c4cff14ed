#pragma once
// What the checks that host a session share with every other program on the
// machine: the session port. ctest's resource lock keeps the checks of one
// build apart; the lock file here keeps apart every checkout and build on the
// machine. The checks wait on the host's own log lines, never a fixed time.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/game_run.h"

namespace e2e {

// Holds the machine-wide lock of a session port (flock on
// /tmp/corvane-port-<port>.lock) from construction, then waits until no
// other program has the UDP port bound; gives up after `limit` in all.
// held() says whether both came; why() tells what held the port too long.
class SessionPortLock {
public:
    explicit SessionPortLock(std::uint16_t port, std::chrono::seconds limit = std::chrono::seconds(300));
    ~SessionPortLock();
    SessionPortLock(const SessionPortLock&) = delete;
    SessionPortLock& operator=(const SessionPortLock&) = delete;

    bool held() const { return held_; }
    const std::string& why() const { return why_; }

private:
    int file_ = -1;
    bool held_ = false;
    std::string why_;
};

// Whether a UDP socket can bind `port` on every address right now.
bool udp_port_free(std::uint16_t port);

// Waits for a line of a running program that contains one of `markers`: a
// run's watch function hands every line to see(), and the run's end to end().
class LineSignal {
public:
    explicit LineSignal(std::vector<std::string> markers) : markers_(std::move(markers)) {}

    void see(const LogLine& line);
    void end();
    // True once a marked line came; false when the run ended first or `limit` passed.
    bool wait(std::chrono::seconds limit);
    // The marked line, empty before it came.
    std::string line() const;

private:
    std::vector<std::string> markers_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string line_;
    bool seen_ = false;
    bool ended_ = false;
};

// What a hosting program's log says once its session is up: the game list's
// line, which comes right after the session port is listening.
inline const std::vector<std::string> kHostingMarkers = {"gamelist: answering server queries on UDP port ",
                                                         "gamelist: no free UDP port", "gamelist: cannot bind"};

// The game-list port a hosting program's line names, or 0.
int game_list_port(const std::string& line);

// The game-list query ports a host takes the first free one of.
inline constexpr int kFirstGameListPort = 3046, kLastGameListPort = 3145;

// The host's whole answer to a game-list `query` ("\status\", say) at `port`
// on 127.0.0.1, asked again each second; empty when no answer came whole
// within `limit`.
std::string game_list_answer(int port, const std::string& query, std::chrono::seconds limit);

// The value of `key` in a game-list answer ("\key\value\"), or nullopt.
std::optional<std::string> game_list_value(const std::string& answer, const std::string& key);

// Sends a "\basic\" query to every port from `first` to `last` on 127.0.0.1
// and gives the port of the first answer that comes within `wait`, or 0.
int answering_game_list(int first, int last, std::chrono::milliseconds wait);

}  // namespace e2e
