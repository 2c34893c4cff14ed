#include "platform/gamelist/query_protocol.h"

#include <algorithm>

namespace gamelist {
namespace {

std::vector<std::string_view> fields(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\\', start);
        out.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

}  // namespace

std::optional<Query> parse_query(std::string_view datagram)
{
    if (datagram.empty() || datagram.size() > kMaxQueryDatagram || datagram.front() != '\\') return std::nullopt;
    if (!std::all_of(datagram.begin(), datagram.end(), [](char c) { return c >= 0x20 && c <= 0x7E; }))
        return std::nullopt;
    // "\k1\v1\k2\v2": an empty field, then keys and values in turn.
    const std::vector<std::string_view> parts = fields(datagram.substr(1));
    if (parts.size() % 2 != 0) return std::nullopt;
    Query query;
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        const std::string_view key = parts[i];
        const std::string_view value = parts[i + 1];
        if (key == "secure") {
            if (value.empty() || value.size() > kMaxChallenge) return std::nullopt;
            query.secure = std::string(value);
            continue;
        }
        if (!value.empty()) return std::nullopt;
        if (key == "basic") {
            query.basic = true;
        } else if (key == "info") {
            query.info = true;
        } else if (key == "rules") {
            query.rules = true;
        } else if (key == "players") {
            query.players = true;
        } else if (key == "status") {
            query.basic = query.info = query.rules = query.players = true;
        } else {
            return std::nullopt;
        }
    }
    return query;
}

std::vector<std::string> split_reply(std::string_view text, std::uint32_t query_id)
{
    // Room kept for the longest ending: "\queryid\" with two 10-digit
    // numbers and a dot, then "\final\".
    constexpr std::size_t kEndingRoom = 9 + 10 + 1 + 10 + 7;
    constexpr std::size_t kBudget = kMaxReplyDatagram - kEndingRoom;

    // The pairs of text: each "\key\value" runs up to the backslash before
    // the next key. Text before the first backslash stands alone.
    std::vector<std::string_view> pairs;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\\', start + 1);  // the value's backslash
        if (end != std::string_view::npos && text[start] == '\\') end = text.find('\\', end + 1);
        if (end == std::string_view::npos) end = text.size();
        pairs.push_back(text.substr(start, end - start));
        start = end;
    }

    std::vector<std::string> parts(1);
    for (std::string_view pair : pairs) {
        while (!pair.empty()) {
            if (parts.back().size() + pair.size() > kBudget && !parts.back().empty()) parts.emplace_back();
            // A pair longer than a whole datagram is cut where the room ends.
            const std::size_t take = std::min(pair.size(), kBudget - parts.back().size());
            parts.back().append(pair.substr(0, take));
            pair.remove_prefix(take);
        }
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        parts[i] += "\\queryid\\" + std::to_string(query_id) + "." + std::to_string(i + 1);
        if (i + 1 == parts.size()) parts[i] += "\\final\\";
    }
    return parts;
}

}  // namespace gamelist
