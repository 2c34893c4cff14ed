// A host in another process and a client here exchange packages over
// 127.0.0.1 (the host program is built next to this test).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Source/net/netClient.h"
#include "Source/net/netEvents.h"
#include "tests/net/enet_support.h"
#include "tests/net/net_support.h"

namespace {

using nettest::WordPackage;

struct Replies {
    void on(net::netPackage* p) { values.push_back(static_cast<WordPackage*>(p)->value); }
    std::vector<uint32_t> values;
};

class TwoProcesses : public nettest::NetFixture {};

TEST_F(TwoProcesses, ClientHereTalksToAHostInAnotherProcess)
{
    FILE* other = ::popen(NET_PEER_PROCESS, "r");
    ASSERT_NE(other, nullptr);
    unsigned port = 0;
    ASSERT_EQ(std::fscanf(other, "%u", &port), 1);
    ASSERT_NE(port, 0u);
    {
        system.applicationGuid = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
        system.port = port;
        nettest::LoopbackFactory factory;
        net::netClient client;
        Replies replies;
        client.addHandler(WordPackage::kTypeA, 0, &replies, &Replies::on);
        ASSERT_EQ(client.create(), dplay8::DPN_OK);
        ASSERT_TRUE(client.connect("127.0.0.1", 0, nullptr, nullptr));
        for (uint32_t i = 0; i < 20; ++i) {
            WordPackage w(WordPackage::kTypeA, 100 * i);
            client.send(w, nullptr, 0);
        }
        ASSERT_TRUE(nettest::pumpUntil({&client}, [&] { return replies.values.size() == 20; }));
        for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(replies.values[i], 100 * i + 1);
        client.close();  // the other process ends when its player leaves
    }
    const int status = ::pclose(other);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
