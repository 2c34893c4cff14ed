#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/RuleBook.h"
#include "Source/GameWorld/Statistics.h"
#include "Source/GameWorld/Team.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/MessagePackage.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Core/TeamMember.h"
#include "Source/InGame/Interface/HUD.h"
#include "Source/InGame/Object/weapons/FortParts.h"
#include "Source/InGame/Object/weapons/PickUpManager.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "engine/script/script.h"
#include "engine/script/script_context.h"
#include "engine/script/string_value.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/Interface/FakeInterface.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/fakes/weapons/FakeArms.h"
#include "tests/fakes/weapons/FakeFortParts.h"
#include "tests/support/memory_data_store.h"

// A match on the test world for the rule book's cases: actors of every kind
// the rules tell apart, a map script written by the case, the rule book and
// a receiver after it that logs, per pass, what was delivered, with handles
// shown as the actors' names.
namespace rules_scene {

using Log = std::vector<std::string>;

enum class Kind { Driver, AI, Player, HitBox, Cannon, Tower };
enum class Mode { Offline, FreeForAll, TeamGame };

struct Actor {
    Kind kind;
    std::string name;
    std::string clan;
    float health = 100;       // of a maximum of 100
    std::string car = "";     // the car name of a driver; "car" + name when empty
    int team = -1;            // team index to join, -1 for none
    int group = 0;
};

// Actor indices in a Send; the other values name an actor.
inline constexpr int kNone = -1;   // handle -1
inline constexpr int kStale = -2;  // the handle of an object that is gone

// One message sent before the first pass: 'h' ranged hit (shooter from,
// target to, damage value, hit kind extra), 'd' death (killer from, victim
// to), 'r' remove (object to, call-die flag extra), 'p' pickup (collector to,
// pickup id extra).
struct Send {
    char what;
    int from;
    int to;
    float value;
    int extra;
};

class Match;

// A driver of the rules' kinds: it answers an extra class id (the player's or
// the computer's driver) and logs set_attacker and on_hit_victim.
class Driver : public TeamMember {
public:
    Driver(GameWorld* world, const Actor& actor, std::uint32_t extra_id, Log& effects, Match& match);
    bool is_a(std::uint32_t id) const override { return (extra_id_ != 0 && id == extra_id_) || TeamMember::is_a(id); }
    void order(std::int32_t, std::int32_t, bool) override {}
    void set_attacker(ObjectHandle attacker) override;
    void on_hit_victim(Target* victim) override;

private:
    std::uint32_t extra_id_;
    Log& effects_;
    Match& match_;
};

// A target that is neither a driver nor a fort part.
class Tower : public Target {
public:
    Tower(GameWorld* world, Clan* clan) : Target(100.0f, world), clan_(clan) {}
    const qrn::Vector3* position() const override { return &where_; }
    const qrn::Matrix* transform() const override { return &matrix_; }
    const qrn::Vector3* velocity() const override { return &where_; }
    float speed() const override { return 0.0f; }
    float radius() const override { return 1.0f; }
    Clan* clan() const override { return clan_; }
    bool is_hostile(Target* other) const override
    {
        return clan_ == nullptr || clan_->is_enemy(other != nullptr ? other->clan() : nullptr);
    }

private:
    Clan* clan_;
    qrn::Vector3 where_;
    qrn::Matrix matrix_;
};

// Logs every delivered message as "<pass>:<kind> <names and values>".
class NamedRecorder : public MessageReceiver {
public:
    // Registers with the router when one exists.
    explicit NamedRecorder(Match& match);
    int pass = 0;
    void on_ranged_hit(RangedHitMessage& m) override;
    void on_death(DeathMessage& m) override;
    void on_remove(RemoveMessage& m) override;
    void on_pickup(PickUpMessage& m) override;

private:
    void add(const std::string& text) { log().push_back(std::to_string(pass) + ":" + text); }
    Log& log();
    Match& match_;
};

class Match {
public:
    ConnectionManager connection;
    MessageRouter router;
    GameWorld world;
    RuleBook rules{&world};
    Statistics statistics{&world};
    NamedRecorder recorder{*this};
    PickUpManager pickups{&world};
    HUD hud{nullptr, &world};
    std::vector<Target*> targets;                   // the actors in order
    std::vector<std::unique_ptr<Target>> fort_parts;  // towers and fort parts (drivers belong to the play field)
    std::map<ObjectHandle, std::string> names;
    ObjectHandle stale = kNoObject;
    Log delivered;
    Log effects;

