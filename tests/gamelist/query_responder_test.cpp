// The responder on 127.0.0.1: answers, ports, the flood limit, bad datagrams,
// heartbeats to a list service and its challenge; and the kit's calls on the
// default record.

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/gamelist/gamelist.h"
#include "platform/gamelist/query_responder.h"
#include "platform/win32/debug_output.h"
#include "tests/gamelist/udp_client.h"

namespace {

using gamelist::QueryResponder;
using gamelisttest::Datagram;
using gamelisttest::UdpSocket;
using namespace std::chrono_literals;

constexpr int kBasePort = 3046;

// The four callbacks' texts; each callback writes its text as the kit's
// callbacks do and counts its calls.
struct Game {
    std::string texts[4] = {"\\gamename\\test", "\\hostname\\box\\numplayers\\2", "\\timelimit\\0",
                            "\\player_0\\a\\player_1\\b"};
    int calls[4] = {0, 0, 0, 0};
};

template <int Which>
void reply(char* outbuf, int maxlen, void* userdata)
{
    Game& game = *static_cast<Game*>(userdata);
    ++game.calls[Which];
    std::strncpy(outbuf, game.texts[Which].c_str(), static_cast<std::size_t>(maxlen - 1));
    outbuf[maxlen - 1] = '\0';
}

// Catches the debug lines while it exists.
struct DebugLines {
    DebugLines()
    {
        win32::testing::set_debug_output_sink([this](std::string_view text) { lines += text; });
    }
    ~DebugLines() { win32::testing::set_debug_output_sink({}); }
    std::string lines;
};

class Responder : public testing::Test {
protected:
    // Starts the responder at the base port, with the list service at
    // `service` (0: none) and the given key.
    void start(std::uint16_t service = 0, const std::string& key = "")
    {
        QueryResponder::Settings settings;
        settings.arguments.base_port = kBasePort;
        settings.arguments.game_name = "corvane";
        settings.arguments.secret_key = key;
        settings.arguments.callbacks = {&reply<0>, &reply<1>, &reply<2>, &reply<3>};
        settings.arguments.user_data = &game;
        if (service != 0) settings.service = UdpSocket::loopback(service);
        settings.now = [this] { return time; };
        int error = -1;
        responder = QueryResponder::open(std::move(settings), error);
        ASSERT_TRUE(responder);
        EXPECT_EQ(error, gamelist::E_GOA_NOERROR);
    }
    std::vector<Datagram> ask(const std::string& query, std::size_t answers = 1)
    {
        client.send_to(port(), query);
        return client.collect(answers, [this] { responder->process(); });
    }
    std::uint16_t port() const { return static_cast<std::uint16_t>(responder->port()); }

    DebugLines debug;
    Game game;
    UdpSocket client;
    QueryResponder::Clock::time_point time{std::chrono::hours(1)};
    std::unique_ptr<QueryResponder> responder;
};

TEST_F(Responder, AnswersTheSectionsAskedForInOrderWithQueryIdAndFinal)
{
    start();
    struct Case {
        const char* query;
        std::string text;
    };
    const std::string& b = game.texts[0];
    const std::string& i = game.texts[1];
    const std::string& r = game.texts[2];
    const std::string& p = game.texts[3];
    const Case cases[] = {
        {"\\status\\", b + i + r + p},
        {"\\basic\\", b},
        {"\\players\\\\basic\\", b + p},
        {"\\rules\\\\info\\\\rules\\", i + r},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const auto answers = ask(c.query);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].text, c.text + "\\queryid\\" + std::to_string(++id) + ".1\\final\\");
        EXPECT_EQ(answers[0].from_port, port());
    }
    EXPECT_EQ(game.calls[0], 3);
    EXPECT_EQ(game.calls[3], 2);
}

