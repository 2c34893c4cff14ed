#pragma once
// The classic backslash query protocol: what a query asks for, and a reply
// text cut into numbered datagrams.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gamelist {

// Longest datagram the responder sends, and longest query it reads.
constexpr std::size_t kMaxReplyDatagram = 1400;
constexpr std::size_t kMaxQueryDatagram = 256;
// Longest challenge text of a list service.
constexpr std::size_t kMaxChallenge = 64;

// The sections a query asks for ("\status\" asks for all four) and a list
// service's challenge.
struct Query {
    bool basic = false;
    bool info = false;
    bool rules = false;
    bool players = false;
    std::optional<std::string> secure;
};

// The query in datagram, or nothing when it is not one: empty or longer than
// kMaxQueryDatagram, a byte outside printable ASCII, not of the form
// "\key\value" repeated, an unknown key, a value after a section key, or an
// empty or overlong challenge.
std::optional<Query> parse_query(std::string_view datagram);

// Cuts text ("\key\value" pairs) into datagrams of at most kMaxReplyDatagram
// bytes, each pair whole where it fits in one, each part followed by
// "\queryid\<query_id>.<part from 1>" and the last also by "\final\".
std::vector<std::string> split_reply(std::string_view text, std::uint32_t query_id);

}  // namespace gamelist
