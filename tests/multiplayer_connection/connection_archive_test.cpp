// Data files fetched from the host: one request per name whatever its case,
// the cache and its invalidation, the packages left queued while a request
// waits, and the waits that end without an answer.
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/io/archive.h"
#include "platform/win32/debug_output.h"
#include "tests/multiplayer_connection/connection_support.h"

namespace {

using conntest::Connection;
using conntest::lines;
using conntest::MapFolder;
using Rows = std::vector<std::vector<std::string>>;

std::string contents(std::unique_ptr<qrn::Archive> archive)
{
    if (!archive) return "(null)";
    std::string text(archive->size(), '\0');
    archive->set_position(0);
    archive->checked_read(text.data(), archive->size());
    return text;
}

class Archives : public Connection {
protected:
    Archives()
    {
        // The server: answers every request for a name on the spot, unless silent.
        fake.onSend = [this](const std::uint8_t* bytes, std::uint32_t size) {
            auto package = conntest::decode(bytes, size);
            if (!package || package->typeId() != RequestArchivePackage::kTypeId) return;
            const std::string name = static_cast<RequestArchivePackage&>(*package).archiveName;
            requested.push_back(name);
            if (onRequest) onRequest();
            if (silent) return;
            ArchivePackage answer;
            answer.archiveName = name;
            const auto file = files.find(name);
            answer.found = file != files.end() ? 1 : 0;
            if (file != files.end())
                answer.data.write_bytes(file->second.data(), static_cast<std::uint32_t>(file->second.size()));
            receive(answer);
        };
    }
    std::unique_ptr<qrn::Archive> request(const std::string& name)
    {
        return std::unique_ptr<qrn::Archive>(connection->requestArchive(name));
    }