    Match(Mode mode, const std::string& script_text) : mode_(mode)
    {
        PlayFieldDescription& field = world.playfield();
        test_world::install_object_manager(field, std::make_unique<ObjectManager>(nullptr));
        test_world::state(field).hud = &hud;
        test_world::state(field).pickup_manager = &pickups;
        {
            Tower gone(&world, nullptr);
            stale = gone.handle();
        }
        if (mode != Mode::Offline) {
            fake(connection).state = ConnectionManager::kConnected;
            fake(connection).team_play = mode == Mode::TeamGame;
        }
        if (!script_text.empty()) {
            auto script = std::make_unique<qrn::Script>();
            qrn::Archive archive = corvane_test::fixed_archive("map.qsf", script_text);
            script->load(archive);
            if (qrn::ValueHandle init = script->context()->lookup("init", false)) {
                qrn::ValueList none;
                init->call(none, init);
            }
            test_world::state(field).map_script = std::move(script);
        }
    }

    Target* add(const Actor& actor)
    {
        PlayFieldDescription& field = world.playfield();
        Clan* clan = field.clan_by_name(actor.clan);
        Target* target = nullptr;
        if (actor.kind == Kind::HitBox) {
            fort_parts.push_back(std::make_unique<FortHitBox>(&world, "model", nullptr, 100.0f, clan, actor.name, nullptr));
            target = fort_parts.back().get();
        } else if (actor.kind == Kind::Cannon) {
            fort_parts.push_back(
                std::make_unique<FortCannon>(&world, actor.name, nullptr, 100.0f, 50.0f, 1.0f, clan, nullptr));
            target = fort_parts.back().get();
        } else if (actor.kind == Kind::Tower) {
            fort_parts.push_back(std::make_unique<Tower>(&world, clan));
            target = fort_parts.back().get();
        } else {
            const std::uint32_t extra = actor.kind == Kind::AI       ? class_id::AIController
                                        : actor.kind == Kind::Player ? class_id::InteractiveController
                                                                     : 0u;
            auto driver = std::make_unique<Driver>(&world, actor, extra, effects, *this);
            driver->set_clan(clan);
            Driver* raw = driver.get();
            field.add_car(std::move(driver));
            if (actor.team >= 0) field.team(actor.team)->join(raw, actor.group);
            target = raw;
        }
        target->health = actor.health;
        targets.push_back(target);
        names[target->handle()] = actor.name;
        // In a session the handles travel as themselves.
        fake(connection).to_network[static_cast<std::uint32_t>(target->handle())] = target->handle();
        fake(connection).from_network[static_cast<std::uint32_t>(target->handle())] = target->handle();
        return target;
    }

    ObjectHandle handle_of(int index) const
    {
        if (index == kNone) return kNoObject;
        if (index == kStale) return stale;
        return targets.at(static_cast<std::size_t>(index))->handle();
    }

    std::string name_of(ObjectHandle handle) const
    {
        const auto found = names.find(handle);
        return found != names.end() ? found->second : "?";
    }

    // Sends the messages (offline through the router; in a session they
    // arrive from the host as one package), then runs the passes.
    void play(const std::vector<Send>& sends, int passes)
    {
        MessagePackage from_host;
        for (const Send& s : sends) {
            const float time = 1.0f;
            const ObjectHandle from = handle_of(s.from);
            const ObjectHandle to = handle_of(s.to);
            auto put = [&](const Message& message) {
                if (mode_ == Mode::Offline)
                    router.send(message);
                else
                    from_host.addMessage(message);
            };
            switch (s.what) {
                case 'h': put(RangedHitMessage(time, from, to, s.extra, s.value)); break;
                case 'd': put(DeathMessage(time, to, from, s.value, s.extra)); break;
                case 'r': put(RemoveMessage(time, to, s.extra != 0)); break;
                case 'p': put(PickUpMessage(time, to, s.extra)); break;
                default: break;
            }
        }
        for (int pass = 1; pass <= passes; ++pass) {
            recorder.pass = pass;
            if (pass == 1 && mode_ != Mode::Offline)
                router.on_package(from_host);
            else
                router.flush();
        }
    }

