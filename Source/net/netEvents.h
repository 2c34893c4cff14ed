#pragma once
// The library's own packages: transport events turned into packages so that
// they reach the game through the same queue and handlers as received data.
// Bodies are their fields in order under the field rules of netBuffer.

#include <array>
#include <cstdint>
#include <string>

#include "Source/net/netFieldPackage.h"

namespace net {

constexpr uint32_t kEnumHostResponseTypeId = 0x158e7e00;
constexpr uint32_t kAsynOpCompleteTypeId = 0x0ec034ce;
constexpr uint32_t kConnectionCompleteTypeId = 0x425e2522;
constexpr uint32_t kSendCompleteTypeId = 0x0cdf7922;
constexpr uint32_t kTerminateSessionTypeId = 0x12f73639;
constexpr uint32_t kCreatePlayerTypeId = 0x299b294b;
constexpr uint32_t kDestroyPlayerTypeId = 0x779c332d;
constexpr uint32_t kClientInfoTypeId = 0x0abf1815;
constexpr uint32_t kCreateGroupTypeId = 0x05026ba2;
constexpr uint32_t kDestroyGroupTypeId = 0x4e8763b8;
constexpr uint32_t kAddPlayerToGroupTypeId = 0x14090739;
constexpr uint32_t kRemovePlayerFromGroupTypeId = 0x72936b76;
constexpr uint32_t kFrameTypeId = 0x458f38bc;

// Type ids of the event packages above. A peer may never send them.
constexpr std::array<uint32_t, 13> kEventTypeIds = {
    kEnumHostResponseTypeId,
    kAsynOpCompleteTypeId,
    kConnectionCompleteTypeId,
    kSendCompleteTypeId,
    kTerminateSessionTypeId,
    kCreatePlayerTypeId,
    kDestroyPlayerTypeId,
    kClientInfoTypeId,
    kCreateGroupTypeId,
    kDestroyGroupTypeId,
    kAddPlayerToGroupTypeId,
    kRemovePlayerFromGroupTypeId,
    kFrameTypeId,
};
bool isEventTypeId(uint32_t typeId);

// One host that answered a host enumeration.
class netEnumHostResponse : public netFieldPackage<netEnumHostResponse, kEnumHostResponseTypeId> {
public:
    std::string name() const override { return "netEnumHostResponse"; }
    template <class Self, class F>
    static void fields(Self& self, F&& f)
    {
        f(self.hostAddress);
        f(self.port);
        f(self.sessionName);
        f(self.pingMs);
        f(self.passwordRequired);
    }

    std::string hostAddress;
    std::string port;
    std::string sessionName;
    uint32_t pingMs = 0;
    uint8_t passwordRequired = 0;
    float lastSeen = 0.0f;  // in memory only: when the lobby last heard of the host
};

// Events of one word, of a group and player pair, or of an operation's
// handle and result share their bodies.
template <class Derived, uint32_t Id>
class netOneWordEvent : public netFieldPackage<Derived, Id> {
public:
    template <class Self, class F>
    static void fields(Self& self, F&& f)
    {
        f(self.word());
    }
};

template <class Derived, uint32_t Id>
class netGroupPlayerEvent : public netFieldPackage<Derived, Id> {
public:
    template <class Self, class F>
    static void fields(Self& self, F&& f)
    {
        f(self.groupId);
        f(self.playerId);
    }
    uint32_t groupId = 0;
    uint32_t playerId = 0;
};

template <class Derived, uint32_t Id>
class netResultEvent : public netFieldPackage<Derived, Id> {
public:
    template <class Self, class F>
    static void fields(Self& self, F&& f)
    {
        f(self.asyncHandle);
        f(self.result);
    }
    uint32_t asyncHandle = 0;
    uint32_t result = 0;
};

// An asynchronous transport operation finished.
class netAsynOpComplete : public netResultEvent<netAsynOpComplete, kAsynOpCompleteTypeId> {
public:
    std::string name() const override { return "netAsynOpComplete"; }
};

// A connection attempt finished; result 0 is success.
class netConnectionComplete : public netResultEvent<netConnectionComplete, kConnectionCompleteTypeId> {
public:
    std::string name() const override { return "netConnectionComplete"; }
};

// An asynchronous send finished.
class netSendComplete : public netResultEvent<netSendComplete, kSendCompleteTypeId> {
public:
    std::string name() const override { return "netSendComplete"; }
};

// The client's session ended (reason 1).
class netTerminateSession : public netOneWordEvent<netTerminateSession, kTerminateSessionTypeId> {
public:
    std::string name() const override { return "netTerminateSession"; }
    uint32_t& word() { return reason; }
    const uint32_t& word() const { return reason; }
    uint32_t reason = 0;
};

// A player joined the hosted session.
class netCreatePlayer : public netOneWordEvent<netCreatePlayer, kCreatePlayerTypeId> {
public:
    std::string name() const override { return "netCreatePlayer"; }
    uint32_t& word() { return playerId; }
    const uint32_t& word() const { return playerId; }
    uint32_t playerId = 0;
};

// A player left the hosted session: reason 1 normal, 2 connection lost,
// 3 session ended, 4 removed by the host.
class netDestroyPlayer : public netFieldPackage<netDestroyPlayer, kDestroyPlayerTypeId> {
public:
    std::string name() const override { return "netDestroyPlayer"; }
    template <class Self, class F>
    static void fields(Self& self, F&& f)
    {
        f(self.playerId);
        f(self.reason);
    }
    uint32_t playerId = 0;
    uint32_t reason = 1;
};

// A client's player name became known to the host.
class netClientInfo : public netFieldPackage<netClientInfo, kClientInfoTypeId> {
public:
    std::string name() const override { return "netClientInfo"; }
    template <class Self, class F>
    static void fields(Self& self, F&& f)
    {
        f(self.playerName);
    }
    std::string playerName;
};

// A player group was created; targetId carries the group context.
class netCreateGroup : public netOneWordEvent<netCreateGroup, kCreateGroupTypeId> {
public:
    std::string name() const override { return "netCreateGroup"; }
    uint32_t& word() { return groupId; }
    const uint32_t& word() const { return groupId; }
    uint32_t groupId = 0;
};

// A player group was destroyed.
class netDestroyGroup : public netOneWordEvent<netDestroyGroup, kDestroyGroupTypeId> {
public:
    std::string name() const override { return "netDestroyGroup"; }
    uint32_t& word() { return groupId; }
    const uint32_t& word() const { return groupId; }
    uint32_t groupId = 0;
};

// A player was added to a group.
class netAddPlayerToGroup : public netGroupPlayerEvent<netAddPlayerToGroup, kAddPlayerToGroupTypeId> {
public:
    std::string name() const override { return "netAddPlayerToGroup"; }
};

// A player was removed from a group.
class netRemovePlayerFromGroup : public netGroupPlayerEvent<netRemovePlayerFromGroup, kRemovePlayerFromGroupTypeId> {
public:
    std::string name() const override { return "netRemovePlayerFromGroup"; }
};

// Opens each frame of a recorded package file; made only by the package
// file, never through the factory map.
class netFrame : public netFieldPackage<netFrame, kFrameTypeId> {
public:
    std::string name() const override { return "netFrame"; }
    template <class Self, class F>
    static void fields(Self& self, F&& f)
    {
        f(self.reserved);
        f(self.recordCount);
        f(self.recordBytes);
    }
    uint32_t reserved = 0;  // always written as 0
    uint32_t recordCount = 0;
    uint32_t recordBytes = 0;
};

}  // namespace net
