#include <functional>

#include "Source/GameWorld/Team.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Core/ProjectileProducer.h"
#include "Source/InGame/Core/ProjectileShot.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/script_objects/script_objects_support.h"

namespace script_objects_test {
namespace {

using Texts = std::vector<std::string>;

// A producer that records the shots it is given.
struct RecordingProducer : ProjectileProducer {
    std::vector<ProjectileShot> shots;
    std::vector<AmmoBox*> boxes;
    bool fire(const ProjectileShot* shot, AmmoBox* box) override
    {
        shots.push_back(*shot);
        boxes.push_back(box);
        return true;
    }
};

// "Remove <handle> <call_die>" or "Death <victim> <killer> <damage> <hit kind>" per message sent.
Texts sent_messages(MessageRouter& router)
{
    Texts texts;
    for (const auto& message : fake(router).sent) {
        if (const auto* remove = dynamic_cast<const RemoveMessage*>(message.get()))
            texts.push_back("Remove " + std::to_string(remove->object) + " " + std::to_string(remove->call_die));
        else if (const auto* death = dynamic_cast<const DeathMessage*>(message.get()))
            texts.push_back("Death " + std::to_string(death->victim) + " " + std::to_string(death->killer) + " " +
                            std::to_string(death->damage) + " " + std::to_string(death->hit_kind));
        else
            texts.push_back("other");
    }
    return texts;
}

std::string handle_text(const CarController& driver) { return std::to_string(driver.handle()); }

Texts calls(const CallLog& log, std::string_view name)
{
    Texts texts;
    for (const Call& call : log.named(name)) {
        std::string text;
        for (const std::string& arg : call.args) text += (text.empty() ? "" : " ") + arg;
        texts.push_back(text);
    }
    return texts;
}

class PlayfieldCars : public ScriptObjectsFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(PlayfieldCars, Behave) { GetParam().check(*this); }

const Case kPlayfieldCases[] = {
    {"cars are found by id and by their exact name; a name differing in case is none",
     [](ScriptObjectsFixture& f) {
         f.add_driver("Player");
         FakeDriver* second = f.add_driver("Raider");
         fake_driver::state(*second).position = qrn::Vector3(1.0f, 2.0f, 3.0f);
         EXPECT_EQ(integer_of(f.run("return Playfield.get_cars();")), 2);
         EXPECT_EQ(integer_of(f.run("return Playfield.get_car_id(\"Raider\");")), 1);
         EXPECT_EQ(integer_of(f.run("return Playfield.get_car_id(\"raider\");")), -1);
         EXPECT_EQ(text_of(f.run("return Playfield.get_car_name(1);")), "Raider");
         EXPECT_EQ(text_of(f.run("return Playfield.get_car_name(Playfield.get_cars());")), "");
         EXPECT_EQ(vector_of(f.run("return Playfield.get_car_position(1);")), qrn::Vector3(1.0f, 2.0f, 3.0f));
         EXPECT_EQ(vector_of(f.run("return Playfield.get_car_position(\"Raider\", 0);")),
                   qrn::Vector3(1.0f, 2.0f, 3.0f));
         EXPECT_EQ(vector_of(f.run("return Playfield.get_car_position(99);")), qrn::Vector3(-1.0f, -1.0f, -1.0f));
         EXPECT_EQ(vector_of(f.run("return Playfield.get_car_position(-1);")), qrn::Vector3(-1.0f, -1.0f, -1.0f));
         EXPECT_TRUE(f.boxes.shown.empty());
     }},
    {"car arguments of the wrong kind show their boxes and answer the failure value",
     [](ScriptObjectsFixture& f) {
         f.add_driver("Player");
         EXPECT_TRUE(is_void(f.run("return Playfield.get_car_position(1.5);")));
         EXPECT_EQ(integer_of(f.run("return Playfield.get_car_id(0);")), -1);
         EXPECT_EQ(text_of(f.run("return Playfield.get_car_name(\"Player\");")), "");
         EXPECT_TRUE(is_void(f.run("return Playfield.kill_car();")));
         EXPECT_EQ(f.boxes.shown, (Texts{"Script error: Missing argument or type error to get_car_position(car_name)",
                                         "Script error: Missing argument or type error to get_car_id(car_name)",
                                         "Script error: Missing argument or type error to get_car_name(car_id)",
                                         "Script error: Missing argument or type error to kill_car(car_name)"}));
         EXPECT_TRUE(fake(f.router).sent.empty());
     }},
    {"kill_car removes without die, kills with a true flag, and finds nothing outside the list",
     [](ScriptObjectsFixture& f) {
         test_world::state(*f.world).game_time = 8.0f;
         f.add_driver("a");
         f.add_driver("b");
         FakeDriver* third = f.add_driver("c");
         f.run("Playfield.kill_car(2); Playfield.kill_car(2, true); Playfield.kill_car(\"c\", false);"
               "Playfield.kill_car(3); Playfield.kill_car(\"nobody\");");
         const std::string h = handle_text(*third);
         EXPECT_EQ(sent_messages(f.router),
                   (Texts{"Remove " + h + " 0", "Death " + h + " -1 0.000000 2", "Remove " + h + " 0"}));
         for (const auto& message : fake(f.router).sent)
             EXPECT_EQ(static_cast<const NetworkMessage&>(*message).time, 8.0f);
     }},
    {"kill_em_all spares car 0; its die flag counts only as the one argument",
     [](ScriptObjectsFixture& f) {
         f.add_driver("player");
         const std::string b = handle_text(*f.add_driver("b"));
         const std::string c = handle_text(*f.add_driver("c"));
         f.run("Playfield.kill_em_all();");
         f.run("Playfield.kill_em_all(true);");
         f.run("Playfield.kill_em_all(true, 1);");
         EXPECT_EQ(sent_messages(f.router),
                   (Texts{"Remove " + b + " 0", "Remove " + c + " 0", "Death " + b + " -1 0.000000 2",
                          "Death " + c + " -1 0.000000 2", "Remove " + b + " 0", "Remove " + c + " 0"}));
     }},
    {"kill_em_all with a single car sends nothing",
     [](ScriptObjectsFixture& f) {
         f.add_driver("player");
         f.run("Playfield.kill_em_all(true);");
         EXPECT_TRUE(fake(f.router).sent.empty());
     }},
    {"order_group takes two or three strings and replaces the group's orders",
     [](ScriptObjectsFixture& f) {
         f.run("Playfield.order_group(\"5a\", \"attack\"); Playfield.order_group(\"3b\", \"follow_wp\", \"c\");");
         EXPECT_EQ(calls(test_world::state(f.playfield()).log, "order_group"),
                   (Texts{"5a attack  true", "3b follow_wp c true"}));
         EXPECT_EQ(f.error_of("Playfield.order_group(\"5a\");"),
                   "PlayField::order_group - wrong number of arguments! (must be 2 or 3)");
         EXPECT_EQ(f.error_of("Playfield.order_group(\"5a\", \"attack\", 3);"),
                   "PlayField::order_group - all arguments must be strings!");
         EXPECT_EQ(calls(test_world::state(f.playfield()).log, "order_group").size(), 2u);
     }},
    {"order_group_queue appends, takes any kind's text, and with a wrong count shows its box",
     [](ScriptObjectsFixture& f) {
         f.run("Playfield.order_group_queue(\"5a\", \"guard\", 7); Playfield.order_group_queue(\"5a\");");
         EXPECT_EQ(calls(test_world::state(f.playfield()).log, "order_group"), (Texts{"5a guard 7 false"}));
         EXPECT_EQ(f.boxes.shown,
                   (Texts{"An error I am: Missing argument to order_group_queue(name,order,[argument])"}));
     }},
    {"spawn_group takes two strings and answers the play field's group handle",
     [](ScriptObjectsFixture& f) {
         EXPECT_EQ(f.error_of("Playfield.spawn_group(\"raiders\");"), "Playfield::spawn_group takes 2 arguments!");
         EXPECT_EQ(f.error_of("Playfield.spawn_group(1, \"north\");"),
                   "Playfield::spawn_group - param 1 must be a string!");
         EXPECT_NE(f.error_of("Playfield.spawn_group(\"raiders\", 2);"), "no error");
         EXPECT_TRUE(f.run("return Playfield.spawn_group(\"raiders\", \"north\");")->is_a(qrn::String::type_id));
         EXPECT_EQ(calls(test_world::state(f.playfield()).log, "spawn_group"), (Texts{"raiders north"}));
     }},
    {"fire_projectile fires the emitter once with zero velocity, no target and no ammunition box",
     [](ScriptObjectsFixture& f) {
         RecordingProducer producer;
         ProjectileEmitter emitter;
         emitter.position = qrn::Vector3(1.0f, 2.0f, 3.0f);
         emitter.direction = qrn::Vector3(0.0f, 0.0f, 1.0f);
         emitter.velocity = qrn::Vector3(9.0f, 9.0f, 9.0f);
         emitter.producer = &producer;
         f.field().emitters["cannon"] = emitter;
         f.field().emitters["dud"] = ProjectileEmitter{};
         f.run("Playfield.fire_projectile(\"cannon\"); Playfield.fire_projectile(\"Cannon\");"
               "Playfield.fire_projectile(\"dud\");");
         ASSERT_EQ(producer.shots.size(), 1u);
         EXPECT_EQ(producer.shots[0].position, qrn::Vector3(1.0f, 2.0f, 3.0f));
         EXPECT_EQ(producer.shots[0].direction, qrn::Vector3(0.0f, 0.0f, 1.0f));
         EXPECT_EQ(producer.shots[0].velocity, qrn::Vector3(0.0f, 0.0f, 0.0f));
         EXPECT_EQ(producer.shots[0].target, kNoObject);
         EXPECT_EQ(producer.boxes[0], nullptr);
         for (const char* call : {"Playfield.fire_projectile();", "Playfield.fire_projectile(5);",
                                  "Playfield.fire_projectile(\"cannon\", 1);"})
             EXPECT_EQ(f.error_of(call), "Playfield::fire projectile muste take one string") << call;
         EXPECT_EQ(producer.shots.size(), 1u);
     }},
    {"group handles: the player's is 5a, a driver's is its team digit and group letter",
     [](ScriptObjectsFixture& f) {
         EXPECT_EQ(text_of(f.run("return Playfield.player_group_handle(1, 2);")), "5a");
         FakeDriver* raider = f.add_driver("Raider");
         f.add_driver("Loner");
         f.playfield().team(3)->join(raider, 2);
         EXPECT_EQ(text_of(f.run("return Playfield.car_group_handle(\"Raider\");")), "3c");
         EXPECT_EQ(text_of(f.run("return Playfield.car_group_handle(\"Loner\");")), "");
         EXPECT_EQ(text_of(f.run("return Playfield.car_group_handle(\"nobody\");")), "");
         EXPECT_EQ(text_of(f.run("return Playfield.car_group_handle(3);")), "");
         EXPECT_EQ(text_of(f.run("return Playfield.car_group_handle(\"Raider\", 1);")), "");
     }},
    {"set_allies hands over every argument's text; clear_allies reaches the play field",
     [](ScriptObjectsFixture& f) {
         f.run("Playfield.set_allies(\"freaks\", \"hitech\", 3);");
         EXPECT_EQ(calls(test_world::state(f.playfield()).log, "set_allies"), (Texts{"3"}));
         Clan* freaks = f.playfield().clan_by_id(1);
         Clan* hitech = f.playfield().clan_by_id(2);
         freaks->set_allies({freaks, hitech});
         ASSERT_TRUE(freaks->is_friend(hitech));
         f.run("Playfield.clear_allies();");
         EXPECT_FALSE(freaks->is_friend(hitech));
     }},
    {"pause and unpause reach the game loop offline and do nothing in a session",
     [](ScriptObjectsFixture& f) {
         f.run("Playfield.pause();");
         EXPECT_TRUE(f.world->paused());
         f.run("Playfield.unpause(1);");
         EXPECT_FALSE(f.world->paused());
         fake(f.connection).state = ConnectionManager::kHosting;
         f.run("Playfield.pause();");
         EXPECT_FALSE(f.world->paused());
     }},
    {"with no game get_cars answers void and spawn_group raises nothing",
     [](ScriptObjectsFixture& f) {
         f.add_driver("player");
         f.detach();
         EXPECT_TRUE(is_void(f.run("return Playfield.get_cars();")));
         EXPECT_EQ(f.error_of("Playfield.spawn_group();"), "no error");
         EXPECT_TRUE(is_void(f.run("return Playfield.player_group_handle();")));
         f.run("Playfield.kill_em_all(); Playfield.pause(); Playfield.order_group(1);");
         EXPECT_TRUE(fake(f.router).sent.empty());
         EXPECT_FALSE(f.world->paused());
     }},
};

INSTANTIATE_TEST_SUITE_P(Members, PlayfieldCars, ::testing::ValuesIn(kPlayfieldCases));

struct IndexCase {
    std::vector<std::string> drivers;
    std::string name;
    std::int32_t index;
};

TEST_F(ScriptObjectsFixture, CarIndexTakesTheFirstExactName)
{
    const IndexCase cases[] = {
        {{}, "a", -1},
        {{"a", "b", "b"}, "b", 1},
        {{"Raider"}, "raider", -1},
        {{"Raider"}, "Raide", -1},
        {{"x", "Raider"}, "Raider", 1},
    };
    for (const IndexCase& c : cases) {
        while (!playfield().cars().empty()) playfield().delete_car(playfield().cars().back());
        for (const std::string& name : c.drivers) add_driver(name);
        EXPECT_EQ(playfield_object->car_index(c.name), c.index) << c.name;
    }
}

}  // namespace
}  // namespace script_objects_test
