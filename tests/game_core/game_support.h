#pragma once

#include <memory>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/Target.h"
#include "Source/Landscape/ObjectManager.h"
#include "tests/fakes/GameWorld/TestWorld.h"

// A test world with an object manager installed, as during a loaded map.
struct LoadedMap {
    GameWorld world;
    LoadedMap() { test_world::install_object_manager(world.playfield(), std::make_unique<ObjectManager>(nullptr)); }
    ObjectManager& objects() { return *world.playfield().object_manager(); }
};

// The least concrete target: fixed answers to the abstract queries.
class PlainTarget : public Target {
public:
    explicit PlainTarget(GameWorld* world, float health = 100.0f) : Target(health, world) {}
    qrn::Vector3 where;
    qrn::Matrix matrix;
    const qrn::Vector3* position() const override { return &where; }
    const qrn::Matrix* transform() const override { return &matrix; }
    const qrn::Vector3* velocity() const override { return &where; }
    float speed() const override { return 0.0f; }
    float radius() const override { return 1.0f; }
    Clan* clan() const override { return nullptr; }
    bool is_hostile(Target*) const override { return true; }
};

// Stands in for a class the later folders build: answers its own id, then its base's.
template <class Base, std::uint32_t Id>
class StandIn : public Base {
public:
    using Base::Base;
    bool is_a(std::uint32_t id) const override { return id == Id || Base::is_a(id); }
};
