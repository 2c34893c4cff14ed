#include "Source/InGame/Core/Messages.h"

#include "Source/InGame/Core/MessageReceiver.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/net/netBuffer.h"

RangedMissMessage::RangedMissMessage(float time_value, ObjectHandle shooter_handle)
    : NetworkMessage(time_value), shooter(shooter_handle)
{
}

RangedHitMessage::RangedHitMessage(float time_value, ObjectHandle shooter_handle, ObjectHandle target_handle,
                                   std::int32_t hit, float damage_value)
    : NetworkMessage(time_value), shooter(shooter_handle), target(target_handle), hit_kind(hit), damage(damage_value)
{
}

CloseHitMessage::CloseHitMessage(float time_value, ObjectHandle attacker_handle, ObjectHandle target_handle,
                                 std::int32_t value_word)
    : NetworkMessage(time_value), attacker(attacker_handle), target(target_handle), value(value_word)
{
}

DeathMessage::DeathMessage(float time_value, ObjectHandle victim_handle, ObjectHandle killer_handle, float damage_value,
                           std::int32_t hit)
    : NetworkMessage(time_value), victim(victim_handle), killer(killer_handle), damage(damage_value), hit_kind(hit)
{
}

ArmorBrokenMessage::ArmorBrokenMessage(float time_value, ObjectHandle object_handle)
    : NetworkMessage(time_value), object(object_handle)
{
}

PickUpMessage::PickUpMessage(float time_value, ObjectHandle collector_handle, std::int32_t id)
    : NetworkMessage(time_value), collector(collector_handle), pickup_id(id)
{
}

RemoveMessage::RemoveMessage(float time_value, ObjectHandle object_handle, bool call_die_flag)
    : NetworkMessage(time_value), object(object_handle), call_die(call_die_flag ? 1 : 0)
{
}

RemovePickUpMessage::RemovePickUpMessage(float time_value, std::int32_t id, bool flag_value)
    : NetworkMessage(time_value), pickup_id(id), flag(flag_value ? 1 : 0)
{
}

void RangedMissMessage::dispatch(MessageReceiver& receiver) { receiver.on_ranged_miss(*this); }
void RangedHitMessage::dispatch(MessageReceiver& receiver) { receiver.on_ranged_hit(*this); }
void CloseHitMessage::dispatch(MessageReceiver& receiver) { receiver.on_close_hit(*this); }
void DeathMessage::dispatch(MessageReceiver& receiver) { receiver.on_death(*this); }
void ArmorBrokenMessage::dispatch(MessageReceiver& receiver) { receiver.on_armor_broken(*this); }
void PickUpMessage::dispatch(MessageReceiver& receiver) { receiver.on_pickup(*this); }
void RemoveMessage::dispatch(MessageReceiver& receiver) { receiver.on_remove(*this); }
void SpawnPickUpMessage::dispatch(MessageReceiver& receiver) { receiver.on_spawn_pickup(*this); }
void RemovePickUpMessage::dispatch(MessageReceiver& receiver) { receiver.on_remove_pickup(*this); }

std::unique_ptr<NetworkMessage> make_message(std::uint8_t kind)
{
    switch (kind) {
        case RangedMissMessage::kKind:
            return std::make_unique<RangedMissMessage>();
        case RangedHitMessage::kKind:
            return std::make_unique<RangedHitMessage>();
        case CloseHitMessage::kKind:
            return std::make_unique<CloseHitMessage>();
        case DeathMessage::kKind:
            return std::make_unique<DeathMessage>();
        case ArmorBrokenMessage::kKind:
            return std::make_unique<ArmorBrokenMessage>();
        case PickUpMessage::kKind:
            return std::make_unique<PickUpMessage>();
        case RemoveMessage::kKind:
            return std::make_unique<RemoveMessage>();
        case SpawnPickUpMessage::kKind:
            return std::make_unique<SpawnPickUpMessage>();
        case RemovePickUpMessage::kKind:
            return std::make_unique<RemovePickUpMessage>();
        default:
            return nullptr;
    }
}

// ---- wire format ----
//
// Writing follows the buffer's field rule: a field the buffer cannot grow for
// is skipped. Reading stops at the first field whose bytes are not all there:
// that field and every later one keep their values (an object becomes -1), so
// a short body never lets a later, smaller field read bytes that belong to an
// earlier one. Object fields travel as network ids.

