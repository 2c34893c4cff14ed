#pragma once
// The scripted transport back end for the connection manager's tests.

#include <cstdint>
#include <functional>
#include <memory>

#include "tests/net/fake_dplay8.h"

namespace conntest {

// The scripted back end (one state for the server and the client objects),
// whose client also tells `onSend` of every message it sends, on the sending
// thread, so a test can answer as a server would.
class ScriptedFactory : public dplay8::Factory {
public:
    using SendHook = std::function<void(const std::uint8_t* bytes, std::uint32_t size)>;
    class Client : public nettest::FakeClient {
    public:
        Client(nettest::FakeState& state, const SendHook& hook) : FakeClient(state), hook_(hook) {}
        dplay8::HRESULT Send(const uint8_t* bytes, uint32_t size, uint32_t timeout, dplay8::Context context,
                             dplay8::DPNHANDLE* handle, uint32_t flags) override
        {
            const dplay8::HRESULT result = FakeClient::Send(bytes, size, timeout, context, handle, flags);
            if (hook_) hook_(bytes, size);
            return result;
        }

    private:
        const SendHook& hook_;
    };

    ScriptedFactory() { dplay8::setFactory(this); }
    ~ScriptedFactory() override { dplay8::setFactory(nullptr); }
    std::unique_ptr<dplay8::Server> createServer(dplay8::HRESULT& result) override
    {
        result = state.createResult;
        return result == dplay8::DPN_OK ? std::make_unique<nettest::FakeServer>(state) : nullptr;
    }
    std::unique_ptr<dplay8::Client> createClient(dplay8::HRESULT& result) override
    {
        result = state.createResult;
        return result == dplay8::DPN_OK ? std::make_unique<Client>(state, onSend) : nullptr;
    }

    nettest::FakeState state;
    SendHook onSend;
};

}  // namespace conntest
