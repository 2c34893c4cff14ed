// Data files fetched from the host: one request per name whatever its case,
// the cache and its invalidation, the packages left queued while a request
// waits, and the waits that end without an answer.
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/archive.h"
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
