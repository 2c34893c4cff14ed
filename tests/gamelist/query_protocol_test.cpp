// What a query datagram asks for, and replies cut into numbered datagrams.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/gamelist/query_protocol.h"

namespace {

using gamelist::parse_query;
using gamelist::split_reply;

struct QueryCase {
    const char* datagram;
    const char* asked;  // sections asked for, "biRp" style; "-" for none
    const char* secure;  // challenge, or null
};

std::string asked(const gamelist::Query& query)
{
    std::string out;
    if (query.basic) out += 'b';
    if (query.info) out += 'i';
    if (query.rules) out += 'r';
    if (query.players) out += 'p';
    return out.empty() ? "-" : out;
}

TEST(QueryProtocol, QueriesAskForTheirSectionsAndStatusForAllFour)
{
    const QueryCase cases[] = {
        {"\\basic\\", "b", nullptr},
        {"\\info\\", "i", nullptr},
        {"\\rules\\", "r", nullptr},
        {"\\players\\", "p", nullptr},
        {"\\status\\", "birp", nullptr},
        {"\\players\\\\basic\\", "bp", nullptr},
        {"\\info\\\\info\\", "i", nullptr},
        {"\\secure\\ABCDEF", "-", "ABCDEF"},
        {"\\basic\\\\secure\\x y", "b", "x y"},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.datagram);
        const auto query = parse_query(c.datagram);
        ASSERT_TRUE(query.has_value());
        EXPECT_EQ(asked(*query), c.asked);
        EXPECT_EQ(query->secure.has_value(), c.secure != nullptr);
        if (c.secure != nullptr && query->secure) {
            EXPECT_EQ(*query->secure, c.secure);
        }
    }
}

TEST(QueryProtocol, AnythingElseIsNoQuery)
{
    const std::string cases[] = {
        "",
        "status",
        "\\",
        "\\status",            // truncated before its closing backslash
        "\\stat",              // truncated inside the key
        "\\status\\\\",        // a key without its closing backslash
        "\\echo\\",            // not one of ours
        "\\Status\\",          // keys are lower case
        "\\basic\\1",          // a value after a section key
        "\\secure\\",          // an empty challenge
        "\\secure\\" + std::string(65, 'a'),
        std::string("\\status\\\0", 9),
        "\\status\\\n",
        "\\basic\\\xff",
        std::string(300, 'a').insert(0, 1, '\\').append(1, '\\'),
        std::string(252, '\\').insert(0, "\\basic"),  // longer than any query
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c));
        EXPECT_FALSE(parse_query(c).has_value());
    }
}

TEST(QueryProtocol, LongestAcceptedQueryAndChallenge)
{
    // Up to 256 bytes: the longest challenge, then sections up to the limit.
    std::string longest = "\\secure\\" + std::string(64, 'c');
    while (longest.size() + 7 <= gamelist::kMaxQueryDatagram) longest += "\\info\\";
    ASSERT_LE(longest.size(), gamelist::kMaxQueryDatagram);
    const auto query = parse_query(longest);
    ASSERT_TRUE(query.has_value());
    EXPECT_EQ(query->secure, std::string(64, 'c'));
}

// The parts of a reply: the text before each ending, its query id and part
// number, and whether it carries "\final\".
struct Part {
    std::string body;
    std::string id;
    bool final = false;
};

Part dissect(const std::string& datagram)
{
    Part part;
    std::string rest = datagram;
    const std::string fin = "\\final\\";
    if (rest.size() >= fin.size() && rest.compare(rest.size() - fin.size(), fin.size(), fin) == 0) {
        part.final = true;
        rest.resize(rest.size() - fin.size());
    }
    const std::size_t at = rest.rfind("\\queryid\\");
    if (at == std::string::npos) return part;
    part.body = rest.substr(0, at);
    part.id = rest.substr(at + 9);
    return part;
}

TEST(QueryProtocol, ShortReplyIsOneFinalDatagram)
{
    const auto parts = split_reply("\\gamename\\corvane\\gamever\\1.00", 7);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0], "\\gamename\\corvane\\gamever\\1.00\\queryid\\7.1\\final\\");
    EXPECT_EQ(split_reply("", 3), std::vector<std::string>{"\\queryid\\3.1\\final\\"});
}

TEST(QueryProtocol, LongReplyIsCutBetweenPairsIntoNumberedParts)
{
    struct Case {
        std::size_t pairs;
        std::size_t value_size;
    };
    for (const Case c : {Case{120, 20}, Case{40, 300}, Case{3, 1000}}) {
        SCOPED_TRACE(std::to_string(c.pairs) + " pairs of " + std::to_string(c.value_size));
        std::string text;
        std::vector<std::string> expected_pairs;
        for (std::size_t i = 0; i < c.pairs; ++i) {
            expected_pairs.push_back("\\key_" + std::to_string(i) + "\\" + std::string(c.value_size, 'a' + i % 26));
            text += expected_pairs.back();
        }
        const auto parts = split_reply(text, 12);
        ASSERT_GT(parts.size(), 1u);
        std::string joined;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_LE(parts[i].size(), gamelist::kMaxReplyDatagram);
            const Part part = dissect(parts[i]);
            EXPECT_EQ(part.id, "12." + std::to_string(i + 1));
            EXPECT_EQ(part.final, i + 1 == parts.size());
            // Every part holds whole pairs only.
            std::size_t at = 0;
            while (at < part.body.size()) {
                const auto found = std::find_if(expected_pairs.begin(), expected_pairs.end(), [&](const std::string& p) {
                    return part.body.compare(at, p.size(), p) == 0 &&
                           (at + p.size() == part.body.size() || part.body.compare(at + p.size(), 5, "\\key_") == 0);
                });
                ASSERT_NE(found, expected_pairs.end()) << "a pair was cut at " << at;
                at += found->size();
            }
            // And is full: the next part's first pair would not have fitted.
            if (i + 1 < parts.size()) {
                const Part next = dissect(parts[i + 1]);
                const std::size_t next_pair = next.body.find("\\key_", 1);
                const std::size_t first = next_pair == std::string::npos ? next.body.size() : next_pair;
                EXPECT_GT(part.body.size() + first, gamelist::kMaxReplyDatagram - 40);
            }
            joined += part.body;
        }
        EXPECT_EQ(joined, text);
    }
}

TEST(QueryProtocol, PairLongerThanADatagramIsCutWhereTheRoomEnds)
{
    const std::string text = "\\allowed_cars\\" + std::string(3000, 'c') + "\\next\\1";
    const auto parts = split_reply(text, 1);
    ASSERT_EQ(parts.size(), 3u);
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_LE(parts[i].size(), gamelist::kMaxReplyDatagram);
        const Part part = dissect(parts[i]);
        EXPECT_EQ(part.id, "1." + std::to_string(i + 1));
        EXPECT_EQ(part.final, i == 2);
        joined += part.body;
    }
    EXPECT_EQ(joined, text);
}

}  // namespace
