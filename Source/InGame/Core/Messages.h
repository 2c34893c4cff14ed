#pragma once

#include <cstdint>
#include <memory>

#include "Source/InGame/Core/ObjectHandle.h"
#include "engine/math/vector3.h"

namespace net {
class netBuffer;
}
class MessageReceiver;

// A game event: a shot that hit or missed, a death, a pickup collected,
// spawned or removed, an object removed from play. Senders build one on the
// stack and hand it to the router, which copies its bytes; receivers get it
// through the handler its kind selects. Every message has an exact byte
// layout, shared by every program of a network session.
class Message {
public:
    // The kind code: 2 to 10 for the concrete messages.
    virtual std::uint8_t kind() const = 0;
    virtual ~Message() = default;
    // Calls exactly one handler of receiver, the one of this kind, with this message.
    virtual void dispatch(MessageReceiver& receiver) = 0;
    // Reads the fields in wire order from the buffer's read position. Reading
    // stops at the first field whose bytes are not all there: it and the later
    // fields keep their values (objects among them become -1); nothing is read
    // past the end.
    virtual void read(net::netBuffer& buffer) = 0;
    // Appends the fields in wire order; a field the buffer cannot grow for is skipped.
    virtual void write(net::netBuffer& buffer) const = 0;

protected:
    Message() = default;
    Message(const Message&) = default;
    Message& operator=(const Message&) = default;
};

// A message with the game time of the program that made it.
class NetworkMessage : public Message {
public:
    float time = 0.0f;

    std::uint8_t kind() const override { return 1; }
    void read(net::netBuffer& buffer) override;
    void write(net::netBuffer& buffer) const override;

protected:
    NetworkMessage() = default;
    explicit NetworkMessage(float time_value) : time(time_value) {}
};

// Object fields travel as network ids (unless said "raw"). The default
// constructor gives what a message read from a truncated body keeps: objects
// -1, hit kinds and pickup ids -1, every other number 0.

class RangedMissMessage final : public NetworkMessage {
public:
    static constexpr std::uint8_t kKind = 2;
    ObjectHandle shooter = kNoObject;  // raw on the wire

    RangedMissMessage() = default;
    RangedMissMessage(float time, ObjectHandle shooter);
    std::uint8_t kind() const override { return kKind; }
    void dispatch(MessageReceiver& receiver) override;
    void read(net::netBuffer& buffer) override;
    void write(net::netBuffer& buffer) const override;
};

// Wire order: time, shooter, target, damage, hit kind.
class RangedHitMessage final : public NetworkMessage {
public:
    static constexpr std::uint8_t kKind = 3;
    ObjectHandle shooter = kNoObject;
    ObjectHandle target = kNoObject;
    std::int32_t hit_kind = -1;  // 0 unknown, 1 fall, 2 gib box, 3 + projectile index
    float damage = 0.0f;

    RangedHitMessage() = default;
    RangedHitMessage(float time, ObjectHandle shooter, ObjectHandle target, std::int32_t hit_kind, float damage);
    std::uint8_t kind() const override { return kKind; }
    void dispatch(MessageReceiver& receiver) override;
    void read(net::netBuffer& buffer) override;
    void write(net::netBuffer& buffer) const override;
};

class CloseHitMessage final : public NetworkMessage {
public:
    static constexpr std::uint8_t kKind = 4;
    ObjectHandle attacker = kNoObject;
    ObjectHandle target = kNoObject;
    std::int32_t value = 0;  // raw on the wire

    CloseHitMessage() = default;
    CloseHitMessage(float time, ObjectHandle attacker, ObjectHandle target, std::int32_t value);
    std::uint8_t kind() const override { return kKind; }
    void dispatch(MessageReceiver& receiver) override;
    void read(net::netBuffer& buffer) override;
    void write(net::netBuffer& buffer) const override;
};

