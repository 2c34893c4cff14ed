// Datagrams arriving on the game-list query port. A query is accepted only
// when short and printable; any text cut into reply datagrams keeps every
// byte, in order, in datagrams no longer than allowed.

#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/gamelist/query_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvane_fuzz;
    const std::string input = input_text(data, size);
    if (const auto query = gamelist::parse_query(input)) {
        fuzz_check(input.size() <= gamelist::kMaxQueryDatagram, "an overlong query was accepted");
        for (char c : input) fuzz_check(c >= 0x20 && c <= 0x7E, "a query with an unprintable byte was accepted");
        fuzz_check(!query->secure || (!query->secure->empty() && query->secure->size() <= gamelist::kMaxChallenge),
                   "an empty or overlong challenge was accepted");
    }
    const auto parts = gamelist::split_reply(input, 4000000000u);
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        fuzz_check(parts[i].size() <= gamelist::kMaxReplyDatagram, "a reply datagram is too long");
        const std::string ending =
            "\\queryid\\4000000000." + std::to_string(i + 1) + (i + 1 == parts.size() ? "\\final\\" : "");
        fuzz_check(parts[i].size() >= ending.size() &&
                       parts[i].compare(parts[i].size() - ending.size(), ending.size(), ending) == 0,
                   "a reply datagram does not end with its query id");
        joined += parts[i].substr(0, parts[i].size() - ending.size());
    }
    fuzz_check(joined == input, "the reply datagrams do not hold the text");
    return 0;
}