TEST_F(Responder, LongReplyArrivesInNumberedPartsWithFinalOnlyOnTheLast)
{
    start();
    game.texts[3].clear();
    for (int n = 0; n < 40; ++n)
        game.texts[3] += "\\player_" + std::to_string(n) + "\\" + std::string(60, 'a' + n % 26) + "\\score_" +
                         std::to_string(n) + "\\" + std::to_string(n * 7);
    ASSERT_LT(game.texts[3].size(), static_cast<std::size_t>(QueryResponder::kSectionBuffer));
    const auto answers = ask("\\players\\", 3);
    ASSERT_EQ(answers.size(), 3u);
    std::string joined;
    for (std::size_t n = 0; n < answers.size(); ++n) {
        SCOPED_TRACE(n);
        const std::string& text = answers[n].text;
        EXPECT_LE(text.size(), 1400u);
        const bool last = n + 1 == answers.size();
        const std::string ending = "\\queryid\\1." + std::to_string(n + 1) + (last ? "\\final\\" : "");
        ASSERT_GE(text.size(), ending.size());
        EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
        EXPECT_EQ(text.find("\\final\\"), last ? text.size() - 7 : std::string::npos);
        joined += text.substr(0, text.size() - ending.size());
    }
    EXPECT_EQ(joined, game.texts[3]);
}

TEST_F(Responder, TakesTheNextFreePortWhenTheBaseIsHeldAndNamesIt)
{
    // The test holds the base port (if another program holds it, it is held all the same).
    UdpSocket holder(kBasePort);
    start();
    EXPECT_GT(port(), kBasePort);
    EXPECT_LT(port(), kBasePort + gamelist::kQueryPortCount);
    // Every port skipped is held by someone.
    for (int skipped = kBasePort + 1; skipped < port(); ++skipped) EXPECT_FALSE(UdpSocket(skipped).bound()) << skipped;
    EXPECT_EQ(debug.lines, "gamelist: answering server queries on UDP port " + std::to_string(port()) + "\n");
    EXPECT_EQ(ask("\\basic\\").size(), 1u);
}

TEST_F(Responder, NoFreePortInTheRangeIsABindErrorWithADebugLine)
{
    std::vector<std::unique_ptr<UdpSocket>> held;
    for (int port = 0; port < gamelist::kQueryPortCount; ++port) held.push_back(std::make_unique<UdpSocket>(kBasePort + port));
    QueryResponder::Settings settings;
    settings.arguments.base_port = kBasePort;
    int error = -1;
    EXPECT_FALSE(QueryResponder::open(std::move(settings), error));
    EXPECT_EQ(error, gamelist::E_GOA_BINDERROR);
    EXPECT_EQ(debug.lines, "gamelist: no free UDP port from 3046 to 3145; the game is not listed\n");
}

TEST_F(Responder, AnswersTenQueriesASecondPerSourceAndIgnoresTheRest)
{
    start();
    UdpSocket other;
    for (int n = 0; n < 11; ++n) client.send_to(port(), "\\basic\\");
    other.send_to(port(), "\\basic\\");
    const auto answers = client.collect(10, [this] { responder->process(); });
    EXPECT_EQ(answers.size(), 10u);
    responder->process();
    EXPECT_FALSE(client.receive(50ms));
    // Another port of the same address counts as the same source.
    EXPECT_FALSE(other.receive(0ms));

    // Within the second still nothing; a second after the first answer, again.
    time += 999ms;
    client.send_to(port(), "\\basic\\");
    responder->process();
    time += 1ms;
    const auto later = ask("\\info\\");
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].text, game.texts[1] + "\\queryid\\11.1\\final\\");
    EXPECT_FALSE(client.receive(50ms));
}

TEST_F(Responder, MalformedTruncatedAndOversizedDatagramsGetNoAnswer)
{
    start();
    std::mt19937 random(78);
    std::vector<std::string> junk;
    for (int n = 0; n < 40; ++n) {
        std::string bytes(1 + random() % 200, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        junk.push_back(bytes);
    }
    const std::string status = "\\status\\";
    for (std::size_t length = 0; length < status.size(); ++length) junk.push_back(status.substr(0, length));
    junk.push_back("\\status\\" + std::string(2000, 'x'));
    junk.push_back(std::string(1500, '\\'));
    for (const std::string& bytes : junk) client.send_to(port(), bytes);
    responder->process();
    responder->process();
    // The next real query is answered first, and as the first answer of all.
    const auto answers = ask("\\basic\\");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, game.texts[0] + "\\queryid\\1.1\\final\\");
    EXPECT_FALSE(client.receive(50ms));
    EXPECT_EQ(debug.lines.find('\n'), debug.lines.size() - 1) << "only the port line: " << debug.lines;
}

