#include "platform/gamelist/query_responder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/win32/debug_output.h"

namespace gamelist {
namespace {

constexpr int kDatagramsPerPass = 64;

bool same_endpoint(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// The HMAC-SHA-256 of text under key, in lower-case hex.
std::string validation(const std::string& key, const std::string& text)
{
    if (sodium_init() < 0) return {};
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    crypto_auth_hmacsha256_final(&state, mac);
    char hex[sizeof mac * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
    return hex;
}

}  // namespace

std::unique_ptr<QueryResponder> QueryResponder::open(Settings settings, int& error)
{
    const InitArguments& arguments = settings.arguments;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!arguments.ip.empty() && inet_pton(AF_INET, arguments.ip.c_str(), &address.sin_addr) != 1) {
        win32::OutputDebugStringA("gamelist: cannot bind to \"" + arguments.ip + "\"; the game is not listed\n");
        error = E_GOA_BINDERROR;
        return nullptr;
    }
    const int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle < 0) {
        win32::OutputDebugStringA(std::string("gamelist: no UDP socket: ") + std::strerror(errno) + "\n");
        error = E_GOA_WSOCKERROR;
        return nullptr;
    }
    const int first = arguments.base_port;
    const int last = first + kQueryPortCount - 1;
    for (int port = first; port <= last && port <= 65535; ++port) {
        if (port <= 0) continue;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) continue;
        win32::OutputDebugStringA("gamelist: answering server queries on UDP port " + std::to_string(port) + "\n");
        error = E_GOA_NOERROR;
        return std::unique_ptr<QueryResponder>(new QueryResponder(std::move(settings), handle, port));
    }
    ::close(handle);
    win32::OutputDebugStringA("gamelist: no free UDP port from " + std::to_string(first) + " to " +
                              std::to_string(last) + "; the game is not listed\n");
    error = E_GOA_BINDERROR;
    return nullptr;
}

QueryResponder::QueryResponder(Settings settings, int socket, int port)
    : settings_(std::move(settings)), socket_(socket), port_(port)
{
}

QueryResponder::~QueryResponder()
{
    if (socket_ >= 0) ::close(socket_);
}

QueryResponder::Clock::time_point QueryResponder::now() const
{
    return settings_.now ? settings_.now() : Clock::now();
}

void QueryResponder::process()
{
    char buffer[kMaxQueryDatagram + 1];
    for (int i = 0; i < kDatagramsPerPass; ++i) {
        sockaddr_in source{};
        socklen_t length = sizeof source;
        // MSG_TRUNC: the datagram's real size, so an oversized one is seen.
        const ssize_t size = ::recvfrom(socket_, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC,
                                        reinterpret_cast<sockaddr*>(&source), &length);
        if (size < 0) {
            if (errno == EINTR) continue;
            break;  // nothing waits (or the socket failed: the next pass tries again)
        }
        if (source.sin_family != AF_INET || static_cast<std::size_t>(size) > kMaxQueryDatagram) continue;
        const std::optional<Query> query = parse_query(std::string_view(buffer, static_cast<std::size_t>(size)));
        if (query) answer(source, *query);
    }
    // Forget sources that have been quiet for a second.
    const Clock::time_point cutoff = now() - std::chrono::seconds(1);
    std::erase_if(recent_, [&](const auto& entry) {
        const Recent& r = entry.second;
        const int newest = (r.next + kQueriesPerSecond - 1) % kQueriesPerSecond;
        return r.count == 0 || r.times[newest] <= cutoff;
    });
    if (settings_.service && (!last_heartbeat_ || now() - *last_heartbeat_ >= kHeartbeatInterval)) heartbeat(nullptr);
}

bool QueryResponder::admit(const sockaddr_in& source)
{
    constexpr std::size_t kMaxSources = 4096;
    auto found = recent_.find(source.sin_addr.s_addr);
    if (found == recent_.end()) {
        if (recent_.size() >= kMaxSources) return false;
        found = recent_.emplace(source.sin_addr.s_addr, Recent{}).first;
    }
    Recent& r = found->second;
    const Clock::time_point time = now();
    // Full: the oldest of the last ten answers must be a second old.
    if (r.count == kQueriesPerSecond && time - r.times[r.next] < std::chrono::seconds(1)) return false;
    r.times[r.next] = time;
    r.next = (r.next + 1) % kQueriesPerSecond;
    if (r.count < kQueriesPerSecond) ++r.count;
    return true;
}

void QueryResponder::section(int which, std::string& text)
{
    const qr_querycallback_t callback = settings_.arguments.callbacks[static_cast<std::size_t>(which)];
    if (callback == nullptr) return;
    std::vector<char> buffer(kSectionBuffer, '\0');
    callback(buffer.data(), kSectionBuffer, settings_.arguments.user_data);
    buffer.back() = '\0';
    text += buffer.data();
}

void QueryResponder::answer(const sockaddr_in& source, const Query& query)
{
    // A challenge counts only from the list service, and only with a key.
    const bool validate = query.secure && !settings_.arguments.secret_key.empty() && settings_.service &&
                          same_endpoint(source, *settings_.service);
    if (!query.basic && !query.info && !query.rules && !query.players && !validate) return;
    if (!admit(source)) return;
    std::string text;
    if (query.basic) section(0, text);
    if (query.info) section(1, text);
    if (query.rules) section(2, text);
    if (query.players) section(3, text);
    if (validate) {
        const std::string mac = validation(settings_.arguments.secret_key, *query.secure);
        if (mac.empty() && text.empty()) return;
        if (!mac.empty()) text += "\\validate\\" + mac;
    }
    if (++query_id_ == 0) query_id_ = 1;  // tools take 0 for "no id"
    for (const std::string& part : split_reply(text, query_id_)) send(source, part);
}

void QueryResponder::heartbeat(const char* state)
{
    if (!settings_.service) return;
    std::string text = "\\heartbeat\\" + std::to_string(port_) + "\\gamename\\" + settings_.arguments.game_name;
    if (state != nullptr) text += std::string("\\statechanged\\") + state;
    send(*settings_.service, text);
    last_heartbeat_ = now();
}

void QueryResponder::send_state_changed() { heartbeat("1"); }
void QueryResponder::send_exiting() { heartbeat("2"); }

void QueryResponder::send(const sockaddr_in& target, const std::string& datagram)
{
    const ssize_t done = ::sendto(socket_, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&target), sizeof target);
    if (done >= 0) ++sent_;
}

}  // namespace gamelist
