#pragma once

// A map for pickups: the test world with the fake object manager (which
// makes real PickUp objects once the manager registers their class), a fake
// terrain, effect and projectile managers, the offline connection manager
// (switched to host or client by a test) and the real message router. The
// pickup definitions are written by each test.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/RuleBook.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/MessageReceiver.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "Source/InGame/Object/weapons/PickUp.h"
#include "Source/InGame/Object/weapons/PickUpManager.h"
#include "Source/InGame/Object/weapons/PickUpState.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/Server.h"
#include "engine/io/file_archive_locator.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"
#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/script.h"
#include "engine/script/scriptable.h"
#include "engine/script/string_value.h"
#include "tests/fakes/Car/FakeCar.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/Landscape/FakeLandscape.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/fakes/Multiplayer/FakeServer.h"
#include "tests/fakes/effects/FakeEffects.h"
#include "tests/fakes/weapons/FakeProjectiles.h"
#include "tests/support/memory_data_store.h"

namespace pickup_test {

// The local player's driver: answers the interactive driver's class id.
class PlayerDriver : public FakeDriver {
public:
    using FakeDriver::FakeDriver;
    bool is_a(std::uint32_t id) const override
    {
        return id == class_id::InteractiveController || FakeDriver::is_a(id);
    }
};

// The scripts' "Log" object: Log.add(values...) records the values' texts
// joined by blanks, one entry per call.
class ScriptLog final : public qrn::Scriptable {
public:
    std::string name() const override { return "Log"; }
    void bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) override
    {
        Scriptable::bind(scope, members);
        members.method("add", this, &ScriptLog::add);
    }
    std::vector<std::string> entries;

private:
    qrn::ValueHandle add(qrn::ValueList& arguments)
    {
        std::string entry;
        for (const qrn::ValueHandle& argument : arguments) {
            if (!entry.empty()) entry += ' ';
            if (argument->is_a(qrn::String::type_id))
                entry += static_cast<const qrn::String&>(*argument).text();
            else if (argument->is_a(qrn::NumberValue::type_id))
                entry += std::to_string(static_cast<const qrn::NumberValue&>(*argument).integer_value());
            else
                entry += "?";
        }
        entries.push_back(entry);
        return qrn::Void::instance();
    }
};

// A script of text that can use the "Log" object.
inline std::unique_ptr<qrn::Script> load_script(const std::string& text, ScriptLog& log)
{
    auto script = std::make_unique<qrn::Script>();
    script->add_scriptable(&log);
    qrn::Archive archive = corvane_test::fixed_archive("test.qsf", text);
    script->load(archive);
    return script;
}

// Keeps a copy of every pickup message the router hands out.
struct MessageLog : MessageReceiver {
    std::vector<PickUpMessage> taken;
    std::vector<SpawnPickUpMessage> spawned;
    std::vector<RemovePickUpMessage> removed;
    void on_pickup(PickUpMessage& message) override { taken.push_back(message); }
    void on_spawn_pickup(SpawnPickUpMessage& message) override { spawned.push_back(message); }
    void on_remove_pickup(RemovePickUpMessage& message) override { removed.push_back(message); }
};

// "<pickups>" around the given elements.
inline std::string definitions(const std::string& elements) { return "<pickups>" + elements + "</pickups>"; }

struct Field {
    // The objects' updates measure their distance to the current camera.
    qrn::RenderingEnvironment environment;
    qrn::Camera camera;
    ConnectionManager connection;
    MessageRouter router;
    GameWorld world;
    qrn::FileArchiveLocator locator;
    Landscape landscape{locator, &world};
    EffectManager effects{&world};
    ProjectileManager projectiles{&world};
    std::unique_ptr<Server> server;
    std::unique_ptr<RuleBook> rules;
    std::unique_ptr<PickUpManager> pickups;
    MessageLog messages;
    // Drivers added with add_driver; the play field owns them.
    std::vector<CarController*> drivers;
    std::vector<AmmoBox*> boxes;

