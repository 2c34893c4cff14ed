// A peer that plays by none of the session's rules, for the end-to-end checks:
// it joins a running host over the real transport and sends malformed,
// truncated, oversized and forged messages, then reports on standard output
// what it sent and what the host answered, one line each:
//   connect 0x<result>
//   sent <what> <count>
//   refused <what> 0x<result>        (the transport would not send it)
//   answer <package name> <bytes>    (every message the host sent back)
//   file "<name>" found <0|1>        (each file answer)
//   probe <package name>             (an answer to the well-formed request sent last)
//   ended 0x<reason>                 (the host ended the session)
//   player "<name>" <handle>          (each player the host announced)
//   car states <count>                (car states of the host's broadcast)
// Usage: hostile_peer join <address> <port> <password> <seconds to wait at most for the answers>
// Exit 0 when the join worked, 2 on a bad command line, 3 when it failed.
//
// With "chat" it joins under the name "flooder" and sends `lines` valid chat
// lines as fast as the transport takes them, asking who it is (WhoAmI) before
// the first, after the 1,000th and after the last, and waits for each answer
// and for the relay of every line it sent:
//   connect 0x<result>
//   answered after <lines sent> lines in <seconds> s   (or: no answer after <lines sent> lines)
//   sent <what> <count>
//   chat relayed <count>             (chat lines the host relayed to it)
//   ended 0x<reason>                 (the host ended the session)
// Usage: hostile_peer chat <address> <port> <password> <lines> <seconds to wait at most for each answer>
//
// As a host it waits for `clients` players on 127.0.0.1 and sends each,
// once it has told its name, the packages a client must refuse or cut; the map it
// names last is "..\..\x", or a 200-character name for a player whose name
// holds "long". Once it listens it writes the file "hosting" in its working
// folder. It closes once every player has left or `seconds` passed:
//   joined "<name>" <handle>
//   sent <what> <count>                (to each player)
//   left <handle>
//   closed
// Usage: hostile_peer host <port> <clients> <seconds>
//
// As a game host ("host-game") it starts the map sandpit on one client with
// team counts outside 0 to 6, serves the files the client asks for from its
// working folder (a copy of the game data) but a projectile definitions file
// of values no reader may take (spread multipliers -1 and 1000000, damage NaN
// and infinite), hands the client a car and hits it with NaN and infinite
// damage. With "flood" it also answers the pickups file with 50 archives of
// more than 4 MB and, once the client plays, sends 200 archives of 1 MB nobody
// asked for. It closes once
// the client has left or `seconds` passed:
//   served "<name>" <bytes>            (each file request; -1: not found)
//   sent <what> <count>
//   closed
// Usage: hostile_peer host-game <port> <seconds> flood|quiet

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <limits>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Source/InGame/Core/MessagePackage.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/Multiplayer/Packages/ArchivePackages.h"
#include "Source/Multiplayer/Packages/GamePackages.h"
#include "Source/Multiplayer/Packages/MatchPackages.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/Multiplayer/Packages/SessionPackages.h"
#include "Source/Shell/startup.h"
#include "Source/net/netBuffer.h"
#include "Source/net/netCollectionPackage.h"
#include "Source/net/netEvents.h"
#include "Source/net/netPackage.h"
#include "Source/net/netSystem.h"
#include "platform/dplay8/enet_factory.h"

