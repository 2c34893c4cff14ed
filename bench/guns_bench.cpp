// A combat stress of mounted guns: 20 cars with two racks each firing a fixed
// cannon at 10 shots a second with case ejection, and 10 towers tracking
// moving targets, stepped at 1/64 s for 60 s of game time. Reported per step:
// the racks', the pool's and the projectile manager's time, and the heap
// allocations after the first 5 s.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "Source/InGame/Object/weapons/Tower.h"
#include "Source/InGame/Object/weapons/WeaponRack.h"
#include "bench/allocation_counter.h"
#include "tests/fakes/weapons/FakeArms.h"
#include "tests/guns/gun_field.h"

namespace {

constexpr float kStep = 1.0f / 64.0f;
constexpr int kWarmUpSteps = 5 * 64;
constexpr int kSteps = 60 * 64;

using Clock = std::chrono::steady_clock;

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void BM_CombatStress(benchmark::State& state)
{
    for (auto _ : state) {
        gun_test::GunField f;
        f.weapon("cannon", "gun_type: fixed_cannon\nprojectile_type: shell\nrate_of_fire: 10\njacket_type: brass\n",
                 gun_test::node("muzzle", "rootbox_firepos_a", "0 0 0") +
                     gun_test::node("eject", "rootbox_jacketdir_a", "0 0 0", "0 0 90"));
        f.index();
        f.field.context.jacket = true;
        // Case models are shared empty objects; the guns' own come from their files.
        auto load = f.field.objects().factories[class_id::LODObject3D];
        f.field.objects().factories[class_id::LODObject3D] = [&f, load]() -> qrn::Object3D* {
            const Call& call = f.field.objects().log.calls().back();
            if (call.args.at(0).find("ammo") != std::string::npos) return new LODObject3D;
            return load();
        };

        std::vector<std::unique_ptr<FakeAIDriver>> drivers;
        std::vector<std::unique_ptr<WeaponRack>> racks;
        for (int car = 0; car < 20; ++car) {
            drivers.push_back(std::make_unique<FakeAIDriver>(&f.field.world));
            for (int side = 0; side < 2; ++side) {
                auto rack = std::make_unique<WeaponRack>(&f.field.world, nullptr);
                qrn::Matrix place;
                place.set_translation({car * 50.0f, side * 10.0f, 0.0f});
                rack->set_transform(place);
                rack->set_owner(static_cast<Target*>(drivers.back().get())->handle());
                rack->set_sockets(1);
                rack->add_weapon_name("fixed_cannon");
                rack->add_gun("cannon");
                racks.push_back(std::move(rack));
            }
        }
        // The recording fake's call log would grow with every update.
        fake_arms::state(f.field.projectiles).quiet_updates = true;
        for (auto& producer : fake_arms::state(f.field.projectiles).issued) producer->shots.reserve(kSteps * 2);
        for (auto& producer : fake_arms::state(f.field.projectiles).issued) producer->boxes.reserve(kSteps * 2);

        std::vector<std::unique_ptr<qrn::Object3D>> nodes;
        std::vector<std::unique_ptr<weapon_test::StandingTarget>> targets;
        std::vector<std::unique_ptr<Tower>> towers;
        GunProperties turret;
        turret.base_speed = turret.gun_speed = 0.05f;
        turret.base_minangle = turret.gun_minangle = -3.2f;
        turret.base_maxangle = turret.gun_maxangle = 3.2f;
        for (int i = 0; i < 10; ++i) {
            nodes.push_back(std::make_unique<qrn::Object3D>());
            nodes.back()->set_position({i * 100.0f, 0.0f, 0.0f});
            nodes.back()->update_transforms();
            targets.push_back(std::make_unique<weapon_test::StandingTarget>(&f.field.world));
            towers.push_back(std::make_unique<Tower>(&f.field.world, -1, nodes.back().get(), nullptr));
            towers.back()->set_properties(turret);
            FirePosition muzzle;
            muzzle.position = {100.0f, 0.0f, 0.0f};
            towers.back()->add_fire_position(muzzle);
            towers.back()->next_fire_position();
            towers.back()->set_target(targets.back()->handle());
        }

        Clock::duration rack_time{}, pool_time{}, manager_time{};
        long allocations_before = 0;
        for (int step = 1; step <= kSteps; ++step) {
            const float now = step * kStep;
            f.field.set_time(now, kStep);
            if (step == kWarmUpSteps) allocations_before = corvane_bench::allocations.load();
            for (std::size_t i = 0; i < targets.size(); ++i)
                targets[i]->where = {1000.0f * std::cos(now + i), 1000.0f * std::sin(now + i), 50.0f};
            const auto t0 = Clock::now();
            for (auto& rack : racks) {
                rack->update();
                rack->current_gun()->fire();
            }
            for (auto& tower : towers) tower->update();
            const auto t1 = Clock::now();
            f.field.pool.update();
            const auto t2 = Clock::now();
            f.field.projectiles.update();
            const auto t3 = Clock::now();
            rack_time += t1 - t0;
            pool_time += t2 - t1;
            manager_time += t3 - t2;
        }
        const long allocations = corvane_bench::allocations.load() - allocations_before;
        state.counters["racks_us_per_step"] = micros(rack_time) / kSteps;
        state.counters["pool_us_per_step"] = micros(pool_time) / kSteps;
        state.counters["manager_us_per_step"] = micros(manager_time) / kSteps;
        state.counters["allocations_after_5s"] = static_cast<double>(allocations);
    }
}
BENCHMARK(BM_CombatStress)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
