#include "tests/e2e/session_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace e2e {

using namespace std::chrono_literals;

SessionPortLock::SessionPortLock(std::uint16_t port, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const std::string path = "/tmp/corvane-port-" + std::to_string(port) + ".lock";
    // Every checkout opens the same file; a mode of 0666 lets another user's checks share it.
    file_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (file_ < 0) {
        why_ = "cannot open the session port's lock file " + path;
        return;
    }
    ::fchmod(file_, 0666);
    while (::flock(file_, LOCK_EX | LOCK_NB) != 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            why_ = "another check on this machine held the lock of session port " + std::to_string(port) + " (" + path +
                   ") for more than " + std::to_string(limit.count()) + " s";
            return;
        }
        std::this_thread::sleep_for(200ms);
    }
    // A program that takes no lock (a game hosted by hand) may still hold the port.
    while (!udp_port_free(port)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            why_ = "another program held UDP port " + std::to_string(port) + " for more than " +
                   std::to_string(limit.count()) + " s";
            return;
        }
        std::this_thread::sleep_for(200ms);
    }
    held_ = true;
}

SessionPortLock::~SessionPortLock()
{
    if (file_ >= 0) ::close(file_);  // closing releases the lock
}

bool udp_port_free(std::uint16_t port)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    const bool free = ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return free;
}

void LineSignal::see(const LogLine& line)
{
    std::lock_guard lock(mutex_);
    if (seen_) return;
    for (const std::string& marker : markers_) {
        if (line.text.find(marker) == std::string::npos) continue;
        seen_ = true;
        line_ = line.text;
        changed_.notify_all();
        return;
    }
}

void LineSignal::end()
{
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
}

bool LineSignal::wait(std::chrono::seconds limit)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return seen_ || ended_; });
    return seen_;
}

std::string LineSignal::line() const
{
    std::lock_guard lock(mutex_);
    return line_;
}

int game_list_port(const std::string& line)
{
    static const std::string marker = "answering server queries on UDP port ";
    const std::size_t at = line.find(marker);
    return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + marker.size());
}

std::string game_list_answer(int port, const std::string& query, std::chrono::seconds limit)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return {};
    timeval wait{0, 100000};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<std::uint16_t>(port));
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto ask = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline && answer.find("\\final\\") == std::string::npos) {
        if (std::chrono::steady_clock::now() >= ask) {
            answer.clear();
            ::sendto(s, query.data(), query.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
            ask += 1s;
        }
        char datagram[2048];
        const ssize_t got = ::recv(s, datagram, sizeof datagram, 0);
        if (got > 0) answer.append(datagram, static_cast<std::size_t>(got));
    }
    ::close(s);
    return answer.find("\\final\\") == std::string::npos ? std::string() : answer;
}

std::optional<std::string> game_list_value(const std::string& answer, const std::string& key)
{
    // Keys and values alternate between backslashes: "\key\value\key\value\".
    const std::string marker = "\\" + key + "\\";
    for (std::size_t at = answer.find(marker); at != std::string::npos; at = answer.find(marker, at + 1)) {
        // Only a key: the backslashes before it must be an even count of fields.
        const std::size_t fields = std::count(answer.begin(), answer.begin() + std::ptrdiff_t(at), '\\');
        if (fields % 2 != 0) continue;
        const std::size_t from = at + marker.size();
        return answer.substr(from, answer.find('\\', from) - from);
    }
    return std::nullopt;
}

int answering_game_list(int first, int last, std::chrono::milliseconds wait)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return 0;
    static const char query[] = "\\basic\\";
    for (int port = first; port <= last; ++port) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        ::sendto(socket, query, sizeof query - 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    // A failed read is passed over: only an answer, or the end of the wait, ends it.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    int answered = 0;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{socket, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, int(left.count())) <= 0) break;
        char answer[2048];
        sockaddr_in from{};
        socklen_t from_size = sizeof from;
        if (::recvfrom(socket, answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&from), &from_size) > 0) {
            answered = ntohs(from.sin_port);
            break;
        }
    }
    ::close(socket);
    return answered;
}

}  // namespace e2e
