#pragma once

#include <memory>
#include <vector>

namespace net {
class netIoInterface;
class netPackage;
}  // namespace net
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
    // Switches its package handler off when attached (the attached object
    // must still exist, or be detached first with attach(nullptr)); clears
    // the instance.
    ~MessageRouter();
    MessageRouter(const MessageRouter&) = delete;
    MessageRouter& operator=(const MessageRouter&) = delete;

    // The router, or null when none exists.
    static MessageRouter* instance();

    // Appends receiver (not owned) at the end, even when already listed.
    // Added while messages are being dispatched, it starts with the next message.
    void add_receiver(MessageReceiver* receiver);
    // Removes every occurrence, keeping the order of the others. Removed while
    // messages are being dispatched, it gets none of them from then on.
    void remove_receiver(MessageReceiver* receiver);
    // Offline: packs a copy of message for the next flush. In a session the
    // host's server takes it and a client drops it.
    void send(const Message& message);
    // Dispatches what was sent since the last flush, in send order, to every
    // receiver in list order; messages sent meanwhile wait for the next flush.
    // What a receiver throws leaves flush; the rest of that batch is dropped.
    void flush();
    // Registers the router as the handler of message packages on a session's
    // client object (null detaches). Attaching again to the same object
    // changes nothing; attaching elsewhere switches the former handler off.
    void attach(net::netIoInterface* client);
    // The handler: dispatches an arrived package to the receivers, as flush does.
    void on_package(MessagePackage& package);

    // The receivers in order; while messages are being dispatched, removed
    // ones stand as null entries until the dispatch ends.
    const std::vector<MessageReceiver*>& receivers() const;

    struct State;

private:
    friend struct TestAccess;
    // What the network object calls for a message package.
    void handle_package(net::netPackage* package);
    std::unique_ptr<State> state_;
};
