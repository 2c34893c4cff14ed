#pragma once

// A world for cars under test over the fake object manager (the rest of the
// world: car_world_base.h).

#include "tests/car/car_world_base.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"

namespace car_test {

// The car world over the fake object manager, whose models are plain nodes
// with the child nodes a test names.
class CarWorld : public CarWorldBase {
public:
    explicit CarWorld(std::vector<std::string> missing = {}) : CarWorldBase(std::move(missing))
    {
        test_world::install_object_manager(world.playfield(), std::make_unique<ObjectManager>(nullptr));
        for (std::uint32_t id : {class_id::CollisionObject3D, class_id::RigidObject3D, class_id::LODObject3D})
            objects().factories[id] = [this] { return make_object(); };
    }

    ObjectManager::State& objects() { return fake(*world.playfield().object_manager()); }

    // Child nodes that model files of this name get (chassis sockets, boxes, spawn points).
    std::map<std::string, std::vector<std::string>> model_nodes;
    qrn::Bounds chassis_bounds{{-150, -50, -80}, {150, 50, 80}, 180, 0};
    std::vector<std::unique_ptr<qrn::Object3D>> nodes;  // children of the made objects

private:
    qrn::Object3D* make_object()
    {
        // The model's name is the last argument pair of the create_object just logged.
        const Call& call = objects().log.calls().back();
        const std::string path = call.args.at(1);
        const std::string name = path.substr(path.find_last_of('\\') + 1);
        auto* object = new BoxedObject;
        object->set_name(name);
        object->box = chassis_bounds;
        if (const auto found = model_nodes.find(name); found != model_nodes.end())
            for (const std::string& node_name : found->second) {
                auto node = std::make_unique<qrn::Model>();
                node->set_name(node_name);
                node->set_parent(object);
                nodes.push_back(std::move(node));
            }
        return object;
    }
};

}  // namespace car_test
