// Datagrams a peer sends to the session transport: the handshake packets
// (challenge, hello, welcome, refusal) and the host-search query and answer.
// Every reader takes any bytes; what a reader accepts writes back to the same
// packet (the handshake) or reads back to the same fields (the search).

#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/dplay8/session_wire.h"

namespace {

using corvane_fuzz::fuzz_check;
namespace wire = dplay8::wire;

bool same(const std::vector<std::uint8_t>& packet, const std::uint8_t* data, std::size_t size)
{
    return packet.size() == size && std::equal(packet.begin(), packet.end(), data);
}

bool same_guid(const dplay8::GUID& a, const dplay8::GUID& b) { return std::equal(a.bytes, a.bytes + 16, b.bytes); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    wire::Nonce nonce{};
    if (wire::readChallenge(data, size, nonce))
        fuzz_check(same(wire::challenge(nonce), data, size), "a challenge does not write back to itself");
    wire::Hello hello;
    if (wire::readHello(data, size, hello))
        fuzz_check(same(wire::hello(hello.application, hello.proof), data, size), "a hello does not write back");
    wire::Welcome welcome;
    if (wire::readWelcome(data, size, welcome))
        fuzz_check(same(wire::welcome(welcome.player, welcome.host), data, size), "a welcome does not write back");
    dplay8::HRESULT code = 0;
    if (wire::readRefuse(data, size, code))
        fuzz_check(same(wire::refuse(code), data, size), "a refusal does not write back");

    wire::Query query;
    if (wire::readQuery(data, size, query)) {
        fuzz_check(wire::looksLikeQuery(data, size), "a query was read that does not look like one");
        const std::vector<std::uint8_t> again = wire::query(query);
        wire::Query reread;
        fuzz_check(again.size() == wire::kQuerySize && wire::readQuery(again.data(), again.size(), reread),
                   "a query does not read back");
        fuzz_check(same_guid(reread.application, query.application) && reread.token == query.token &&
                       reread.sequence == query.sequence && reread.data == query.data,
                   "a query read back other fields");
    }
    wire::Answer answer;
    if (wire::readAnswer(data, size, answer)) {
        fuzz_check(wire::looksLikeAnswer(data, size), "an answer was read that does not look like one");
        fuzz_check(size <= wire::kQuerySize, "an answer longer than a query was read");
        const std::vector<std::uint8_t> again = wire::answer(answer, wire::kQuerySize);
        wire::Answer reread;
        fuzz_check(wire::readAnswer(again.data(), again.size(), reread), "an answer does not read back");
        fuzz_check(same_guid(reread.application, answer.application) && reread.token == answer.token &&
                       reread.flags == answer.flags && reread.maxPlayers == answer.maxPlayers &&
                       reread.data == answer.data && reread.sessionName == answer.sessionName,
                   "an answer read back other fields");
    }
    return 0;
}
