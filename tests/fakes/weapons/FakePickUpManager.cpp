#include "tests/fakes/weapons/FakeArms.h"

#include <algorithm>

#include "Source/InGame/Core/MessagePackage.h"
#include "Source/InGame/Core/MessageRouter.h"

PickUpManager::PickUpManager(GameWorld*) : state_(std::make_unique<State>())
{
    if (MessageRouter* router = MessageRouter::instance()) router->add_receiver(this);
    ++fake_arms::live_pickup_managers;
}

PickUpManager::~PickUpManager()
{
    if (MessageRouter* router = MessageRouter::instance()) router->remove_receiver(this);
    --fake_arms::live_pickup_managers;
}

void PickUpManager::clear() { state_->log.add("clear"); }
void PickUpManager::load(qrn::Archive&) { state_->log.add("load"); }
void PickUpManager::update() { state_->log.add("update"); }

int PickUpManager::find_type(const std::string& name) const
{
    const auto found = std::find(state_->types.begin(), state_->types.end(), name);
    return found == state_->types.end() ? -1 : static_cast<int>(found - state_->types.begin());
}

void PickUpManager::spawn_pickup(int type, bool dropped, const qrn::Vector3* position, const qrn::Vector3* velocity,
                                 const qrn::Vector3* push, std::int32_t spawn_point_id)
{
    const qrn::Vector3 zero;
    state_->log.add("spawn_pickup", type, dropped, position ? *position : zero, velocity ? *velocity : zero,
                    push ? *push : zero, spawn_point_id);
}

void PickUpManager::apply_pickup(Target* taker, std::int32_t pickup_id)
{
    state_->log.add("apply_pickup", taker, pickup_id);
}

void PickUpManager::send_all_pickups(MessagePackage& package)
{
    state_->log.add("send_all_pickups", state_->to_send.size());
    for (const SpawnPickUpMessage& message : state_->to_send) package.addMessage(message);
}

void PickUpManager::on_spawn_pickup(SpawnPickUpMessage& message)
{
    state_->log.add("on_spawn_pickup", message.type_index, message.pickup_id);
}

void PickUpManager::on_remove_pickup(RemovePickUpMessage& message)
{
    state_->log.add("on_remove_pickup", message.pickup_id);
}
