#pragma once
// The game packages that identify players and carry their names and chat.
// Every one is sent and handled under target id 0; bodies are their fields
// in order under the net buffer's field rules.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Source/net/netFieldPackage.h"

// A package with no body.
template <class Derived, uint32_t Id>
class EmptyPackage : public net::netFieldPackage<Derived, Id> {
public:
    template <class Self, class F>
    static void fields(Self&, F&&)
    {
    }
};

// Packages whose whole body is one player handle.
template <class Derived, uint32_t Id>
class PlayerHandlePackage : public net::netFieldPackage<Derived, Id> {
public:
    template <class Self, class F>
    static void fields(Self& self, F&& f)
    {
        f(self.playerHandle);
    }
    uint32_t playerHandle = 0;
};

// The server's sign that it is alive; one per broadcast that carries anything.
class HeartBeat : public EmptyPackage<HeartBeat, 0x36b41df9> {
public:
    std::string name() const override { return "HeartBeat"; }
};

// A client asks for its own player handle.
class WhoAmI : public EmptyPackage<WhoAmI, 0x538e4380> {
public:
    std::string name() const override { return "WhoAmI"; }
};

// A player asks to be given a car again.
class RespawnMe : public EmptyPackage<RespawnMe, 0x74b86aa7> {
public:
    std::string name() const override { return "RespawnMe"; }
};

// The server's answer to WhoAmI: the asking player's handle.
class YouAre : public PlayerHandlePackage<YouAre, 0x2efa5aa4> {
public:
    std::string name() const override { return "YouAre"; }
};

// A player left the session.
class RemovePlayerPackage : public PlayerHandlePackage<RemovePlayerPackage, 0x24b2177b> {
public:
    std::string name() const override { return "RemovePlayerPackage"; }
};

// The longest player name a session keeps, in bytes: the server cuts the
// names it is given to it, and a client cuts the names it is sent.
inline constexpr std::size_t kMaxPlayerNameLength = 32;

// A client's player name, sent once its connection completes.
class SetPlayerName : public net::netFieldPackage<SetPlayerName, 0x6d2a4057> {
public:
    std::string name() const override { return "SetPlayerName"; }
    template <class Self, class F>
    static void fields(Self& self, F&& f)
    {
        f(self.playerName);
    }
    std::string playerName;
};

// A name change: handle first, then the name.
class ChangePlayerName : public net::netFieldPackage<ChangePlayerName, 0x32440893> {
public:
    std::string name() const override { return "ChangePlayerName"; }
    template <class Self, class F>
    static void fields(Self& self, F&& f)
    {
        f(self.playerHandle);
        f(self.playerName);
    }
    uint32_t playerHandle = 0;
    std::string playerName;
};

// A player's name for the player list: the name first, then the handle.
class PlayerInfoPackage : public net::netFieldPackage<PlayerInfoPackage, 0x580e1cba> {
public:
    std::string name() const override { return "PlayerInfoPackage"; }
    template <class Self, class F>
    static void fields(Self& self, F&& f)
    {
        f(self.playerName);
        f(self.playerHandle);
    }
    std::string playerName;
    uint32_t playerHandle = 0;
};

// One chat line. Received lines are raised to upper case (ASCII letters
// only) and cut to kMaxReceivedLength bytes, so that a peer's megabyte of
// text cannot stall the list boxes that show it; the sender's text travels
// unchanged.
class TextMessage : public net::netFieldPackage<TextMessage, 0x255c2b39> {
public:
    static constexpr std::size_t kMaxReceivedLength = 255;

    std::string name() const override { return "TextMessage"; }
    template <class Self, class F>
    static void fields(Self& self, F&& f)
    {
        f(self.text);
    }
    void read(net::netBuffer& buffer) override;
    std::string text;
};

// A client's game world is ready; senders set `ready` to 1.
class ReadyToPlay : public net::netFieldPackage<ReadyToPlay, 0x50cc1967> {
public:
    std::string name() const override { return "ReadyToPlay"; }
    template <class Self, class F>
    static void fields(Self& self, F&& f)
    {
        f(self.ready);
    }
    uint8_t ready = 0;
};

// A client asks to join team 0 to 5, or -1 for none.
class JoinTeamPackage : public net::netFieldPackage<JoinTeamPackage, 0x31be5d41> {
public:
    std::string name() const override { return "JoinTeamPackage"; }
    template <class Self, class F>
    static void fields(Self& self, F&& f)
    {
        f(self.team);
    }
    int32_t team = 0;
};

// A client's car choice: the car profile, the primary weapon and the weapons
// of the sockets front_a, front_b, side_a, side_b and back_a.
class CarConfigPackage : public net::netFieldPackage<CarConfigPackage, 0x70c3197d> {
public:
    std::string name() const override { return "CarConfigPackage"; }
    template <class Self, class F>
    static void fields(Self& self, F&& f)
    {
        f(self.car);
        f(self.primaryWeapon);
        for (auto& weapon : self.weapons) f(weapon);
    }
    std::string car;
    std::string primaryWeapon;
    std::string weapons[5];
};