namespace {

using Bytes = std::vector<uint8_t>;

// What the host sent back, collected on the transport's thread.
struct Answers {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Bytes> messages;
    int youAre = 0;
    int namedFiles = 0;  // file answers that name a file
    int chatLines = 0;
    bool ended = false;
    dplay8::HRESULT reason = 0;
};

dplay8::HRESULT onMessage(void* context, uint32_t id, void* message)
{
    auto& answers = *static_cast<Answers*>(context);
    std::lock_guard lock(answers.mutex);
    if (id == dplay8::DPN_MSGID_RECEIVE) {
        const auto& m = *static_cast<dplay8::DPNMSG_RECEIVE*>(message);
        answers.messages.emplace_back(m.pReceiveData, m.pReceiveData + m.dwReceiveDataSize);
        uint32_t typeId = 0;
        if (m.dwReceiveDataSize >= 9) std::memcpy(&typeId, m.pReceiveData, 4);
        if (typeId == YouAre::kTypeId) ++answers.youAre;
        if (typeId == TextMessage::kTypeId) ++answers.chatLines;
        if (typeId == ArchivePackage::kTypeId && m.pReceiveData[8] != 0) ++answers.namedFiles;
    } else if (id == dplay8::DPN_MSGID_TERMINATE_SESSION) {
        answers.ended = true;
        answers.reason = static_cast<dplay8::DPNMSG_TERMINATE_SESSION*>(message)->hResultCode;
    }
    answers.changed.notify_all();
    return dplay8::DPN_OK;
}

Bytes message(uint32_t typeId, uint32_t targetId, const Bytes& body)
{
    Bytes bytes(8 + body.size());
    std::memcpy(bytes.data(), &typeId, 4);
    std::memcpy(bytes.data() + 4, &targetId, 4);
    if (!body.empty()) std::memcpy(bytes.data() + 8, body.data(), body.size());
    return bytes;
}

Bytes message(const net::netPackage& package)
{
    net::netBuffer buffer(64);
    net::writeMessage(package, buffer);
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

// The whole file requests sent, each answered by a host that serves files.
constexpr int kFileRequests = 6;

Bytes words(std::initializer_list<uint32_t> values)
{
    Bytes bytes(values.size() * 4);
    std::memcpy(bytes.data(), std::data(values), bytes.size());
    return bytes;
}

// A body of `count` copies of one float's bytes.
Bytes floats(float value, size_t count)
{
    Bytes bytes(count * 4);
    for (size_t i = 0; i < count; ++i) std::memcpy(bytes.data() + i * 4, &value, 4);
    return bytes;
}

// Sends raw messages and counts them by kind.
class Peer {
public:
    using Sender = std::function<dplay8::HRESULT(const Bytes&)>;
    explicit Peer(Sender sender) : sender_(std::move(sender)) {}
    explicit Peer(dplay8::Client& client)
        : sender_([&client](const Bytes& bytes) {
              return client.Send(bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0,
                                 nullptr, dplay8::DPNSEND_GUARANTEED | dplay8::DPNSEND_SYNC);
          })
    {
    }

    void send(const std::string& what, const Bytes& bytes)
    {
        const dplay8::HRESULT result = sender_(bytes);
        if (result != dplay8::DPN_OK) {
            std::printf("refused %s 0x%08x\n", what.c_str(), result);
        }
        ++counts_[what];
    }

    void sendAll(const std::string& what, const std::vector<Bytes>& list)
    {
        for (const Bytes& bytes : list) send(what, bytes);
    }

    void report() const
    {
        for (const auto& [what, count] : counts_) std::printf("sent %s %d\n", what.c_str(), count);
    }

private:
    Sender sender_;
    std::map<std::string, int> counts_;
};

// Collections and game messages whose stated lengths exceed their bodies,
// and ones claiming 4 GB.
void sendMalformedContainers(Peer& peer)
{
    for (uint32_t stated : {16u, 1000u, 0x7FFFFFFFu, 0xFFFFFFFFu})
        peer.send("collection", message(net::kCollectionTypeId, 0, words({stated, 3, 1, 2})));
    for (uint32_t stated : {16u, 1000u, 0xFFFFFFFFu})
        peer.send("message package", message(MessagePackage::kTypeId, 0, words({stated, 2, 1})));
    // A collection whose entry states more bytes than the collection holds.
    peer.send("collection", message(net::kCollectionTypeId, 0, words({16, 1, ReadyToPlay::kTypeId, 0, 400, 1})));
    // A game message whose batch holds a kind no message has.
    peer.send("message package", message(MessagePackage::kTypeId, 0, {4, 0, 0, 0, 0xEE, 1, 2, 3}));
}

void sendHostileMessages(Peer& peer, net::netSystem& system)
{
    // Every game package cut short at each length below its whole message.
    for (uint32_t typeId : kGamePackageTypeIds) {
        const auto package = system.createPackage(typeId);
        if (!package) continue;
        const Bytes whole = message(*package);
        for (size_t length = 8; length < whole.size(); ++length)
            peer.send("truncated", Bytes(whole.begin(), whole.begin() + length));
        // Bodies of NaN and infinity where the package keeps its numbers.
        const size_t words = std::max<size_t>((whole.size() - 8) / 4, 1);
        peer.send("nan", message(typeId, 0, floats(std::numeric_limits<float>::quiet_NaN(), words)));
        peer.send("infinity", message(typeId, 0, floats(std::numeric_limits<float>::infinity(), words)));
        peer.send("infinity", message(typeId, 0, floats(-std::numeric_limits<float>::infinity(), words)));
    }
    // Type ids nobody registered, and messages shorter than their header.
    for (uint32_t typeId : {0u, 2u, 0xFFFFFFFFu, 0x12345678u}) peer.send("unknown", message(typeId, 0, words({7, 7})));
    for (size_t length = 1; length < 8; ++length) peer.send("short", Bytes(length, 0xAB));

    sendMalformedContainers(peer);

    // Over the transport's cap: the sender's own transport refuses it.
    peer.send("over cap", Bytes(33u * 1024u * 1024u, 0x41));
    // A megabyte of text, and a car choice of megabyte strings.
    TextMessage text;
    text.text.assign(1024 * 1024, 'x');
    peer.send("large text", message(text));
    CarConfigPackage config;
    config.car.assign(1024 * 1024, 'c');
    config.primaryWeapon = config.car;
    for (auto& weapon : config.weapons) weapon = config.car;
    peer.send("large car config", message(config));
    // Car choices whose entries are shorter than the car's name.
    CarConfigPackage shortEntries;
    shortEntries.car = "scorpion";
    shortEntries.primaryWeapon = "s";
    for (auto& weapon : shortEntries.weapons) weapon = "sc";
    peer.send("short car config", message(shortEntries));

    // The library's own events, alone and inside a collection: they come
    // from the transport, never from a peer.
    for (uint32_t typeId : net::kEventTypeIds) {
        peer.send("event", message(typeId, 0, words({2, 12, 0, 0})));
        net::netCollectionPackage collection;
        const Bytes inner = message(typeId, 12, words({2, 12}));
        collection.body.assign(inner.data(), static_cast<uint32_t>(inner.size()));
        collection.entryCount = 1;
        peer.send("event in collection", message(collection));
    }

    // File requests that try to leave the data folder (kFileRequests of them).
    for (const char* name : {"..\\..\\x", "data/../x", "c:\\x", "data\\..\\..\\x", "data\\profiles\\multiplayer_settings.xml",
                             "data\\ci_link\\passwd"}) {
        RequestArchivePackage request;
        request.archiveName = name;
        peer.send("file request", message(request));
    }

    // A flood of readiness and respawn requests.
    ReadyToPlay ready;
    ready.ready = 1;
    const Bytes readyBytes = message(ready);
    const Bytes respawn = message(RespawnMe{});
    for (int i = 0; i < 500; ++i) {
        peer.send("ready flood", readyBytes);
        peer.send("respawn flood", respawn);
    }
}


// ---------------------------------------------------------------- as a host

Bytes withName(uint32_t typeId, const std::string& name, const Bytes& rest)
{
    Bytes body(name.begin(), name.end());
    body.push_back(0);
    body.insert(body.end(), rest.begin(), rest.end());
    return message(typeId, 0, body);
}

// What a client must refuse from its host, to one player; `mapName` last.
void sendHostileAnswers(Peer& peer, uint32_t player, const std::string& mapName)
{
    // Changeable objects never announced, and commands no object knows.
    for (uint8_t command : {uint8_t(0), uint8_t(2), uint8_t(4)}) {
        ChangeableInfoPackage info;
        info.command = command;
        info.changeableHandle = 4242 + command;
        peer.send("changeable unknown handle", message(info));
    }
    ChangeableInfoPackage announce;
    announce.command = ChangeableInfoPackage::kAnnounce;
    announce.changeableName = "gate";
    announce.changeableHandle = 7;
    peer.send("changeable announce", message(announce));
    for (uint8_t command : {uint8_t(6), uint8_t(77), uint8_t(255)}) {
        ChangeableInfoPackage info;
        info.command = command;
        info.changeableHandle = 7;
        peer.send("changeable unknown command", message(info));
    }
    // Radar ranges no radar can have.
    for (float range : {std::numeric_limits<float>::quiet_NaN(), 0.0f, -1.0f}) {
        RadarPackage radar;
        radar.enabled = 1;
        radar.range = range;
        peer.send("radar", message(radar));
    }
    // An archive whose byte count exceeds its body, and one nobody asked for.
    peer.send("archive overlong", withName(ArchivePackage::kTypeId, "data\\profiles\\rover.xml",
                                           {1, 0x00, 0x10, 0x00, 0x00, 'a', 'b', 'c'}));
    peer.send("archive overlong", withName(ArchivePackage::kTypeId, "data\\x.xml", {1, 0xFF, 0xFF, 0xFF, 0xFF}));
    ArchivePackage unasked;
    unasked.archiveName = "data\\profiles\\never_asked.xml";
    unasked.found = 1;
    const char text[] = "<x/>";
    unasked.data.writeField(text, sizeof text - 1);
    peer.send("archive unasked", message(unasked));
    // A megabyte of name for the player itself, announced and as a rename.
    PlayerInfoPackage bigInfo;
    bigInfo.playerName.assign(1024 * 1024, 'n');
    bigInfo.playerHandle = player;
    peer.send("large player info", message(bigInfo));
    ChangePlayerName bigRename;
    bigRename.playerHandle = player;
    bigRename.playerName.assign(1024 * 1024, 'r');
    peer.send("large player rename", message(bigRename));
    // Scores of teams outside -1 to 5.
    for (int32_t team : {-2, 6, 1000, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        PlayerScorePackage score;
        score.playerHandle = static_cast<int32_t>(player);
        score.score = 3;
        score.team = team;
        peer.send("player score bad team", message(score));
        TeamScorePackage teamScore;
        teamScore.team = team;
        teamScore.score = 5;
        peer.send("team score bad team", message(teamScore));
    }
    sendMalformedContainers(peer);
    // The client's own packages cut short at each length.
    // (The current map is not among them: the first map named is the last
    // package a client takes from this host.)
    for (uint32_t typeId : {PlayerScorePackage::kTypeId, TeamScorePackage::kTypeId, ArchivePackage::kTypeId,
                            ChangeableInfoPackage::kTypeId, RadarPackage::kTypeId}) {
        Bytes whole;
        if (typeId == ArchivePackage::kTypeId) {
            whole = message(unasked);
        } else {
            net::netSystem* system = net::netSystem::instance();
            const auto package = system ? system->createPackage(typeId) : nullptr;
            if (!package) continue;
            whole = message(*package);
        }
        for (size_t length = 8; length < whole.size(); ++length)
            peer.send("truncated", Bytes(whole.begin(), whole.begin() + length));
    }
    // Last, the map to start: a name no map folder can have.
    CurrentMapPackage map;
    map.mapName = mapName;
    peer.send("current map", message(map));
}

// The game message in bytes as one peer sent them; null when they hold none.
std::unique_ptr<net::netPackage> decodeMessage(const Bytes& bytes)
{
    net::netBuffer buffer;
    if (!buffer.assign(bytes.data(), static_cast<uint32_t>(bytes.size()))) return nullptr;
    buffer.seek(0);
    return net::readMessage(buffer);
}

struct HostState {
    std::mutex mutex;
    std::condition_variable changed;
    struct Arrival {
        uint32_t player;
        Bytes bytes;
    };
    std::vector<Arrival> arrivals;
    std::set<uint32_t> present;
    std::set<uint32_t> left;
};

dplay8::HRESULT onHostMessage(void* context, uint32_t id, void* message)
{
    auto& state = *static_cast<HostState*>(context);
    std::lock_guard lock(state.mutex);
    if (id == dplay8::DPN_MSGID_RECEIVE) {
        const auto& m = *static_cast<dplay8::DPNMSG_RECEIVE*>(message);
        state.arrivals.push_back({m.dpnidSender, Bytes(m.pReceiveData, m.pReceiveData + m.dwReceiveDataSize)});
    } else if (id == dplay8::DPN_MSGID_CREATE_PLAYER) {
        state.present.insert(static_cast<dplay8::DPNMSG_CREATE_PLAYER*>(message)->dpnidPlayer);
    } else if (id == dplay8::DPN_MSGID_DESTROY_PLAYER) {
        state.left.insert(static_cast<dplay8::DPNMSG_DESTROY_PLAYER*>(message)->dpnidPlayer);
    }
    state.changed.notify_all();
    return dplay8::DPN_OK;
}

// Hosts a session named `name` on `port`, its messages going to `state`; prints
// "host 0x..." with the result, as the checks read it, and once hosting leaves the
// file "hosting" the checks wait for before they start the clients. Null when no
// session could be hosted.
std::unique_ptr<dplay8::Server> openSession(dplay8::EnetFactory& factory, HostState& state, uint32_t port,
                                            const char* name)
{
    dplay8::HRESULT result = 0;
    auto server = factory.createServer(result);
    if (!server) {
        std::printf("host 0x%08x\n", result);
        return nullptr;
    }
    server->Initialize(&state, &onHostMessage, 0);
    dplay8::DPN_APPLICATION_DESC description;
    description.dwFlags = dplay8::DPNSESSION_CLIENT_SERVER;
    std::memcpy(description.guidApplication.bytes, kApplicationGuid.data(), 16);
    description.dwMaxPlayers = 8;
    description.sessionName = dplay8::widen(name, 64);
    dplay8::Address device;
    device.SetSP(dplay8::CLSID_DP8SP_TCPIP);
    device.AddComponent("port", port);
    result = server->Host(description, device);
    std::printf("host 0x%08x\n", result);
    std::fflush(stdout);
    if (result != dplay8::DPN_OK) return nullptr;
    if (std::FILE* ready = std::fopen("hosting", "wb")) std::fclose(ready);
    return server;
}

int host(uint32_t port, size_t clients, int seconds)
{
    dplay8::EnetFactory factory;
    HostState state;
    const std::unique_ptr<dplay8::Server> server = openSession(factory, state, port, "hostile host");
    if (!server) return 3;

    std::set<uint32_t> served;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::unique_lock lock(state.mutex);
    while (std::chrono::steady_clock::now() < deadline) {
        // Every player that has told its name is answered, then sent the rest.
        std::vector<HostState::Arrival> arrivals;
        arrivals.swap(state.arrivals);
        lock.unlock();
        for (const auto& arrival : arrivals) {
            const auto package = decodeMessage(arrival.bytes);
            const uint32_t to = arrival.player;
            Peer toPlayer([&](const Bytes& bytes) {
                return server->SendTo(to, bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0, nullptr,
                                      dplay8::DPNSEND_GUARANTEED | dplay8::DPNSEND_SYNC);
            });
            if (package && package->typeId() == WhoAmI::kTypeId) {
                YouAre answer;
                answer.playerHandle = to;
                toPlayer.send("you are", message(answer));
            }
            const auto* named = dynamic_cast<const SetPlayerName*>(package.get());
            if (named == nullptr || !served.insert(to).second) continue;
            std::printf("joined \"%s\" %u\n", named->playerName.c_str(), to);
            PlayerInfoPackage info;
            info.playerName = named->playerName;
            info.playerHandle = to;
            toPlayer.send("player info", message(info));
            const bool longName = named->playerName.find("long") != std::string::npos;
            sendHostileAnswers(toPlayer, to, longName ? std::string(200, 'm') : "..\\..\\x");
            toPlayer.report();
        }
        lock.lock();
        bool allLeft = served.size() >= clients;
        for (uint32_t player : served) allLeft = allLeft && state.left.count(player) != 0;
        if (allLeft) break;
        state.changed.wait_for(lock, std::chrono::milliseconds(100));
    }
    for (uint32_t player : state.left) std::printf("left %u\n", player);
    lock.unlock();
    server->Close(0);
    std::printf("closed\n");
    std::fflush(stdout);
    return 0;
}

// ---------------------------------------------------------------- as a host that starts a game

std::string lowered(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The file a requested name means in the working folder, matched without
// regard to case as the game's data folder is; empty when there is none.
std::filesystem::path localFile(const std::string& name)
{
    namespace fs = std::filesystem;
    fs::path at = fs::current_path();
    std::stringstream parts(name);
    for (std::string part; std::getline(parts, part, '\\');) {
        if (part.empty() || part == "." || part == "..") return {};
        std::error_code error;
        fs::path found;
        for (const auto& entry : fs::directory_iterator(at, error))
            if (lowered(entry.path().filename().string()) == lowered(part)) found = entry.path();
        if (found.empty()) return {};
        at = found;
    }
    return std::filesystem::is_regular_file(at) ? at : std::filesystem::path();
}

std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The served projectile definitions with projectiles of values no reader may take.
std::string hostileDefinitions(std::string definitions)
{
    const std::string hostile =
        "\t<projectile name=\"hostile_minus_one\"><on_fire><spread multiplier=\"-1\">"
        "<raycast damage=\"nan\" range=\"9000\"/></spread></on_fire></projectile>\n"
        "\t<projectile name=\"hostile_million\"><on_fire><spread multiplier=\"1000000\">"
        "<raycast damage=\"inf\" range=\"1e30\"/></spread></on_fire></projectile>\n";
    const std::size_t end = definitions.rfind("</projectiles>");
    if (end == std::string::npos) return "<projectiles>\n" + hostile + "</projectiles>\n";
    return definitions.insert(end, hostile);
}

Bytes archive(const std::string& name, const std::string& bytes, bool found)
{
    ArchivePackage answer;
    answer.archiveName = name;
    answer.found = found ? 1 : 0;
    if (!bytes.empty()) answer.data.writeField(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return message(answer);
}

// The flood goes out at about 8 MB a second: the transport queues whatever it
// is given, and hundreds of megabytes queued at once outlast its own time
// limit for an acknowledgement, which would end the session on this side.
void floodPause(std::size_t bytes)
{
    std::this_thread::sleep_for(std::chrono::microseconds(bytes / 8));
}

int hostGame(uint32_t port, int seconds, bool flood)
{
    dplay8::EnetFactory factory;
    HostState state;
    const std::unique_ptr<dplay8::Server> server = openSession(factory, state, port, "hostile game");
    if (!server) return 3;

    std::set<uint32_t> named, driving;
    std::map<uint32_t, Peer> peers;
    const auto peerOf = [&](uint32_t to) -> Peer& {
        return peers.try_emplace(to, [&server, to](const Bytes& bytes) {
                       return server->SendTo(to, bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0, nullptr,
                                             dplay8::DPNSEND_GUARANTEED | dplay8::DPNSEND_SYNC);
                   }).first->second;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::unique_lock lock(state.mutex);
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<HostState::Arrival> arrivals;
        arrivals.swap(state.arrivals);
        lock.unlock();
        for (const auto& arrival : arrivals) {
            const auto package = decodeMessage(arrival.bytes);
            if (!package) continue;
            const uint32_t to = arrival.player;
            Peer& peer = peerOf(to);
            if (package->typeId() == WhoAmI::kTypeId) {
                YouAre answer;
                answer.playerHandle = to;
                peer.send("you are", message(answer));
            } else if (const auto* setName = dynamic_cast<const SetPlayerName*>(package.get())) {
                if (!named.insert(to).second) continue;
                std::printf("joined \"%s\" %u\n", setName->playerName.c_str(), to);
                PlayerInfoPackage info;
                info.playerName = setName->playerName;
                info.playerHandle = to;
                peer.send("player info", message(info));
                // Team counts no session has, then the map.
                for (int32_t teams : {-1, 7}) {
                    CurrentMapPackage map;
                    map.mapName = "sandpit";
                    map.teamCount = teams;
                    peer.send("current map bad team count", message(map));
                }
            } else if (const auto* request = dynamic_cast<const RequestArchivePackage*>(package.get())) {
                const std::string name = request->archiveName;
                const std::filesystem::path file = localFile(name);
                const bool pickups = lowered(name).ends_with("pickups.xml");
                if (flood && pickups) {
                    // The answer and 49 more, each over what a client takes.
                    const std::string big(4 * 1024 * 1024 + 1, 'o');
                    for (int i = 0; i < 50; ++i) {
                        peer.send("archive over 4 MB", archive(name, big, true));
                        floodPause(big.size());
                    }
                    std::printf("served \"%s\" %zu\n", name.c_str(), big.size());
                    continue;
                }
                std::string bytes = file.empty() ? std::string() : fileBytes(file);
                if (lowered(name).ends_with("game_projectiles.xml")) bytes = hostileDefinitions(bytes);
                const bool found = !file.empty() || !bytes.empty();
                peer.send("archive", archive(name, bytes, found));
                std::printf("served \"%s\" %lld\n", name.c_str(), found ? static_cast<long long>(bytes.size()) : -1LL);
            } else if (package->typeId() == ReadyToPlay::kTypeId || package->typeId() == RespawnMe::kTypeId) {
                if (!driving.insert(to).second) continue;
                AddCarController car;
                car.playerHandle = to;
                car.car = "rover";
                car.driverName = "target";
                car.weapons[0] = "pulsegun";
                car.x = 12500.0f;
                car.z = -18500.0f;
                peer.send("car", message(car));
                // Hits of NaN and infinite damage on the client's own car.
                MessagePackage hits;
                for (float damage : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity()})
                    hits.addMessage(RangedHitMessage(1.0f, -1, static_cast<ObjectHandle>(to), 3, damage));
                hits.addMessage(DeathMessage(1.0f, static_cast<ObjectHandle>(to), -1,
                                             std::numeric_limits<float>::quiet_NaN(), 3));
                peer.send("hits not a number", message(hits));
                // The flood comes once the client plays: before, it would only
                // hold up the files the map start waits for.
                if (flood) {
                    const std::string megabyte(1024 * 1024, 'u');
                    for (int i = 0; i < 200; ++i) {
                        peer.send("archive unasked 1 MB",
                                  archive("data\\profiles\\unasked" + std::to_string(i) + ".xml", megabyte, true));
                        floodPause(megabyte.size());
                    }
                }
            }
            std::fflush(stdout);
        }
        lock.lock();
        bool allLeft = !named.empty();
        for (uint32_t player : named) allLeft = allLeft && state.left.count(player) != 0;
        if (allLeft) break;
        state.changed.wait_for(lock, std::chrono::milliseconds(100));
    }
    lock.unlock();
    for (const auto& [player, peer] : peers) peer.report();
    server->Close(0);
    std::printf("closed\n");
    std::fflush(stdout);
    return 0;
}

// ---------------------------------------------------------------- as a joined peer

// Joins the session at address:port with `password`, the host's messages going
// to `answers`; prints "connect 0x..." with the result. Null when it failed.
std::unique_ptr<dplay8::Client> joinSession(dplay8::EnetFactory& factory, Answers& answers, const std::string& address,
                                            uint32_t port, const std::string& password)
{
    dplay8::HRESULT result = 0;
    auto client = factory.createClient(result);
    if (!client) {
        std::printf("connect 0x%08x\n", result);
        return nullptr;
    }
    client->Initialize(&answers, &onMessage, 0);
    dplay8::DPN_APPLICATION_DESC description;
    std::memcpy(description.guidApplication.bytes, kApplicationGuid.data(), 16);
    if (!password.empty()) {
        description.dwFlags |= dplay8::DPNSESSION_REQUIREPASSWORD;
        description.password = dplay8::widen(password, 511);
    }
    dplay8::Address host;
    host.SetSP(dplay8::CLSID_DP8SP_TCPIP);
    host.AddComponent("hostname", dplay8::widen(address, 0xFFFF));
    host.AddComponent("port", port);
    dplay8::Address device;
    device.SetSP(dplay8::CLSID_DP8SP_TCPIP);
    result = client->Connect(description, host, device, nullptr, 0, 0, nullptr, dplay8::DPNCONNECT_SYNC);
    std::printf("connect 0x%08x\n", result);
    std::fflush(stdout);
    if (result != dplay8::DPN_OK) return nullptr;
    return client;
}

// A flood of valid chat lines from a joined player, with the time the host
// takes to answer a request before, during and after it.
int chat(const std::string& address, uint32_t port, const std::string& password, int lines, int seconds)
{
    net::netSystem system;
    system.applicationGuid = kApplicationGuid;
    registerGamePackages(system);
    dplay8::EnetFactory factory;
    Answers answers;
    const std::unique_ptr<dplay8::Client> client = joinSession(factory, answers, address, port, password);
    if (!client) return 3;
    Peer peer(*client);
    SetPlayerName name;
    name.playerName = "flooder";
    peer.send("name", message(name));

    const Bytes whoAmI = message(WhoAmI{});
    const auto timeAnswer = [&](int sent) {
        int asked = 0;
        {
            std::lock_guard lock(answers.mutex);
            asked = answers.youAre;
        }
        const auto start = std::chrono::steady_clock::now();
        peer.send("probe", whoAmI);
        std::unique_lock lock(answers.mutex);
        const bool answered = answers.changed.wait_for(lock, std::chrono::seconds(seconds), [&] {
            return answers.ended || answers.youAre > asked;
        }) && !answers.ended;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (answered)
            std::printf("answered after %d lines in %.3f s\n", sent, took.count());
        else
            std::printf("no answer after %d lines\n", sent);
        std::fflush(stdout);
    };
    timeAnswer(0);
    for (int line = 1; line <= lines; ++line) {
        TextMessage text;
        text.text = "line " + std::to_string(line) + " of a chat flood, long enough to wrap in the chat box";
        peer.send("chat", message(text));
        if (line == 1000 && lines > 1000) timeAnswer(line);
    }
    timeAnswer(lines);
    peer.report();
    {
        // Every line comes back relayed before the peer leaves.
        std::unique_lock lock(answers.mutex);
        answers.changed.wait_for(lock, std::chrono::seconds(seconds),
                                 [&] { return answers.ended || answers.chatLines >= lines; });
        std::printf("chat relayed %d\n", answers.chatLines);
        if (answers.ended) std::printf("ended 0x%08x\n", answers.reason);
    }
    client->Close(0);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "host-game") {
        net::netSystem system;
        registerGamePackages(system);
        return hostGame(static_cast<uint32_t>(std::stoul(argv[2])), std::stoi(argv[3]), std::string(argv[4]) == "flood");
    }
    if (argc == 5 && std::string(argv[1]) == "host") {
        net::netSystem system;
        registerGamePackages(system);
        return host(static_cast<uint32_t>(std::stoul(argv[2])), std::stoul(argv[3]), std::stoi(argv[4]));
    }
    if (argc == 7 && std::string(argv[1]) == "chat")
        return chat(argv[2], static_cast<uint32_t>(std::stoul(argv[3])), argv[4], std::stoi(argv[5]), std::stoi(argv[6]));
    if (argc != 6 || std::string(argv[1]) != "join") {
        std::fprintf(stderr, "usage: hostile_peer join <address> <port> <password> <seconds>\n"
                             "       hostile_peer chat <address> <port> <password> <lines> <seconds>\n"
                             "       hostile_peer host <port> <clients> <seconds>\n"
                             "       hostile_peer host-game <port> <seconds> flood|quiet\n");
        return 2;
    }
    const std::string address = argv[2];
    const uint32_t port = static_cast<uint32_t>(std::stoul(argv[3]));
    const std::string password = argv[4];
    const int listenSeconds = std::stoi(argv[5]);

    net::netSystem system;
    system.applicationGuid = kApplicationGuid;
    registerGamePackages(system);

    dplay8::EnetFactory factory;
    Answers answers;
    const std::unique_ptr<dplay8::Client> client = joinSession(factory, answers, address, port, password);
    if (!client) return 3;

    Peer peer(*client);
    sendHostileMessages(peer, system);
    // A well-formed request last: its answer shows the host still serves.
    const Bytes whoAmI = message(WhoAmI{});
    peer.send("probe", whoAmI);
    peer.report();

    {
        std::unique_lock lock(answers.mutex);
        // Until the host has answered the last request and every whole file
        // request, or ended; the time only ends a wait on a host that never does.
        answers.changed.wait_for(lock, std::chrono::seconds(listenSeconds), [&] {
            return answers.ended || (answers.youAre > 0 && answers.namedFiles >= kFileRequests);
        });
    }
    client->Close(0);

    std::lock_guard lock(answers.mutex);
    int carStates = 0;
    const auto show = [&](const net::netPackage& package, size_t size) {
        std::printf("answer %s %zu\n", package.name().c_str(), size);
        if (const auto* archive = dynamic_cast<const ArchivePackage*>(&package))
            std::printf("file \"%s\" found %d\n", archive->archiveName.c_str(), archive->found);
        if (const auto* info = dynamic_cast<const PlayerInfoPackage*>(&package))
            std::printf("player \"%s\" %u\n", info->playerName.c_str(), info->playerHandle);
        if (package.typeId() == AbsoluteCarState::kTypeId) ++carStates;
        if (package.typeId() == YouAre::kTypeId) std::printf("probe %s\n", package.name().c_str());
    };
    for (const Bytes& bytes : answers.messages) {
        if (bytes.empty()) continue;
        const auto package = decodeMessage(bytes);
        if (!package) {
            std::printf("answer unknown %zu\n", bytes.size());
            continue;
        }
        show(*package, bytes.size());
        // The broadcast bundles its packages: each entry counts on its own.
        if (auto* collection = dynamic_cast<net::netCollectionPackage*>(package.get())) {
            net::netQueue entries;
            collection->unpack(entries);
            for (const net::netQueueEntry& entry : entries) {
                entry.buffer->seek(0);
                if (const auto inner = net::readMessage(*entry.buffer)) show(*inner, entry.buffer->size());
            }
        }
    }
    std::printf("car states %d\n", carStates);
    if (answers.ended) std::printf("ended 0x%08x\n", answers.reason);
    return 0;
}
