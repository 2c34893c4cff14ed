#pragma once
// The bytes the ENet back end puts on the wire: the session handshake, the
// framing of the one reliable channel, and the UDP host-enumeration query and
// answer. Every reader checks sizes and answers false on anything malformed;
// none of them trusts a length from the wire.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dplay8/dplay8.h"

namespace dplay8::wire {

constexpr uint16_t kVersion = 1;
// The game's session port, where enumeration queries go by default.
constexpr uint16_t kSessionPort = 5600;
// Largest message the channel carries (the message, not its kind byte).
constexpr uint32_t kMaxMessage = 32u * 1024u * 1024u;

// First byte of every packet on the session channel.
enum class Kind : uint8_t {
    challenge = 1,  // host -> client: nonce
    hello = 2,      // client -> host: GUID and password proof
    welcome = 3,    // host -> client: the client's and the host's player ids
    refuse = 4,     // host -> client: the reason code
    data = 5,       // either way: one application message
};

// Values carried by ENet's disconnect notice.
constexpr uint32_t kLeaving = 1;        // a client leaves normally
constexpr uint32_t kSessionEnded = 3;   // the host closes the session

using Nonce = std::array<uint8_t, 32>;
using Key = std::array<uint8_t, 32>;
using Proof = std::array<uint8_t, 32>;

// The key a password proof is made with: a hash of the UTF-16 password, so
// the password itself is kept nowhere else.
Key passwordKey(const std::u16string& password);
Nonce randomNonce();
Proof prove(const Key& key, const Nonce& nonce);
// Constant-time check of `proof` against `key` and `nonce`.
bool verify(const Key& key, const Nonce& nonce, const Proof& proof);

std::vector<uint8_t> challenge(const Nonce& nonce);
std::vector<uint8_t> hello(const GUID& application, const Proof& proof);
std::vector<uint8_t> welcome(DPNID player, DPNID host);
std::vector<uint8_t> refuse(HRESULT code);

struct Hello {
    GUID application;
    Proof proof{};
};
struct Welcome {
    DPNID player = 0;
    DPNID host = 0;
};
// Readers of whole packets (kind byte included); false when malformed.
bool readChallenge(const uint8_t* bytes, size_t size, Nonce& nonce);
bool readHello(const uint8_t* bytes, size_t size, Hello& out);
bool readWelcome(const uint8_t* bytes, size_t size, Welcome& out);
bool readRefuse(const uint8_t* bytes, size_t size, HRESULT& code);

// Every enumeration query has exactly this size: its padding makes the
// answer, which never exceeds it, no amplifier of a reflected flood.
constexpr size_t kQuerySize = 1200;
// Room left for the query's user data.
constexpr size_t kQueryDataMax = kQuerySize - 32;

struct Query {
    GUID application;
    uint32_t token = 0;     // the search's own number
    uint32_t sequence = 0;  // which repetition, for the round-trip time
    std::vector<uint8_t> data;
};
// Empty when `data` does not fit.
std::vector<uint8_t> query(const Query& q);
// True when `bytes` starts like a query or an answer (so it is not ENet's).
bool looksLikeQuery(const uint8_t* bytes, size_t size);
bool looksLikeAnswer(const uint8_t* bytes, size_t size);
bool readQuery(const uint8_t* bytes, size_t size, Query& out);

struct Answer {
    GUID application;
    uint32_t token = 0;
    uint32_t sequence = 0;
    uint32_t flags = 0;  // the session's DPNSESSION_ flags
    uint32_t maxPlayers = 0;
    std::u16string sessionName;
    std::vector<uint8_t> data;  // the host's answer data
};
// The answer, cut to `limit` bytes: the answer data first, then the name.
std::vector<uint8_t> answer(const Answer& a, size_t limit);
bool readAnswer(const uint8_t* bytes, size_t size, Answer& out);

}  // namespace dplay8::wire
