#pragma once
// A batch of game messages in one package: for each message its kind as one
// byte, then the message's own body. The router uses one as its queue of
// pending messages offline; the server broadcasts them in a session.

#include <cstdint>
#include <string>
#include <vector>

#include "Source/net/netBuffer.h"
#include "Source/net/netPackage.h"

class Message;
class MessageReceiver;

class MessagePackage : public net::netPackage {
public:
    static constexpr uint32_t kTypeId = 0x50b13d8b;
    // The line written to the net log when a batch holds an unknown kind.
    static constexpr const char* kBadKindLine = "\nFubar - dispatchMessages\n\n";

    std::string name() const override { return "MessagePackage"; }
    uint32_t typeId() const override { return kTypeId; }
    // The byte count of `messages`, then its bytes.
    void write(net::netBuffer& buffer) const override;
    // A count that is missing or larger than what remains leaves `messages`
    // as it was.
    void read(net::netBuffer& buffer) override;

    // Appends the message's kind byte and its body.
    void addMessage(const Message& message);
    // Reads the messages back in order and hands each to every receiver in
    // list order. A kind outside 2 to 10 writes kBadKindLine to the net log
    // and drops the rest of the batch.
    void dispatchMessages(const std::vector<MessageReceiver*>& receivers);
    // Lets `message` visit each receiver in list order, skipping null entries.
    // The list may change during the walk (it is read by index): entries
    // appended meanwhile do not get this message.
    static void deliver(const std::vector<MessageReceiver*>& receivers, Message& message);

    net::netBuffer messages;
};