TEST_F(Responder, WithoutAListServiceOnlyAnswersLeaveTheSocket)
{
    start();
    responder->process();
    responder->send_state_changed();
    responder->send_exiting();
    const auto answers = ask("\\status\\");
    ASSERT_EQ(answers.size(), 1u);
    responder->send_state_changed();
    time += QueryResponder::kHeartbeatInterval * 2;
    responder->process();
    EXPECT_EQ(responder->datagrams_sent(), 1u);
}

TEST_F(Responder, HeartbeatsGoToTheListServiceAtStartOnChangesAtExitAndAtItsPace)
{
    UdpSocket service;
    start(service.port());
    const std::string beat = "\\heartbeat\\" + std::to_string(port()) + "\\gamename\\corvane";
    responder->process();
    responder->send_state_changed();
    responder->process();  // the change was a heartbeat: the next is not due yet
    time += QueryResponder::kHeartbeatInterval - 1s;
    responder->process();
    time += 1s;
    responder->process();
    responder->send_exiting();
    const auto beats = service.collect(4, [] {});
    std::vector<std::string> texts;
    for (const auto& d : beats) texts.push_back(d.text);
    EXPECT_EQ(texts, (std::vector<std::string>{beat, beat + "\\statechanged\\1", beat, beat + "\\statechanged\\2"}))
        << testing::PrintToString(texts);
    EXPECT_FALSE(service.receive(50ms));
    for (const auto& d : beats) EXPECT_EQ(d.from_port, port());
}

std::string hmac(const std::string& key, const std::string& text)
{
    EXPECT_GE(sodium_init(), 0);
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    crypto_auth_hmacsha256_final(&state, mac);
    char hex[2 * sizeof mac + 1];
    sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
    return hex;
}

TEST_F(Responder, TheListServicesChallengeIsAnsweredWithTheHmacUnderTheKey)
{
    UdpSocket service;
    start(service.port(), "s3cr3t");
    responder->process();
    ASSERT_TRUE(service.receive(2000ms));  // the first heartbeat

    service.send_to(port(), "\\secure\\QWERTY");
    auto answers = service.collect(1, [this] { responder->process(); });
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, "\\validate\\" + hmac("s3cr3t", "QWERTY") + "\\queryid\\1.1\\final\\");
    EXPECT_EQ(answers[0].text.find("s3cr3t"), std::string::npos);

    service.send_to(port(), "\\basic\\\\secure\\abc");
    answers = service.collect(1, [this] { responder->process(); });
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, game.texts[0] + "\\validate\\" + hmac("s3cr3t", "abc") + "\\queryid\\2.1\\final\\");

    // From anyone else the challenge is no question: only what else was asked.
    client.send_to(port(), "\\secure\\QWERTY");
    client.send_to(port(), "\\basic\\\\secure\\QWERTY");
    client.send_to(port(), "\\info\\");
    answers = client.collect(2, [this] { responder->process(); });
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].text, game.texts[0] + "\\queryid\\3.1\\final\\");
    EXPECT_EQ(answers[1].text, game.texts[1] + "\\queryid\\4.1\\final\\");
}

TEST_F(Responder, WithoutAKeyTheChallengeGoesUnanswered)
{
    UdpSocket service;
    start(service.port());
    responder->process();
    ASSERT_TRUE(service.receive(2000ms));
    service.send_to(port(), "\\secure\\QWERTY");
    service.send_to(port(), "\\basic\\");
    // Had the challenge been answered, that answer would come first.
    const auto answers = service.collect(1, [this] { responder->process(); });
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, game.texts[0] + "\\queryid\\1.1\\final\\");
}

// ---------------------------------------------------------------- the kit's calls

