#pragma once

// A real object manager on a recording device over the fake terrain and the
// test world, with model folders written in the test and fake drivers as
// targets.

#include <memory>
#include <string>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/ObjectManagerState.h"
#include "Source/Landscape/WorldObjects.h"
#include "engine/io/file_archive_locator.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/Landscape/FakeLandscape.h"
#include "tests/fakes/support/TestAccess.h"
#include "tests/render/recording_device.h"
#include "tests/world_objects/world_support.h"

namespace map_test {

// A model whose level holds one drawn box and one collision box of edge 2 about its origin.
inline std::string crate_scene()
{
    return "<scene>\n  <material name=\"m\"/>\n"
           "  <model name=\"body\" primitive=\"box\" size=\"2 2 2\" materials=\"m\"/>\n"
           "  <model name=\"hit\" primitive=\"box\" size=\"2 2 2\" materials=\"m\"><text>box</text></model>\n"
           "</scene>\n";
}

// A pickup as the weapons code registers it: a rigid object of its own class id.
struct TestPickUp final : RigidObject3D {
    bool is_a(std::uint32_t id) const override { return id == class_id::PickUp || RigidObject3D::is_a(id); }
    std::uint32_t class_id() const override { return class_id::PickUp; }
};

// The aiming point of the player's car, which target queries skip.
struct AimPoint final : FakeDriver {
    explicit AimPoint(GameWorld* world) : FakeDriver(world) {}
    bool is_a(std::uint32_t id) const override { return id == class_id::AimTarget || FakeDriver::is_a(id); }
};

class Field {
public:
    Field() : world_(std::make_unique<GameWorld>()), landscape_(locator_, nullptr)
    {
        tree_.write_model("crate", "crate-a.QUORIN", crate_scene());
        tree_.index();
        auto manager = std::make_unique<ObjectManager>(&landscape_, device_);
        manager_ = manager.get();
        test_world::install_object_manager(world_->playfield(), std::move(manager));
        manager_->register_class(class_id::PickUp, [] { return new TestPickUp; });
    }
    ~Field()
    {
        drivers_.clear();
        world_.reset();
    }

    ObjectManager& manager() { return *manager_; }
    // Files written after construction join the data index with reindex.
    world_test::DataTree& tree() { return tree_; }
    void reindex() { tree_.index(); }
    ObjectManager::State& state() { return TestAccess::state(*manager_); }
    fake_landscape::Terrain& terrain() { return fake_landscape::terrain(landscape_); }

    // A created object of class_id standing at (its rigid body moved there for rigid classes).
    qrn::Object3D* object_at(std::uint32_t id, const qrn::Vector3& at, std::int32_t kind = 0)
    {
        qrn::Object3D* object = manager_->create_object("objects", "crate", id, false, false);
        if (auto* rigid = dynamic_cast<RigidObject3D*>(object)) rigid->body()->set_position({at.x, at.y, at.z});
        else object->set_position(at);
        object->update_transforms();
        manager_->set_object_kind(object, kind);
        return object;
    }
    // A static instance of the crate at the position, entered in the bounds.
    CollisionInstance& instance_at(const qrn::Vector3& at)
    {
        CollisionInstance* instance = manager_->add_collision_object("objects", "crate");
        instance->position = at;
        instance->bounding_radius = static_cast<CollisionObject3D&>(*instance->model->prototype).bounding_radius();
        manager_->extend_bounds(instance);
        return *instance;
    }
    // A fake driver of the given radius registered under a handle.
    FakeDriver& driver_at(const qrn::Vector3& at, float radius = 1.0f, bool aim_point = false)
    {
        auto driver = aim_point ? std::unique_ptr<FakeDriver>(std::make_unique<AimPoint>(world_.get()))
                                : std::make_unique<FakeDriver>(world_.get());
        CarController::State& s = fake_driver::state(*driver);
        s.position = at;
        s.transform.set_translation(at);
        s.radius = radius;
        return *drivers_.emplace_back(std::move(driver));
    }

private:
    world_test::DataTree tree_;
    qrn::testing::RecordingDevice device_;
    std::unique_ptr<GameWorld> world_;
    qrn::FileArchiveLocator locator_;
    Landscape landscape_;
    ObjectManager* manager_ = nullptr;
    std::vector<std::unique_ptr<FakeDriver>> drivers_;
};

}  // namespace map_test
