#include "Source/InGame/Object/weapons/PickUp.h"

#include <array>
#include <cmath>
#include <string>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Object/weapons/PickUpState.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/Packages/WorldPackages.h"
#include "Source/Multiplayer/Server.h"
#include "Source/Physics/rigid_body.h"
#include "Source/net/netClient.h"
#include "Source/net/netHost.h"
#include "Source/net/netIoInterface.h"
#include "platform/win32/debug_output.h"

namespace {

// The body's state record is orientation (w, x, y, z), position, angular
// velocity, velocity; the package carries position, orientation, velocity,
// angular velocity. Index in the record of each package value:
constexpr std::array<int, pickup_state::kValues> kRecordIndex{4, 5, 6, 0, 1, 2, 3, 10, 11, 12, 7, 8, 9};

static_assert(pickup_state::kValues == PickUpStatePackage::kStateCount);

}  // namespace

void pickup_state::read_body(const CRigidBody& body, double out[pickup_state::kValues])
{
    std::array<double, CRigidBody::kStateSize> record{};
    body.get_state(record);
    for (int i = 0; i < pickup_state::kValues; ++i)
        out[i] = record[static_cast<std::size_t>(kRecordIndex[static_cast<std::size_t>(i)])];
}

bool pickup_state::write_body(CRigidBody& body, const double values[pickup_state::kValues])
{
    std::array<double, CRigidBody::kStateSize> record{};
    for (int i = 0; i < pickup_state::kValues; ++i) {
        if (!std::isfinite(values[i])) return false;
        record[static_cast<std::size_t>(kRecordIndex[static_cast<std::size_t>(i)])] = values[i];
    }
    // A zero rotation has no direction to normalise; the body reads it as the identity.
    return body.set_state(record);
}

PickUp::PickUp()
{
    contact = true;  // meets only the ground, the wheels and the static world
    body()->set_mass_properties({0.0, -4820.0, 0.0}, {153458.33333333334, 153458.33333333334, 153125.0}, 10.0);
    reset_body();
}

PickUp::~PickUp() { retire_handler(); }

void PickUp::register_class(ObjectManager& manager)
{
    manager.register_class(::class_id::PickUp, [] { return new PickUp; });
}

void PickUp::update_transforms()
{
    if (!active) return;
    RigidObject3D::update_transforms();

    // Pickups that roll or fall into a flagged area box go, with their on_remove.
    GameWorld* world = world_ != nullptr ? world_ : GameWorld::instance();
    if (world == nullptr) return;
    ObjectManager* objects = world->playfield().object_manager();
    MessageRouter* router = MessageRouter::instance();
    if (objects == nullptr || router == nullptr) return;
    const qrn::Vector3& at = position();
    for (const std::string& box : objects->areaboxes_at(at.x, at.y, at.z))
        if (objects->areabox_flag(box)) router->send(RemovePickUpMessage(world->game_time(), id, true));
}

void PickUp::take()
{
    active = false;
    // No force or gravity moves it while its removal is on its way.
    reset_body();
    body()->set_gravity({0.0, 0.0, 0.0});
}

void PickUp::apply_state(PickUpStatePackage& package)
{
    if (const Server* server = Server::instance(); server != nullptr && !server->isReplaying()) return;
    double values[PickUpStatePackage::kStateCount];
    package.getState(values);
    if (!pickup_state::write_body(*body(), values)) {
        win32::OutputDebugStringA("PickUp: state package for pickup " + std::to_string(id) +
                                  " holds a value that is not finite; dropped\n");
        return;
    }
    sync_from_body();
}

void PickUp::on_package(net::netPackage* package)
{
    auto* state = dynamic_cast<PickUpStatePackage*>(package);
    if (state == nullptr) {
        win32::OutputDebugStringA("PickUp: a package that is no pickup state reached pickup " + std::to_string(id) +
                                  "; dropped\n");
        return;
    }
    apply_state(*state);
}

void PickUp::listen(net::netIoInterface& client)
{
    retire_handler();
    handler_owner_ = &client;
    handler_ = client.addHandler(PickUpStatePackage::kTypeId, static_cast<std::uint32_t>(id), this, &PickUp::on_package);
}

void PickUp::retire_handler()
{
    if (handler_ == nullptr) return;
    // The handler lives as long as the interface that holds it; touch it only
    // while that interface is still one of the connection manager's.
    if (ConnectionManager* connection = ConnectionManager::instance()) {
        net::netIoInterface* client = connection->client();
        net::netIoInterface* host = connection->hostInterface();
        if (handler_owner_ == client || handler_owner_ == host) handler_->active = 0;
    }
    handler_ = nullptr;
    handler_owner_ = nullptr;
}