// Sets or clears an environment variable for a test's life.
struct Setting {
    Setting(const char* name, const char* value) : name(name)
    {
        if (value != nullptr) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~Setting() { ::unsetenv(name); }
    const char* name;
};

std::uint16_t port_in(const std::string& lines)
{
    const std::string lead = "gamelist: answering server queries on UDP port ";
    const std::size_t at = lines.find(lead);
    return at == std::string::npos ? 0 : static_cast<std::uint16_t>(std::stoi(lines.substr(at + lead.size())));
}

TEST(GameListKit, DefaultRecordAnswersUntilShutDownAndReportsToTheServiceSetting)
{
    UdpSocket service;
    const std::string address = "127.0.0.1:" + std::to_string(service.port());
    Setting setting(gamelist::kServiceVariable, address.c_str());
    DebugLines debug;
    Game game;
    ASSERT_EQ(gamelist::qr_init(nullptr, nullptr, kBasePort, "corvane", "", &reply<0>, &reply<1>, &reply<2>,
                                &reply<3>, &game),
              gamelist::E_GOA_NOERROR);
    const std::uint16_t port = port_in(debug.lines);
    ASSERT_NE(port, 0);

    UdpSocket client;
    client.send_to(port, "\\info\\");
    const auto answers = client.collect(1, [] { gamelist::qr_process_queries(nullptr); });
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, game.texts[1] + "\\queryid\\1.1\\final\\");

    gamelist::qr_send_statechanged(nullptr);
    gamelist::qr_send_exiting(nullptr);
    const auto beats = service.collect(3, [] {});
    ASSERT_EQ(beats.size(), 3u);
    const std::string beat = "\\heartbeat\\" + std::to_string(port) + "\\gamename\\corvane";
    EXPECT_EQ(beats[1].text, beat + "\\statechanged\\1");
    EXPECT_EQ(beats[2].text, beat + "\\statechanged\\2");

    gamelist::qr_shutdown(nullptr);
    EXPECT_TRUE(UdpSocket(port).bound()) << "the port is free again";
    // Calls after the shutdown do nothing.
    gamelist::qr_process_queries(nullptr);
    gamelist::qr_send_statechanged(nullptr);
    EXPECT_FALSE(service.receive(50ms));
}

TEST(GameListKit, UnusableServiceSettingsLeaveOnlyTheResponder)
{
    for (const char* value : {"nohost", "127.0.0.1:", "127.0.0.1:0", "127.0.0.1:70000", ":3000", "127.0.0.1:12x"}) {
        SCOPED_TRACE(value);
        Setting setting(gamelist::kServiceVariable, value);
        DebugLines debug;
        Game game;
        EXPECT_EQ(gamelist::qr_init(nullptr, "127.0.0.1", kBasePort, "corvane", "", &reply<0>, &reply<1>, &reply<2>,
                                    &reply<3>, &game),
                  gamelist::E_GOA_NOERROR);
        EXPECT_NE(debug.lines.find(std::string("gamelist: the list service \"") + value + "\" is not a usable host:port"),
                  std::string::npos)
            << debug.lines;
        const std::uint16_t port = port_in(debug.lines);
        UdpSocket client;
        client.send_to(port, "\\basic\\");
        EXPECT_EQ(client.collect(1, [] { gamelist::qr_process_queries(nullptr); }).size(), 1u);
        gamelist::qr_shutdown(nullptr);
    }
}

TEST(GameListKit, KeySettingIsEmptyByDefault)
{
    {
        Setting none(gamelist::kKeyVariable, nullptr);
        EXPECT_STREQ(gamelist::game_key_setting(), "");
    }
    Setting key(gamelist::kKeyVariable, "abc123");
    EXPECT_STREQ(gamelist::game_key_setting(), "abc123");
}

TEST(GameListKit, BadBindAddressIsABindError)
{
    DebugLines debug;
    EXPECT_EQ(gamelist::qr_init(nullptr, "not an address", kBasePort, "corvane", "", nullptr, nullptr, nullptr, nullptr,
                                nullptr),
              gamelist::E_GOA_BINDERROR);
    gamelist::qr_process_queries(nullptr);  // nothing started: nothing happens
    gamelist::qr_shutdown(nullptr);
}

}  // namespace