namespace {

std::int32_t to_network_id(ObjectHandle handle)
{
    ConnectionManager* connection = ConnectionManager::instance();
    return connection != nullptr ? connection->toNetworkId(static_cast<std::uint32_t>(handle)) : handle;
}

ObjectHandle from_network_id(std::int32_t id)
{
    ConnectionManager* connection = ConnectionManager::instance();
    return connection != nullptr ? connection->fromNetworkId(static_cast<std::uint32_t>(id)) : id;
}

class FieldWriter {
public:
    explicit FieldWriter(net::netBuffer& buffer) : buffer_(buffer) {}
    template <class T>
    FieldWriter& raw(const T& value)
    {
        buffer_.write(value);
        return *this;
    }
    FieldWriter& object(ObjectHandle handle) { return raw(to_network_id(handle)); }
    FieldWriter& vector(const qrn::Vector3& v) { return raw(v.x).raw(v.y).raw(v.z); }

private:
    net::netBuffer& buffer_;
};

class FieldReader {
public:
    explicit FieldReader(net::netBuffer& buffer) : buffer_(buffer) {}
    template <class T>
    FieldReader& raw(T& value)
    {
        if (complete_) complete_ = buffer_.read(value);
        return *this;
    }
    // A missing object becomes -1, whatever the field held before.
    FieldReader& object(ObjectHandle& handle)
    {
        std::int32_t id = 0;
        raw(id);
        handle = complete_ ? from_network_id(id) : kNoObject;
        return *this;
    }
    FieldReader& vector(qrn::Vector3& v) { return raw(v.x).raw(v.y).raw(v.z); }

private:
    net::netBuffer& buffer_;
    bool complete_ = true;
};

}  // namespace

void NetworkMessage::read(net::netBuffer& buffer) { FieldReader(buffer).raw(time); }
void NetworkMessage::write(net::netBuffer& buffer) const { FieldWriter(buffer).raw(time); }

void RangedMissMessage::read(net::netBuffer& buffer) { FieldReader(buffer).raw(time).raw(shooter); }
void RangedMissMessage::write(net::netBuffer& buffer) const { FieldWriter(buffer).raw(time).raw(shooter); }

void RangedHitMessage::read(net::netBuffer& buffer)
{
    FieldReader(buffer).raw(time).object(shooter).object(target).raw(damage).raw(hit_kind);
}

void RangedHitMessage::write(net::netBuffer& buffer) const
{
    FieldWriter(buffer).raw(time).object(shooter).object(target).raw(damage).raw(hit_kind);
}

void CloseHitMessage::read(net::netBuffer& buffer)
{
    FieldReader(buffer).raw(time).object(attacker).object(target).raw(value);
}

void CloseHitMessage::write(net::netBuffer& buffer) const
{
    FieldWriter(buffer).raw(time).object(attacker).object(target).raw(value);
}

void DeathMessage::read(net::netBuffer& buffer)
{
    FieldReader(buffer).raw(time).object(killer).object(victim).raw(damage).raw(hit_kind);
}

void DeathMessage::write(net::netBuffer& buffer) const
{
    FieldWriter(buffer).raw(time).object(killer).object(victim).raw(damage).raw(hit_kind);
}

void ArmorBrokenMessage::read(net::netBuffer& buffer) { FieldReader(buffer).raw(time).object(object); }
void ArmorBrokenMessage::write(net::netBuffer& buffer) const { FieldWriter(buffer).raw(time).object(object); }

void PickUpMessage::read(net::netBuffer& buffer) { FieldReader(buffer).raw(time).object(collector).raw(pickup_id); }

void PickUpMessage::write(net::netBuffer& buffer) const
{
    FieldWriter(buffer).raw(time).object(collector).raw(pickup_id);
}

void RemoveMessage::read(net::netBuffer& buffer) { FieldReader(buffer).raw(time).object(object).raw(call_die); }
void RemoveMessage::write(net::netBuffer& buffer) const { FieldWriter(buffer).raw(time).object(object).raw(call_die); }

void SpawnPickUpMessage::read(net::netBuffer& buffer)
{
    FieldReader(buffer)
        .raw(time)
        .raw(type_index)
        .raw(dropped)
        .raw(silent)
        .vector(position)
        .vector(velocity)
        .vector(impulse)
        .raw(pickup_id)
        .raw(origin);
}

void SpawnPickUpMessage::write(net::netBuffer& buffer) const
{
    FieldWriter(buffer)
        .raw(time)
        .raw(type_index)
        .raw(dropped)
        .raw(silent)
        .vector(position)
        .vector(velocity)
        .vector(impulse)
        .raw(pickup_id)
        .raw(origin);
}

void RemovePickUpMessage::read(net::netBuffer& buffer) { FieldReader(buffer).raw(time).raw(pickup_id).raw(flag); }
void RemovePickUpMessage::write(net::netBuffer& buffer) const
{
    FieldWriter(buffer).raw(time).raw(pickup_id).raw(flag);
}
