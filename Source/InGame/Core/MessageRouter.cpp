#include "Source/InGame/Core/MessageRouter.h"

#include <algorithm>
#include <utility>

#include "Source/InGame/Core/MessagePackage.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/Server.h"
#include "Source/net/netIoInterface.h"

struct MessageRouter::State {
    // Messages sent since the last flush, packed.
    MessagePackage pending;
    // The batch a flush is handing out; its storage swaps with pending's, so
    // a steady game reuses both buffers instead of allocating per pass.
    MessagePackage delivering;
    std::vector<MessageReceiver*> receivers;
    net::netIoInterface* network = nullptr;
    std::vector<net::netIoPackageHandler*> handlers;  // ours on `network`, owned by it
    int dispatch_depth = 0;
    bool removed_while_dispatching = false;
};

namespace {

MessageRouter* the_router = nullptr;

}  // namespace

MessageRouter::MessageRouter() : state_(std::make_unique<State>()) { the_router = this; }

MessageRouter::~MessageRouter()
{
    attach(nullptr);
    if (the_router == this) the_router = nullptr;
}

MessageRouter* MessageRouter::instance() { return the_router; }

void MessageRouter::add_receiver(MessageReceiver* receiver) { state_->receivers.push_back(receiver); }

void MessageRouter::remove_receiver(MessageReceiver* receiver)
{
    State& s = *state_;
    if (s.dispatch_depth == 0) {
        std::erase(s.receivers, receiver);
        return;
    }
    // The list is being walked: blank the entries and drop them when the walk ends.
    for (MessageReceiver*& entry : s.receivers) {
        if (entry == receiver) {
            entry = nullptr;
            s.removed_while_dispatching = true;
        }
    }
}

void MessageRouter::send(const Message& message)
{
    ConnectionManager* connection = ConnectionManager::instance();
    if (connection != nullptr && connection->multiplayerActive()) {
        // Only the host decides events; what a client makes is dropped.
        if (Server* server = Server::instance()) server->postMessage(message);
        return;
    }
    state_->pending.addMessage(message);
}

namespace {

// Counts a dispatch in and out, also when a receiver throws, and lets the
// outermost one tidy the receiver list.
class DispatchScope {
public:
    DispatchScope(int& depth, bool& removed, std::vector<MessageReceiver*>& receivers)
        : depth_(depth), removed_(removed), receivers_(receivers)
    {
        ++depth_;
    }
    ~DispatchScope()
    {
        if (--depth_ > 0 || !removed_) return;
        std::erase(receivers_, nullptr);
        removed_ = false;
    }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

private:
    int& depth_;
    bool& removed_;
    std::vector<MessageReceiver*>& receivers_;
};

}  // namespace

void MessageRouter::flush()
{
    State& s = *state_;
    if (s.pending.messages.size() == 0) return;
    if (s.dispatch_depth > 0) {
        // A flush from inside a dispatch: the delivering batch is in use, so
        // this one goes through a copy of its own.
        MessagePackage batch;
        batch.messages = s.pending.messages;
        s.pending.messages.setSize(0);
        on_package(batch);
        return;
    }
    std::swap(s.pending.messages, s.delivering.messages);
    s.pending.messages.setSize(0);
    struct Emptied {
        net::netBuffer& buffer;
        ~Emptied() { buffer.setSize(0); }
    } emptied{s.delivering.messages};
    on_package(s.delivering);
}

void MessageRouter::attach(net::netIoInterface* client)
{
    State& s = *state_;
    if (client == s.network) return;
    // The object owns its handlers and frees the switched-off ones later.
    for (net::netIoPackageHandler* handler : s.handlers) handler->active = 0;
    s.handlers.clear();
    s.network = client;
    if (client != nullptr)
        s.handlers.push_back(client->addHandler(MessagePackage::kTypeId, 0, this, &MessageRouter::handle_package));
}

void MessageRouter::on_package(MessagePackage& package)
{
    State& s = *state_;
    DispatchScope scope(s.dispatch_depth, s.removed_while_dispatching, s.receivers);
    package.dispatchMessages(s.receivers);
}

void MessageRouter::handle_package(net::netPackage* package)
{
    if (auto* messages = dynamic_cast<MessagePackage*>(package)) on_package(*messages);
}

const std::vector<MessageReceiver*>& MessageRouter::receivers() const { return state_->receivers; }
