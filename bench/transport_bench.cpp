// The session transport on 127.0.0.1 (ENet back end, host and client in one
// process, the main thread delivering as the game does): the round trip of a
// 128-byte message and its reply, and one-way throughput of 128-byte and
// 1 MB messages.
#include <benchmark/benchmark.h>

#include <memory>
#include <new>
#include <vector>

#include "Source/net/netClient.h"
#include "Source/net/netEvents.h"
#include "Source/net/netHost.h"
#include "Source/net/netSystem.h"
#include "platform/dplay8/enet_factory.h"
#include "tests/net/enet_support.h"

namespace {

// A message of a given body size (header excluded).
class Blob : public net::netPackage {
public:
    static constexpr uint32_t kTypeId = 0x7e57b10b;
    explicit Blob(uint32_t size = 0) : bytes(size, 0x5A) {}
    uint32_t typeId() const override { return kTypeId; }
    void write(net::netBuffer& buffer) const override
    {
        buffer.write_bytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    void read(net::netBuffer& buffer) override
    {
        bytes.resize(buffer.remaining());
        buffer.read_bytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    std::vector<uint8_t> bytes;
};

std::unique_ptr<net::netPackage> makeBlob() { return std::unique_ptr<net::netPackage>(new (std::nothrow) Blob()); }

// A hosted session with its own client connected; the host echoes when asked.
class Session {
public:
    Session()
    {
        system.registerPackage(Blob::kTypeId, &makeBlob);
        host.addHandler(Blob::kTypeId, 0, this, &Session::onHostBlob);
        host.addHandler(net::kCreatePlayerTypeId, 0, this, &Session::onPlayer);
        client.addHandler(Blob::kTypeId, 0, this, &Session::onClientBlob);
        ok = host.init() == dplay8::DPN_OK && host.host();
        system.port = factory.hostedPort();
        ok = ok && client.create() == dplay8::DPN_OK && client.connect("127.0.0.1", 0, nullptr, nullptr);
        while (ok && player == 0) host.processAll();
    }
    ~Session()
    {
        client.close();
        host.close();
    }
    void onHostBlob(net::netPackage* p)
    {
        ++hostReceived;
        hostBytes += static_cast<Blob*>(p)->bytes.size();
        if (echo) host.sendTo(p->senderId, *p, nullptr, 0);
    }
    void onClientBlob(net::netPackage*) { ++clientReceived; }
    void onPlayer(net::netPackage* p) { player = static_cast<net::netCreatePlayer*>(p)->playerId; }

    net::netSystem system;
    nettest::LoopbackFactory factory;
    net::netHost host;
    net::netClient client;
    bool ok = false;
    bool echo = false;
    uint32_t player = 0;
    uint64_t hostReceived = 0;
    uint64_t hostBytes = 0;
    uint64_t clientReceived = 0;
};

// One 128-byte message to the host and its echo back.
void BM_RoundTrip128(benchmark::State& state)
{
    Session s;
    if (!s.ok) return state.SkipWithError("no loopback session");
    s.echo = true;
    Blob message(128);
    for (auto _ : state) {
        const uint64_t before = s.clientReceived;
        s.client.send(message, nullptr, 0);
        while (s.clientReceived == before) {
            s.host.processAll();
            s.client.processAll();
        }
    }
}
BENCHMARK(BM_RoundTrip128)->UseRealTime();

// Messages of `range(0)` bytes from the client to the host, `range(1)` per
// batch; the batch counts when all of it has been delivered.
void BM_OneWay(benchmark::State& state)
{
    Session s;
    if (!s.ok) return state.SkipWithError("no loopback session");
    Blob message(static_cast<uint32_t>(state.range(0)));
    const int64_t batch = state.range(1);
    for (auto _ : state) {
        const uint64_t target = s.hostReceived + batch;
        for (int64_t i = 0; i < batch; ++i) s.client.send(message, nullptr, 0);
        while (s.hostReceived < target) s.host.processAll();
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.SetBytesProcessed(state.iterations() * batch * state.range(0));
}
BENCHMARK(BM_OneWay)->Args({128, 1000})->Args({1 << 20, 8})->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
