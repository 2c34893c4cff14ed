// The other process of the two-process test: hosts a session on 127.0.0.1,
// prints its port, answers every word package with the word plus one and
// exits 0 when its one player leaves (1 on any failure or after 20 s).
#include <chrono>
#include <cstdio>
#include <thread>

#include "Source/net/netEvents.h"
#include "Source/net/netHost.h"
#include "tests/net/enet_support.h"
#include "tests/net/net_support.h"

namespace {

struct Echo {
    void onWord(net::netPackage* p)
    {
        auto& w = *static_cast<nettest::WordPackage*>(p);
        nettest::WordPackage reply(nettest::WordPackage::kTypeA, w.value + 1, w.text);
        host->sendTo(w.senderId, reply, nullptr, 0);
    }
    void onLeft(net::netPackage*) { left = true; }
    net::netHost* host = nullptr;
    bool left = false;
};

}  // namespace

int main()
{
    net::netSystem system;
    system.registerPackage(nettest::WordPackage::kTypeA, &nettest::makeWord<nettest::WordPackage::kTypeA>);
    system.setHostName("Other Process");
    system.applicationGuid = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    nettest::LoopbackFactory factory;
    net::netHost host;
    Echo echo{&host};
    host.addHandler(nettest::WordPackage::kTypeA, 0, &echo, &Echo::onWord);
    host.addHandler(net::kDestroyPlayerTypeId, 0, &echo, &Echo::onLeft);
    if (host.init() != dplay8::DPN_OK || !host.host()) return 1;
    std::printf("%u\n", factory.hostedPort());
    std::fflush(stdout);
    const bool left = nettest::pumpUntil({&host}, [&] { return echo.left; }, 20.0);
    return left ? 0 : 1;
}
