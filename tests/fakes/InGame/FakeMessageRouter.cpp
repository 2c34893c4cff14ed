#include "tests/fakes/InGame/FakeMessageRouter.h"

#include <algorithm>

#include "Source/net/netBuffer.h"

namespace {

MessageRouter* the_router = nullptr;

// A copy of message through its own bytes, so the copy is what a receiver would get.
std::unique_ptr<Message> copy_of(const Message& message)
{
    std::unique_ptr<NetworkMessage> copy = make_message(message.kind());
    if (copy == nullptr) return nullptr;
    net::netBuffer buffer;
    message.write(buffer);
    buffer.seek(0);
    copy->read(buffer);
    return copy;
}

}  // namespace

MessageRouter::MessageRouter() : state_(std::make_unique<State>()) { the_router = this; }

MessageRouter::~MessageRouter()
{
    if (the_router == this) the_router = nullptr;
}

MessageRouter* MessageRouter::instance() { return the_router; }

void MessageRouter::add_receiver(MessageReceiver* receiver)
{
    state_->log.add("add_receiver", receiver);
    state_->receivers.push_back(receiver);
}

void MessageRouter::remove_receiver(MessageReceiver* receiver)
{
    state_->log.add("remove_receiver", receiver);
    std::erase(state_->receivers, receiver);
}

void MessageRouter::send(const Message& message)
{
    state_->log.add("send", static_cast<int>(message.kind()));
    std::unique_ptr<Message> copy = copy_of(message);
    if (copy == nullptr) return;
    state_->sent.push_back(copy_of(message));
    state_->pending.push_back(std::move(copy));
}

void MessageRouter::flush()
{
    state_->log.add("flush");
    std::vector<std::unique_ptr<Message>> batch;
    batch.swap(state_->pending);
    for (const auto& message : batch) {
        const std::vector<MessageReceiver*> receivers = state_->receivers;
        for (MessageReceiver* receiver : receivers) message->dispatch(*receiver);
    }
}

void MessageRouter::attach(net::netIoInterface* client)
{
    state_->log.add("attach", client);
    state_->attached = client;
}

void MessageRouter::on_package(MessagePackage& package) { state_->log.add("on_package", &package); }

const std::vector<MessageReceiver*>& MessageRouter::receivers() const { return state_->receivers; }