// Wire order: time, killer, victim, damage, hit kind.
class DeathMessage final : public NetworkMessage {
public:
    static constexpr std::uint8_t kKind = 5;
    ObjectHandle victim = kNoObject;
    ObjectHandle killer = kNoObject;  // -1 for none
    float damage = 0.0f;
    std::int32_t hit_kind = -1;

    DeathMessage() = default;
    DeathMessage(float time, ObjectHandle victim, ObjectHandle killer, float damage, std::int32_t hit_kind);
    std::uint8_t kind() const override { return kKind; }
    void dispatch(MessageReceiver& receiver) override;
    void read(net::netBuffer& buffer) override;
    void write(net::netBuffer& buffer) const override;
};

class ArmorBrokenMessage final : public NetworkMessage {
public:
    static constexpr std::uint8_t kKind = 6;
    ObjectHandle object = kNoObject;

    ArmorBrokenMessage() = default;
    ArmorBrokenMessage(float time, ObjectHandle object);
    std::uint8_t kind() const override { return kKind; }
    void dispatch(MessageReceiver& receiver) override;
    void read(net::netBuffer& buffer) override;
    void write(net::netBuffer& buffer) const override;
};

class PickUpMessage final : public NetworkMessage {
public:
    static constexpr std::uint8_t kKind = 7;
    ObjectHandle collector = kNoObject;
    std::int32_t pickup_id = -1;  // raw on the wire

    PickUpMessage() = default;
    PickUpMessage(float time, ObjectHandle collector, std::int32_t pickup_id);
    std::uint8_t kind() const override { return kKind; }
    void dispatch(MessageReceiver& receiver) override;
    void read(net::netBuffer& buffer) override;
    void write(net::netBuffer& buffer) const override;
};

// The flag is one byte on the wire.
class RemoveMessage final : public NetworkMessage {
public:
    static constexpr std::uint8_t kKind = 8;
    ObjectHandle object = kNoObject;
    std::uint8_t call_die = 0;  // copied into the removed driver's call_die

    RemoveMessage() = default;
    RemoveMessage(float time, ObjectHandle object, bool call_die);
    std::uint8_t kind() const override { return kKind; }
    void dispatch(MessageReceiver& receiver) override;
    void read(net::netBuffer& buffer) override;
    void write(net::netBuffer& buffer) const override;
};

// Wire order: time, type, dropped, silent, position, velocity, impulse,
// pickup id, origin (the id before the origin).
class SpawnPickUpMessage final : public NetworkMessage {
public:
    static constexpr std::uint8_t kKind = 9;
    std::int32_t type_index = 0;
    std::uint8_t dropped = 0;  // 1 when a dying car drops it
    std::uint8_t silent = 0;   // 0 when built; the sender sets it
    qrn::Vector3 position;
    qrn::Vector3 velocity;
    qrn::Vector3 impulse;
    std::int32_t origin = 0;  // -1 for a pickup dropped by a car
    std::int32_t pickup_id = -1;

    SpawnPickUpMessage() = default;
    std::uint8_t kind() const override { return kKind; }
    void dispatch(MessageReceiver& receiver) override;
    void read(net::netBuffer& buffer) override;
    void write(net::netBuffer& buffer) const override;
};

class RemovePickUpMessage final : public NetworkMessage {
public:
    static constexpr std::uint8_t kKind = 10;
    std::int32_t pickup_id = -1;  // raw on the wire
    std::uint8_t flag = 0;

    RemovePickUpMessage() = default;
    RemovePickUpMessage(float time, std::int32_t pickup_id, bool flag);
    std::uint8_t kind() const override { return kKind; }
    void dispatch(MessageReceiver& receiver) override;
    void read(net::netBuffer& buffer) override;
    void write(net::netBuffer& buffer) const override;
};

// A default-built message of kind 2 to 10, ready to read; null for any other
// kind, so a reader refuses an unknown kind byte instead of dispatching it.
std::unique_ptr<NetworkMessage> make_message(std::uint8_t kind);
