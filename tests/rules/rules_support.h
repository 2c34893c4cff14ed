#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Source/InGame/Core/MessageReceiver.h"
#include "Source/InGame/Core/Messages.h"

namespace rules_test {

// A message as one line of text: its kind's short name, its time and fields.
inline std::string describe(const char* kind, float time, std::initializer_list<double> fields)
{
    std::string out = kind;
    char number[32];
    std::snprintf(number, sizeof number, " t%g", static_cast<double>(time));
    out += number;
    for (double field : fields) {
        std::snprintf(number, sizeof number, " %g", field);
        out += number;
    }
    return out;
}

// Records every message it gets as "<tag>:<kind> t<time> <fields...>", where
// the tag names the receiver and, when set, the pass in which it arrived.
class Recorder : public MessageReceiver {
public:
    Recorder(std::vector<std::string>& log, std::string tag) : tag(std::move(tag)), log_(log) {}

    void on_remove_pickup(RemovePickUpMessage& m) override
    {
        add(describe("remove_pickup", m.time, {double(m.pickup_id), double(m.flag)}));
    }
    void on_spawn_pickup(SpawnPickUpMessage& m) override
    {
        add(describe("spawn_pickup", m.time, {double(m.type_index), double(m.pickup_id)}));
    }
    void on_remove(RemoveMessage& m) override { add(describe("remove", m.time, {double(m.object), double(m.call_die)})); }
    void on_pickup(PickUpMessage& m) override
    {
        add(describe("pickup", m.time, {double(m.collector), double(m.pickup_id)}));
    }
    void on_armor_broken(ArmorBrokenMessage& m) override { add(describe("armor", m.time, {double(m.object)})); }
    void on_death(DeathMessage& m) override
    {
        add(describe("death", m.time, {double(m.victim), double(m.killer), m.damage, double(m.hit_kind)}));
    }
    void on_close_hit(CloseHitMessage& m) override
    {
        add(describe("close", m.time, {double(m.attacker), double(m.target), double(m.value)}));
    }
    void on_ranged_hit(RangedHitMessage& m) override
    {
        add(describe("hit", m.time, {double(m.shooter), double(m.target), m.damage, double(m.hit_kind)}));
    }
    void on_ranged_miss(RangedMissMessage& m) override { add(describe("miss", m.time, {double(m.shooter)})); }

    std::string tag;

private:
    void add(std::string text) { log_.push_back(tag.empty() ? text : tag + ":" + text); }
    std::vector<std::string>& log_;
};

}  // namespace rules_test
