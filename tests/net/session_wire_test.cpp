// The wire readers against damaged input: every cut, extension or wrong kind
// of a valid packet is refused; the password proof holds only for its key
// and nonce; an enumeration answer never outgrows its query.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dplay8/session_wire.h"

namespace {

namespace wire = dplay8::wire;

dplay8::GUID guidOf(uint8_t first)
{
    dplay8::GUID guid;
    guid.bytes[0] = first;
    guid.bytes[15] = 0x5A;
    return guid;
}

using Reader = std::function<bool(const uint8_t*, size_t)>;

struct Packet {
    const char* name;
    std::vector<uint8_t> bytes;
    Reader read;
};

std::vector<Packet> validPackets()
{
    wire::Query query{guidOf(1), 77, 3, {1, 2, 3}};
    wire::Answer answer{guidOf(1), 77, 3, 0x81, 8, u"Arena", {'A', 0}};
    return {
        {"challenge", wire::challenge(wire::randomNonce()),
         [](const uint8_t* b, size_t n) {
             wire::Nonce nonce;
             return wire::readChallenge(b, n, nonce);
         }},
        {"hello", wire::hello(guidOf(1), wire::Proof{}),
         [](const uint8_t* b, size_t n) {
             wire::Hello hello;
             return wire::readHello(b, n, hello);
         }},
        {"welcome", wire::welcome(0x100, 0x101),
         [](const uint8_t* b, size_t n) {
             wire::Welcome welcome;
             return wire::readWelcome(b, n, welcome);
         }},
        {"refuse", wire::refuse(dplay8::DPNERR_SESSIONFULL),
         [](const uint8_t* b, size_t n) {
             dplay8::HRESULT code;
             return wire::readRefuse(b, n, code);
         }},
        {"query", wire::query(query),
         [](const uint8_t* b, size_t n) {
             wire::Query q;
             return wire::readQuery(b, n, q);
         }},
        {"answer", wire::answer(answer, wire::kQuerySize),
         [](const uint8_t* b, size_t n) {
             wire::Answer a;
             return wire::readAnswer(b, n, a);
         }},
    };
}

TEST(SessionWire, ValidPacketsReadBackAndEveryCutOrExtensionIsRefused)
{
    for (const Packet& p : validPackets()) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(p.read(p.bytes.data(), p.bytes.size()));
        EXPECT_FALSE(p.read(nullptr, 0));
        for (size_t cut = 0; cut < p.bytes.size(); ++cut) {
            ASSERT_FALSE(p.read(p.bytes.data(), cut)) << "cut to " << cut;
        }
        std::vector<uint8_t> longer = p.bytes;
        longer.push_back(0);
        EXPECT_FALSE(p.read(longer.data(), longer.size()));
        std::vector<uint8_t> wrongKind = p.bytes;
        wrongKind[0] ^= 0x40;
        EXPECT_FALSE(p.read(wrongKind.data(), wrongKind.size()));
    }
}

TEST(SessionWire, FieldsSurviveTheRoundTrip)
{
    wire::Query query{guidOf(4), 0xDEADBEEF, 9, {7, 8}};
    const auto qBytes = wire::query(query);
    EXPECT_EQ(qBytes.size(), wire::kQuerySize);
    wire::Query q;
    ASSERT_TRUE(wire::readQuery(qBytes.data(), qBytes.size(), q));
    EXPECT_EQ(q.application, query.application);
    EXPECT_EQ(q.token, query.token);
    EXPECT_EQ(q.sequence, 9u);
    EXPECT_EQ(q.data, query.data);

    wire::Answer answer{guidOf(4), 0xDEADBEEF, 9, 0x81, 12, u"Session", {'S', 0}};
    const auto aBytes = wire::answer(answer, wire::kQuerySize);
    wire::Answer a;
    ASSERT_TRUE(wire::readAnswer(aBytes.data(), aBytes.size(), a));
    EXPECT_EQ(a.sessionName, u"Session");
    EXPECT_EQ(a.flags, 0x81u);
    EXPECT_EQ(a.maxPlayers, 12u);
    EXPECT_EQ(a.data, answer.data);

    const auto w = wire::welcome(0x120, 0x100);
    wire::Welcome welcome;
    ASSERT_TRUE(wire::readWelcome(w.data(), w.size(), welcome));
    EXPECT_EQ(welcome.player, 0x120u);
    EXPECT_EQ(welcome.host, 0x100u);
}

TEST(SessionWire, LyingLengthsAndZeroIdsAreRefused)
{
    // A query whose data length runs past its end.
    auto q = wire::query(wire::Query{guidOf(1), 1, 0, {}});
    q[30] = 0xFF;
    q[31] = 0xFF;
    wire::Query query;
    EXPECT_FALSE(wire::readQuery(q.data(), q.size(), query));
    // An answer whose name length disagrees with its size.
    auto a = wire::answer(wire::Answer{guidOf(1), 1, 0, 0, 0, u"Ab", {}}, wire::kQuerySize);
    a[a.size() - 6] = 9;
    wire::Answer answer;
    EXPECT_FALSE(wire::readAnswer(a.data(), a.size(), answer));
    // A welcome naming player 0, a "refusal" with a success code.
    const auto w = wire::welcome(0, 0x100);
    wire::Welcome welcome;
    EXPECT_FALSE(wire::readWelcome(w.data(), w.size(), welcome));
    const auto r = wire::refuse(0);
    dplay8::HRESULT code;
    EXPECT_FALSE(wire::readRefuse(r.data(), r.size(), code));
    // Query data that cannot fit is not written.
    EXPECT_TRUE(wire::query(wire::Query{guidOf(1), 1, 0, std::vector<uint8_t>(wire::kQueryDataMax + 1)}).empty());
}

TEST(SessionWire, AnswerNeverExceedsItsLimit)
{
    wire::Answer answer{guidOf(1), 1, 0, 0, 0, std::u16string(498, u'n'), std::vector<uint8_t>(499, 'd')};
    for (size_t limit : {size_t{0}, size_t{41}, size_t{42}, size_t{43}, size_t{100}, size_t{600}, wire::kQuerySize}) {
        const auto bytes = wire::answer(answer, limit);
        EXPECT_LE(bytes.size(), limit) << limit;
        if (bytes.empty()) continue;
        wire::Answer back;
        EXPECT_TRUE(wire::readAnswer(bytes.data(), bytes.size(), back)) << limit;
    }
}

TEST(SessionWire, ProofHoldsOnlyForItsPasswordAndNonce)
{
    const wire::Key key = wire::passwordKey(u"open sesame");
    const wire::Nonce nonce = wire::randomNonce();
    const wire::Proof proof = wire::prove(key, nonce);
    EXPECT_TRUE(wire::verify(key, nonce, proof));
    EXPECT_FALSE(wire::verify(wire::passwordKey(u"open barley"), nonce, proof));
    EXPECT_FALSE(wire::verify(wire::passwordKey(u""), nonce, proof));
    EXPECT_FALSE(wire::verify(key, wire::randomNonce(), proof));
    wire::Proof bent = proof;
    bent[31] ^= 1;
    EXPECT_FALSE(wire::verify(key, nonce, bent));
    // The hello carries the proof, never the password's bytes.
    const auto hello = wire::hello(guidOf(1), proof);
    const std::u16string password = u"open sesame";
    const auto* p = reinterpret_cast<const uint8_t*>(password.data());
    EXPECT_EQ(std::search(hello.begin(), hello.end(), p, p + password.size() * 2), hello.end());
}

}  // namespace
