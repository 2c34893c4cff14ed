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
// Usage: hostile_peer join <address> <port> <password> <seconds to listen after>
// Exit 0 when the join worked, 2 on a bad command line, 3 when it failed.

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Source/InGame/Core/MessagePackage.h"
#include "Source/Multiplayer/Packages/ArchivePackages.h"
#include "Source/Multiplayer/Packages/GamePackages.h"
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
    } else if (id == dplay8::DPN_MSGID_TERMINATE_SESSION) {
        answers.ended = true;
        answers.reason = static_cast<dplay8::DPNMSG_TERMINATE_SESSION*>(message)->hResultCode;
    }
    answers.changed.notify_all();
    return dplay8::DPN_OK;
}

Bytes message(uint32_t typeId, uint32_t targetId, const Bytes& body)
{
    Bytes bytes(8);
    std::memcpy(bytes.data(), &typeId, 4);
    std::memcpy(bytes.data() + 4, &targetId, 4);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

Bytes message(const net::netPackage& package)
{
    net::netBuffer buffer(64);
    net::writeMessage(package, buffer);
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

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

class Peer {
public:
    Peer(dplay8::Client& client) : client_(client) {}

    void send(const std::string& what, const Bytes& bytes)
    {
        const dplay8::HRESULT result = client_.Send(bytes.empty() ? nullptr : bytes.data(),
                                                    static_cast<uint32_t>(bytes.size()), 0, 0, nullptr,
                                                    dplay8::DPNSEND_GUARANTEED | dplay8::DPNSEND_SYNC);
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
    dplay8::Client& client_;
    std::map<std::string, int> counts_;
};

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

    // Collections and game messages whose stated lengths exceed their bodies,
    // and one claiming 4 GB.
    for (uint32_t stated : {16u, 1000u, 0x7FFFFFFFu, 0xFFFFFFFFu})
        peer.send("collection", message(net::kCollectionTypeId, 0, words({stated, 3, 1, 2})));
    for (uint32_t stated : {16u, 1000u, 0xFFFFFFFFu})
        peer.send("message package", message(MessagePackage::kTypeId, 0, words({stated, 2, 1})));
    // A collection whose entry states more bytes than the collection holds.
    peer.send("collection", message(net::kCollectionTypeId, 0, words({16, 1, ReadyToPlay::kTypeId, 0, 400, 1})));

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

    // File requests that try to leave the data folder.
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6 || std::string(argv[1]) != "join") {
        std::fprintf(stderr, "usage: hostile_peer join <address> <port> <password> <seconds>\n");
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
    dplay8::HRESULT result = 0;
    auto client = factory.createClient(result);
    if (!client) {
        std::printf("connect 0x%08x\n", result);
        return 3;
    }
    Answers answers;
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
    if (result != dplay8::DPN_OK) return 3;

    Peer peer(*client);
    sendHostileMessages(peer, system);
    // A well-formed request last: its answer shows the host still serves.
    const Bytes whoAmI = message(WhoAmI{});
    peer.send("probe", whoAmI);
    peer.report();

    {
        std::unique_lock lock(answers.mutex);
        answers.changed.wait_for(lock, std::chrono::seconds(listenSeconds), [&] { return answers.ended; });
    }
    client->Close(0);

    std::lock_guard lock(answers.mutex);
    for (const Bytes& bytes : answers.messages) {
        net::netBuffer buffer;
        if (!buffer.assign(bytes.data(), static_cast<uint32_t>(bytes.size()))) continue;
        buffer.seek(0);
        const auto package = net::readMessage(buffer);
        const std::string name = package ? package->name() : "unknown";
        std::printf("answer %s %zu\n", name.c_str(), bytes.size());
        if (const auto* archive = dynamic_cast<const ArchivePackage*>(package.get()))
            std::printf("file \"%s\" found %d\n", archive->archiveName.c_str(), archive->found);
        if (package && package->typeId() == YouAre::kTypeId) std::printf("probe %s\n", name.c_str());
    }
    if (answers.ended) std::printf("ended 0x%08x\n", answers.reason);
    return 0;
}