    Field()
    {
        test_world::install_object_manager(world.playfield(), std::make_unique<ObjectManager>(&landscape));
        auto& field = test_world::state(world.playfield());
        field.landscape = &landscape;
        field.effect_manager = &effects;
        field.projectile_manager = &projectiles;
        fake_projectiles().types = {"rocket"};
        fake_projectiles().ammo_types = {"bullets", "shells"};
        fake_projectiles().ammo_max = {100, 20};
        environment.camera = &camera;
        make_manager();
    }
    ~Field()
    {
        router.remove_receiver(&messages);
        pickups.reset();
        rules.reset();
        test_world::state(world.playfield()).pickup_manager = nullptr;
        for (AmmoBox* box : boxes) AmmoBox::destroy(box);
        environment.camera = nullptr;
    }

    // A new manager behind the rule book and the message log, which so see
    // every message before it.
    void make_manager()
    {
        pickups.reset();
        rules.reset();
        router.remove_receiver(&messages);
        rules = std::make_unique<RuleBook>(&world);
        router.add_receiver(&messages);
        pickups = std::make_unique<PickUpManager>(&world);
        test_world::state(world.playfield()).pickup_manager = pickups.get();
    }

    // Reads definitions (the elements inside the top element) into the manager.
    void load(const std::string& elements)
    {
        qrn::Archive archive = corvane_test::fixed_archive("pickups.xml", definitions(elements));
        pickups->load(archive);
    }

    // Switches the session: hosting makes the (fake) server, joining a client.
    void host()
    {
        fake(connection).state = ConnectionManager::kHosting;
        server = std::make_unique<Server>();
    }
    void join() { fake(connection).state = ConnectionManager::kConnected; }

    PickUpManager::State& state() { return TestAccess::state(*pickups); }
    ObjectManager::State& objects() { return fake(*world.playfield().object_manager()); }
    fake_landscape::Terrain& terrain() { return fake_landscape::terrain(landscape); }
    ProjectileManager::State& fake_projectiles() { return TestAccess::state(projectiles); }
    EffectManager::State& fake_effect_log() { return fake_effects::state(effects); }

    void set_time(float t) { test_world::state(world).game_time = t; }
    float now() { return world.game_time(); }

    // A driver at position with health (of max_health) and radius 50, with
    // an ammunition box and nitro of its own; the play field owns it.
    template <class Driver = FakeDriver>
    Driver& add_driver(const qrn::Vector3& position, float health = 100.0f, float max_health = 100.0f)
    {
        auto driver = std::make_unique<Driver>(&world, max_health);
        Driver& kept = *driver;
        kept.set_health(health);
        fake_driver::state(kept).position = position;
        fake_driver::state(kept).radius = 50.0f;
        AmmoBox* box = projectiles.create_ammo_box();
        boxes.push_back(box);
        fake_car::state(*kept.car()).ammo_box = box;
        kept.car()->nr_nitro = 5;
        world.playfield().add_car(std::move(driver));
        drivers.push_back(&kept);
        return kept;
    }

    // One frame at game time t: the manager's update, then the router's delivery.
    void frame(float t)
    {
        set_time(t);
        pickups->update();
        router.flush();
    }

    // Hands the manager a spawn message as the router would; the new pickup
    // (null when none was made).
    PickUp* spawn(int type, const qrn::Vector3& position, bool silent = false, bool dropped = false,
                  std::int32_t origin = -1)
    {
        SpawnPickUpMessage message;
        message.time = now();
        message.type_index = type;
        message.dropped = dropped ? 1 : 0;
        message.silent = silent ? 1 : 0;
        message.position = position;
        message.origin = origin;
        message.pickup_id = ++spawned_ids;
        const std::size_t before = state().live.size();
        pickups->on_spawn_pickup(message);
        return state().live.size() > before ? state().live.back().pickup : nullptr;
    }
    std::int32_t spawned_ids = 1000;

    // The live pickups, in order.
    std::vector<PickUp*> live()
    {
        std::vector<PickUp*> out;
        for (const auto& record : state().live) out.push_back(record.pickup);
        return out;
    }
};

// The text of the error loading the definitions throws, or "" when they load.
inline std::string load_error(Field& f, const std::string& elements)
{
    try {
        f.load(elements);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

}  // namespace pickup_test
