#include "platform/dplay8/session_wire.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace dplay8::wire {

namespace {

constexpr uint32_t kQueryMagic = 0x51455643;   // "CVEQ"
constexpr uint32_t kAnswerMagic = 0x41455643;  // "CVEA"
constexpr size_t kQueryHeader = 32;
constexpr size_t kAnswerHeader = 42;

// Little-endian writer and bounds-checked reader.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v) { raw(&v, 2); }
    void u32(uint32_t v) { raw(&v, 4); }
    void raw(const void* p, size_t n)
    {
        if (n == 0) return;
        const auto* b = static_cast<const uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }

private:
    std::vector<uint8_t>& out_;
};

class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : p_(bytes), left_(bytes ? size : 0) {}
    bool raw(void* out, size_t n)
    {
        if (n > left_) return failed_ = true, false;
        if (n == 0) return true;
        std::memcpy(out, p_, n);
        p_ += n;
        left_ -= n;
        return true;
    }
    uint8_t u8()
    {
        uint8_t v = 0;
        raw(&v, 1);
        return v;
    }
    uint16_t u16()
    {
        uint16_t v = 0;
        raw(&v, 2);
        return v;
    }
    uint32_t u32()
    {
        uint32_t v = 0;
        raw(&v, 4);
        return v;
    }
    size_t left() const { return left_; }
    bool ok() const { return !failed_; }

private:
    const uint8_t* p_;
    size_t left_;
    bool failed_ = false;
};

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::vector<uint8_t> packet(Kind kind, size_t reserve)
{
    std::vector<uint8_t> out;
    out.reserve(reserve + 1);
    out.push_back(static_cast<uint8_t>(kind));
    return out;
}

bool startsWith(const uint8_t* bytes, size_t size, uint32_t magic)
{
    uint32_t first = 0;
    if (!bytes || size < 4) return false;
    std::memcpy(&first, bytes, 4);
    return first == magic;
}

}  // namespace

Key passwordKey(const std::u16string& password)
{
    sodiumReady();
    Key key{};
    crypto_generichash(key.data(), key.size(), reinterpret_cast<const uint8_t*>(password.data()),
                       password.size() * sizeof(char16_t), nullptr, 0);
    return key;
}

Nonce randomNonce()
{
    sodiumReady();
    Nonce nonce{};
    randombytes_buf(nonce.data(), nonce.size());
    return nonce;
}

Proof prove(const Key& key, const Nonce& nonce)
{
    static_assert(sizeof(Proof) == crypto_auth_BYTES && sizeof(Key) == crypto_auth_KEYBYTES);
    sodiumReady();
    Proof proof{};
    crypto_auth(proof.data(), nonce.data(), nonce.size(), key.data());
    return proof;
}

bool verify(const Key& key, const Nonce& nonce, const Proof& proof)
{
    sodiumReady();
    return crypto_auth_verify(proof.data(), nonce.data(), nonce.size(), key.data()) == 0;
}

std::vector<uint8_t> challenge(const Nonce& nonce)
{
    auto out = packet(Kind::challenge, nonce.size());
    Writer(out).raw(nonce.data(), nonce.size());
    return out;
}

std::vector<uint8_t> hello(const GUID& application, const Proof& proof)
{
    auto out = packet(Kind::hello, 2 + 16 + proof.size());
    Writer w(out);
    w.u16(kVersion);
    w.raw(application.bytes, 16);
    w.raw(proof.data(), proof.size());
    return out;
}

std::vector<uint8_t> welcome(DPNID player, DPNID host)
{
    auto out = packet(Kind::welcome, 8);
    Writer w(out);
    w.u32(player);
    w.u32(host);
    return out;
}

std::vector<uint8_t> refuse(HRESULT code)
{
    auto out = packet(Kind::refuse, 4);
    Writer(out).u32(code);
    return out;
}

bool readChallenge(const uint8_t* bytes, size_t size, Nonce& nonce)
{
    Reader r(bytes, size);
    if (r.u8() != static_cast<uint8_t>(Kind::challenge)) return false;
    return r.raw(nonce.data(), nonce.size()) && r.left() == 0;
}

