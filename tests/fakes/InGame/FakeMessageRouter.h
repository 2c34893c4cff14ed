#pragma once

#include <memory>
#include <vector>

#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"
#include "tests/fakes/support/CallLog.h"
#include "tests/fakes/support/TestAccess.h"

// The recording router: send stores a copy of the message; flush dispatches
// the stored copies in send order to every receiver in registration order
// (duplicates allowed); messages sent during a flush wait for the next one.
struct MessageRouter::State {
    CallLog log;
    std::vector<MessageReceiver*> receivers;
    std::vector<std::unique_ptr<Message>> pending;
    std::vector<std::unique_ptr<Message>> sent;  // every message ever sent, in order
    net::netIoInterface* attached = nullptr;
};

inline MessageRouter::State& fake(MessageRouter& router) { return TestAccess::state(router); }
