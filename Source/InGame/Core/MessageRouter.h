#pragma once

#include <memory>
#include <vector>

namespace net {
class netIoInterface;
}
class Message;
class MessagePackage;
class MessageReceiver;

// Delivers game messages from the parts that cause events to the receivers.
// One router exists for the whole program run (the application owns it).
// Delivery is always deferred: offline, sent messages are packed and handed
// out by flush at the end of the main-loop pass; in a session the host's
// server sends them and every program gets them back from the network.
// Main thread only.
class MessageRouter {
public:
    // Becomes the instance; no receivers; an empty pending package.
    MessageRouter();
    // Switches its package handler off when attached; clears the instance.
    ~MessageRouter();
    MessageRouter(const MessageRouter&) = delete;
    MessageRouter& operator=(const MessageRouter&) = delete;

    // The router, or null when none exists.
    static MessageRouter* instance();

    // Appends receiver (not owned) at the end, even when already listed.
    void add_receiver(MessageReceiver* receiver);
    // Removes every occurrence, keeping the order of the others.
    void remove_receiver(MessageReceiver* receiver);
    // Offline: packs a copy of message for the next flush. In a session the
    // host's server takes it and a client drops it.
    void send(const Message& message);
    // Dispatches what was sent since the last flush, in send order, to every
    // receiver in list order; messages sent meanwhile wait for the next flush.
    void flush();
    // Registers the router as the handler of message packages on a session's
    // client object (null detaches); attaching again to the same object changes nothing.
    void attach(net::netIoInterface* client);
    // The handler: dispatches an arrived package to the receivers.
    void on_package(MessagePackage& package);

    const std::vector<MessageReceiver*>& receivers() const;

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
