#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Object/weapons/AmmoBox.h"
#include "Source/InGame/Object/weapons/ProjectileClasses.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "engine/io/zml_node.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/support/memory_data_store.h"
#include "tests/support/temp_folder.h"

// Test sub-producers filed under their own keywords, and a map with a
// projectile manager reading definition files written by the test.
namespace projectile_test {

using Log = std::vector<std::string>;

// Every produce call of the test kinds, as "<id>#<shot number>@<type>".
inline Log& produced()
{
    static Log log;
    return log;
}

// "test_mark": records its produce calls under its `id` attribute.
class Mark : public ProjectileClasses::ProjectileSubProducer {
public:
    using ProjectileSubProducer::ProjectileSubProducer;
    std::string id;
    void load(const qrn::ZMLNode& element, ProjectileClasses::DefinitionReader&) override
    {
        id = element.attribute("id");
    }
    void produce(const ProjectileShot*, const ProjectileClasses::ShotContext* context) override
    {
        produced().push_back(id + "#" + std::to_string(context->shot_number) + "@" +
                             std::to_string(context->projectile_type));
    }
};

// "test_list": runs the sub-producers of its `on_die` children after recording itself.
class List : public Mark {
public:
    using Mark::Mark;
    ProjectileClasses::SubProducers on_die;
    void load(const qrn::ZMLNode& element, ProjectileClasses::DefinitionReader& reader) override
    {
        Mark::load(element, reader);
        for (auto child = element.children_begin(); child != element.children_end(); ++child)
            if ((*child)->name() == "on_die") reader.read_list(**child, on_die);
    }
    void produce(const ProjectileShot* shot, const ProjectileClasses::ShotContext* context) override
    {
        Mark::produce(shot, context);
        for (auto* next : on_die) next->produce(shot, context);
    }
};

// "test_hit": the shared hit test along the shot (100 units, target kinds 1,
// 2 and 4) and, for a target, the hit report with `damage`.
class Hit : public ProjectileClasses::ProjectileSubProducer {
public:
    using ProjectileSubProducer::ProjectileSubProducer;
    float damage = 0.0f;
    void load(const qrn::ZMLNode& element, ProjectileClasses::DefinitionReader&) override
    {
        damage = ProjectileClasses::read_float(element, "damage", 1.0f);
    }
    void produce(const ProjectileShot* shot, const ProjectileClasses::ShotContext* context) override
    {
        const auto hit = ProjectileClasses::hit_test(*manager, shot->position, shot->direction, 100.0f, {1, 2, 4});
        if (hit.target != kNoObject) ProjectileClasses::report_hit(*manager, *context, hit.target, damage);
    }
};

// Files the test kinds while it lives.
struct TestKinds {
    TestKinds()
    {
        produced().clear();
        ProjectileClasses::register_sub_producer(
            "test_mark", [](ProjectileManager* m, const qrn::ZMLNode&) { return std::make_unique<Mark>(m); });
        ProjectileClasses::register_sub_producer(
            "test_list", [](ProjectileManager* m, const qrn::ZMLNode&) { return std::make_unique<List>(m); });
        ProjectileClasses::register_sub_producer(
            "test_hit", [](ProjectileManager* m, const qrn::ZMLNode&) { return std::make_unique<Hit>(m); });
    }
    ~TestKinds()
    {
        for (const char* keyword : {"test_mark", "test_list", "test_hit"})
            ProjectileClasses::unregister_sub_producer(keyword);
    }
};

// A loaded map with its projectile manager; linked files live in `folder`.
struct Map {
    TestKinds kinds;
    ConnectionManager connection;
    MessageRouter router;
    GameWorld world;
    corvane_test::TempFolder folder;
    ProjectileManager manager{&world};

    Map()
    {
        test_world::install_object_manager(world.playfield(), std::make_unique<ObjectManager>(nullptr));
        manager.set_definition_folder(folder.path().string());
    }

    // Loads definitions given as text (plain).
    void load(const std::string& text)
    {
        qrn::Archive archive = corvane_test::fixed_archive("game_projectiles.xml", text);
        manager.load(archive, false);
    }
};

}  // namespace projectile_test