    // What the map script wrote into its `log`; empty without one.
    std::string script_log()
    {
        qrn::Script* script = world.playfield().map_script();
        if (script == nullptr || !script->context()) return {};
        qrn::ValueHandle log = script->context()->lookup("log", false);
        if (!log) return {};
        log = log->value(log);
        return log->is_a(qrn::String::type_id) ? static_cast<const qrn::String&>(*log).text() : std::string();
    }

    // The drivers' own log, then the fort parts' die calls, the pickup
    // manager's applications and the HUD's refreshes.
    Log all_effects() const
    {
        Log out = effects;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            Target* target = targets[i];
            const std::string& name = names.at(target->handle());
            if (target->is_a(class_id::FortHitBox) &&
                fake_fort::state(static_cast<FortHitBox&>(*target)).log.count("die") > 0)
                out.push_back(name + ".die");
            if (target->is_a(class_id::FortCannon) &&
                fake_fort::state(static_cast<FortCannon&>(*target)).log.count("die") > 0)
                out.push_back(name + ".die");
            if (target->is_a(class_id::CarController) &&
                fake_driver::state(static_cast<CarController&>(*target)).died)
                out.push_back(name + ".die");
        }
        auto& self = const_cast<Match&>(*this);
        for (const Call& call : fake_arms::state(self.pickups).log.named("apply_pickup")) {
            std::string who = "?";
            for (Target* target : targets)
                if (call_arg::text(target) == call.args.at(0)) who = names.at(target->handle());
            out.push_back("apply_pickup " + who + " " + call.args.at(1));
        }
        for (int i = 0; i < fake_interface::state(self.hud).time_for_update_calls; ++i) out.push_back("hud update");
        return out;
    }

private:
    Mode mode_;
};

inline Driver::Driver(GameWorld* world, const Actor& actor, std::uint32_t extra_id, Log& effects, Match& match)
    : TeamMember(fake_driver::locator(), nullptr, actor.car.empty() ? "car" + actor.name : actor.car, actor.name,
                 extra_id == class_id::AIController ? kAI : kLocal, world, 100.0f, nullptr, 0),
      extra_id_(extra_id),
      effects_(effects),
      match_(match)
{
}

inline void Driver::set_attacker(ObjectHandle attacker)
{
    effects_.push_back(name() + ".set_attacker(" + match_.name_of(attacker) + ")");
}

inline void Driver::on_hit_victim(Target* victim)
{
    effects_.push_back(name() + ".on_hit_victim(" + match_.name_of(victim != nullptr ? victim->handle() : kNoObject) +
                       ")");
}

inline NamedRecorder::NamedRecorder(Match& match) : match_(match)
{
    if (MessageRouter* router = MessageRouter::instance()) router->add_receiver(this);
}

inline Log& NamedRecorder::log() { return match_.delivered; }

inline void NamedRecorder::on_ranged_hit(RangedHitMessage& m)
{
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, " %g k%d", static_cast<double>(m.damage), m.hit_kind);
    add("hit " + match_.name_of(m.shooter) + ">" + match_.name_of(m.target) + numbers);
}

inline void NamedRecorder::on_death(DeathMessage& m)
{
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, " %g k%d", static_cast<double>(m.damage), m.hit_kind);
    add("death " + match_.name_of(m.victim) + " by " + match_.name_of(m.killer) + numbers);
}

inline void NamedRecorder::on_remove(RemoveMessage& m)
{
    add("remove " + match_.name_of(m.object) + " " + std::to_string(m.call_die));
}

inline void NamedRecorder::on_pickup(PickUpMessage& m)
{
    add("pickup " + match_.name_of(m.collector) + " " + std::to_string(m.pickup_id));
}

}  // namespace rules_scene