    std::map<std::string, std::string> files{{"data\\weapons\\gun\\properties.txt", "rate 12\r\n"}};
    std::vector<std::string> requested;
    std::function<void()> onRequest;
    bool silent = false;
};

TEST_F(Archives, OneRequestServesEveryCaseOfAName)
{
    joinSession();
    EXPECT_EQ(contents(request("DATA\\Weapons\\Gun\\Properties.TXT")), "rate 12\r\n");
    EXPECT_EQ(contents(request("data\\weapons\\gun\\properties.txt")), "rate 12\r\n");
    EXPECT_EQ(requested, (std::vector<std::string>{"data\\weapons\\gun\\properties.txt"}));
    EXPECT_EQ(s()._archiveCache.count("data\\weapons\\gun\\properties.txt"), 1u);
}

TEST_F(Archives, AMissingFileIsAskedForOnceAndAnInvalidatedOneAgain)
{
    joinSession();
    EXPECT_EQ(request("data\\none.txt"), nullptr);
    EXPECT_EQ(request("Data\\None.txt"), nullptr);
    EXPECT_EQ(requested.size(), 1u);

    EXPECT_NE(request("data\\weapons\\gun\\properties.txt"), nullptr);
    files["data\\weapons\\gun\\properties.txt"] = "rate 20\r\n";
    EXPECT_EQ(contents(request("data\\weapons\\gun\\properties.txt")), "rate 12\r\n");
    InvalidateArchivePackage changed;
    changed.archiveName = "DATA\\weapons\\gun\\properties.txt";
    deliver(changed);
    EXPECT_EQ(contents(request("data\\weapons\\gun\\properties.txt")), "rate 20\r\n");
    EXPECT_EQ(requested.size(), 3u);
}

TEST_F(Archives, EachArchiveHoldsItsOwnBytes)
{
    joinSession();
    auto first = request("data\\weapons\\gun\\properties.txt");
    ASSERT_NE(first, nullptr);
    first->set_position(0);
    first->checked_write("RATE", 4);
    EXPECT_EQ(contents(request("data\\weapons\\gun\\properties.txt")), "rate 12\r\n");
}

TEST_F(Archives, OutsideASessionNothingIsAsked)
{
    EXPECT_EQ(request("data\\weapons\\gun\\properties.txt"), nullptr);
    EXPECT_TRUE(requested.empty());
    EXPECT_TRUE(sentTypes().empty());
}

TEST_F(Archives, PackagesQueuedDuringTheWaitAreHandledInTheNextPassInOrder)
{
    joinSession();
    receive(TextMessage{});
    onRequest = [this] {
        TextMessage line;
        line.text = "first";
        receive(line);
        PlayerScorePackage score;
        score.playerHandle = 5;
        score.score = 2;
        receive(score);
        line.text = "second";
        receive(line);
    };
    s()._messageList->clear();
    EXPECT_NE(request("data\\weapons\\gun\\properties.txt"), nullptr);
    EXPECT_EQ(s()._messageList->lineCount(), 0);
    EXPECT_EQ(s()._playerList->lineCount(), 0);
    pass(0.01f);
    EXPECT_EQ(lines(*s()._messageList), (Rows{{""}, {"FIRST"}, {"SECOND"}}));
    EXPECT_EQ(lines(*s()._playerList), (Rows{{"Cornholio", "2", "0", "0"}}));
}

TEST_F(Archives, ASilentServerGivesNullAfterTheTimeout)
{
    joinSession();
    silent = true;
    s().archiveTimeout = 0.2;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(request("data\\weapons\\gun\\properties.txt"), nullptr);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(connection->state(), ConnectionManager::kConnected);
    // The answer that comes late is kept for the next request.
    silent = false;
    ArchivePackage late;
    late.archiveName = "data\\weapons\\gun\\properties.txt";
    late.found = 1;
    late.data.write_bytes("late", 4);
    deliver(late);
    EXPECT_EQ(contents(request("data\\weapons\\gun\\properties.txt")), "late");
    EXPECT_EQ(requested.size(), 1u);
}

TEST_F(Archives, TheSessionEndingDuringTheWaitGivesNullAtOnce)
{
    joinSession();
    silent = true;
    s().archiveTimeout = 30.0;
    struct Case {
        std::string name;
        bool fromThread;
    };
    for (const Case& c : {Case{"queued before the wait", false}, Case{"while waiting", true}}) {
        SCOPED_TRACE(c.name);
        std::thread ender;
        onRequest = [&] {
            if (!c.fromThread) {
                event(net::netTerminateSession{});
                return;
            }
            ender = std::thread([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                event(net::netTerminateSession{});
            });
        };
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(request("data\\weapons\\gun\\properties.txt"), nullptr);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        if (ender.joinable()) ender.join();
        // The end itself waits for the next pass.
        EXPECT_EQ(connection->state(), ConnectionManager::kConnected);
        pass(0.01f);
        EXPECT_EQ(connection->state(), ConnectionManager::kIdle);
        joinSession();
    }
}

// The debug output of a test, captured while it lives.
struct DebugLines {
    DebugLines()
    {
        win32::testing::set_debug_output_sink([this](std::string_view line) { text += line; });
    }
    ~DebugLines() { win32::testing::set_debug_output_sink({}); }
    std::size_t count(const std::string& part) const
    {
        std::size_t found = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
        return found;
    }
    std::string text;
};

TEST_F(Archives, AnAnswerToANameNotAskedForOrAlreadyAnsweredIsDroppedWithALine)
{
    DebugLines debug;
    joinSession();
    ArchivePackage unasked;
    unasked.archiveName = "data\\profiles\\rover.xml";
    unasked.found = 1;
    unasked.data.write_bytes("<x/>", 4);
    deliver(unasked);
    EXPECT_TRUE(s()._archiveCache.empty());
    EXPECT_EQ(debug.count("ConnectionManager::on_archive - dropped the archive data\\profiles\\rover.xml that was "
                          "not asked for."),
              1u)
        << debug.text;
    // Answered once: a second answer to the same name is not taken either.
    EXPECT_EQ(contents(request("data\\weapons\\gun\\properties.txt")), "rate 12\r\n");
    ArchivePackage again;
    again.archiveName = "data\\weapons\\gun\\properties.txt";
    again.found = 1;
    again.data.write_bytes("forged", 6);
    deliver(again);
    EXPECT_EQ(contents(request("data\\weapons\\gun\\properties.txt")), "rate 12\r\n");
    EXPECT_EQ(debug.count("that was not asked for."), 2u) << debug.text;
}

TEST_F(Archives, AnAnswerOverFourMegabytesIsDroppedAndTheRequestGivesNull)
{
    DebugLines debug;
    joinSession();
    const std::size_t limit = ConnectionManager::State::kMaxArchiveBytes;
    files["data\\big.txt"] = std::string(limit + 1, 'b');
    files["data\\just.txt"] = std::string(limit, 'j');
    s().archiveTimeout = 30.0;  // a refused answer ends the wait at once
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(request("data\\big.txt"), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(debug.count("ConnectionManager::on_archive - dropped the archive data\\big.txt of 4194305 bytes: more "
                          "than 4194304."),
              1u)
        << debug.text;
    EXPECT_EQ(s()._archiveCache.count("data\\big.txt"), 0u);
    EXPECT_EQ(request("data\\just.txt")->size(), limit);
    EXPECT_EQ(connection->state(), ConnectionManager::kConnected);
}

TEST_F(Archives, TheCacheKeepsAtMostSixteenMegabytesDroppingTheOldestFirst)
{
    joinSession();
    const std::size_t each = ConnectionManager::State::kMaxArchiveBytes;
    for (int i = 0; i < 6; ++i) files["data\\f" + std::to_string(i) + ".txt"] = std::string(each, char('a' + i));
    for (int i = 0; i < 6; ++i) EXPECT_NE(request("data\\f" + std::to_string(i) + ".txt"), nullptr) << i;
    std::size_t total = 0;
    for (const auto& [name, answer] : s()._archiveCache) total += answer->data.size();
    EXPECT_LE(total, ConnectionManager::State::kMaxArchiveCacheBytes);
    EXPECT_EQ(s()._archiveCache.count("data\\f0.txt"), 0u);
    EXPECT_EQ(s()._archiveCache.count("data\\f5.txt"), 1u);
    // A dropped one is simply asked for again.
    EXPECT_EQ(contents(request("data\\f0.txt")), std::string(each, 'a'));
    EXPECT_EQ(requested.size(), 7u);
}

TEST_F(Archives, ANewMapFetchesEveryArchiveAgain)
{
    MapFolder maps({"dunes"});
    joinSession();
    EXPECT_NE(request("data\\weapons\\gun\\properties.txt"), nullptr);
    CurrentMapPackage map;
    map.mapName = "dunes";
    deliver(map);
    EXPECT_NE(request("data\\weapons\\gun\\properties.txt"), nullptr);
    EXPECT_EQ(requested.size(), 2u);
}

}  // namespace