bool readHello(const uint8_t* bytes, size_t size, Hello& out)
{
    Reader r(bytes, size);
    if (r.u8() != static_cast<uint8_t>(Kind::hello) || r.u16() != kVersion) return false;
    return r.raw(out.application.bytes, 16) && r.raw(out.proof.data(), out.proof.size()) && r.left() == 0;
}

bool readWelcome(const uint8_t* bytes, size_t size, Welcome& out)
{
    Reader r(bytes, size);
    if (r.u8() != static_cast<uint8_t>(Kind::welcome)) return false;
    out.player = r.u32();
    out.host = r.u32();
    return r.ok() && r.left() == 0 && out.player != 0 && out.host != 0;
}

bool readRefuse(const uint8_t* bytes, size_t size, HRESULT& code)
{
    Reader r(bytes, size);
    if (r.u8() != static_cast<uint8_t>(Kind::refuse)) return false;
    code = r.u32();
    // A refusal always carries a failure code.
    return r.ok() && r.left() == 0 && (code & 0x80000000u) != 0;
}

std::vector<uint8_t> query(const Query& q)
{
    if (q.data.size() > kQueryDataMax) return {};
    std::vector<uint8_t> out;
    out.reserve(kQuerySize);
    Writer w(out);
    w.u32(kQueryMagic);
    w.u16(kVersion);
    w.raw(q.application.bytes, 16);
    w.u32(q.token);
    w.u32(q.sequence);
    w.u16(static_cast<uint16_t>(q.data.size()));
    w.raw(q.data.data(), q.data.size());
    out.resize(kQuerySize, 0);
    return out;
}

bool looksLikeQuery(const uint8_t* bytes, size_t size) { return startsWith(bytes, size, kQueryMagic); }
bool looksLikeAnswer(const uint8_t* bytes, size_t size) { return startsWith(bytes, size, kAnswerMagic); }

bool readQuery(const uint8_t* bytes, size_t size, Query& out)
{
    // Only a full-size query is answered (see kQuerySize).
    if (size != kQuerySize) return false;
    Reader r(bytes, size);
    if (r.u32() != kQueryMagic || r.u16() != kVersion || !r.raw(out.application.bytes, 16)) return false;
    out.token = r.u32();
    out.sequence = r.u32();
    const uint16_t length = r.u16();
    if (!r.ok() || length > r.left()) return false;
    out.data.resize(length);
    return r.raw(out.data.data(), length);
}

std::vector<uint8_t> answer(const Answer& a, size_t limit)
{
    if (limit < kAnswerHeader) return {};
    size_t room = limit - kAnswerHeader;
    const size_t dataBytes = std::min({a.data.size(), room, size_t{0xFFFF}});
    room -= dataBytes;
    const size_t nameUnits = std::min(a.sessionName.size(), room / 2);
    std::vector<uint8_t> out;
    out.reserve(kAnswerHeader + dataBytes + nameUnits * 2);
    Writer w(out);
    w.u32(kAnswerMagic);
    w.u16(kVersion);
    w.raw(a.application.bytes, 16);
    w.u32(a.token);
    w.u32(a.sequence);
    w.u32(a.flags);
    w.u32(a.maxPlayers);
    w.u16(static_cast<uint16_t>(dataBytes));
    w.raw(a.data.data(), dataBytes);
    w.u16(static_cast<uint16_t>(nameUnits));
    w.raw(a.sessionName.data(), nameUnits * 2);
    return out;
}

bool readAnswer(const uint8_t* bytes, size_t size, Answer& out)
{
    if (size > kQuerySize) return false;
    Reader r(bytes, size);
    if (r.u32() != kAnswerMagic || r.u16() != kVersion || !r.raw(out.application.bytes, 16)) return false;
    out.token = r.u32();
    out.sequence = r.u32();
    out.flags = r.u32();
    out.maxPlayers = r.u32();
    const uint16_t dataBytes = r.u16();
    if (!r.ok() || dataBytes > r.left()) return false;
    out.data.resize(dataBytes);
    r.raw(out.data.data(), dataBytes);
    const uint16_t nameUnits = r.u16();
    if (!r.ok() || size_t{nameUnits} * 2 != r.left()) return false;
    out.sessionName.resize(nameUnits);
    return r.raw(out.sessionName.data(), size_t{nameUnits} * 2);
}

}  // namespace dplay8::wire
