#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"
#include "tests/shell/script_database_support.h"

namespace {

using shell_test::call;

std::int32_t integer_of(const qrn::ValueHandle& value)
{
    EXPECT_TRUE(value->is_a(qrn::Integer::type_id));
    return value->is_a(qrn::Integer::type_id) ? static_cast<const qrn::Integer*>(value.get())->integer_value() : 0;
}

qrn::ValueHandle text(const std::string& value) { return qrn::String::create(value); }

class ScriptDatabaseTest : public shell_test::ProfileTest {
protected:
    ScriptDatabase store{profiles()};
};

TEST_F(ScriptDatabaseTest, EmptyStoreAnswersDefaults)
{
    EXPECT_EQ(store.profile(), "Player One");
    EXPECT_EQ(store.get_integer("graphics", "shadow"), 0);
    EXPECT_EQ(store.get_float("graphics", "shadow"), 0.0f);
    EXPECT_EQ(store.get_string("graphics", "shadow"), "");
    EXPECT_EQ(store.value_type("graphics", "shadow"), ScriptDatabase::kNone);
    EXPECT_FALSE(store.has_block("graphics"));
    EXPECT_EQ(integer_of(call(store, "value", {text("graphics"), text("shadow")})), -1);
    EXPECT_FALSE(store.load(false));
}

TEST_F(ScriptDatabaseTest, NamesIgnoreLetterCaseAndKeepTheirFirstSpelling)
{
    store.setValue("Graphics", "Shadow", 1);
    store.setValue("GRAPHICS", "SHADOW", 2);
    EXPECT_EQ(store.get_integer("graphics", "shadow"), 2);
    EXPECT_TRUE(store.has_value("graphics", "SHADOW"));
    store.set_profile("Settings");
    store.save();
    const std::string saved = file("Settings.xml");
    EXPECT_NE(saved.find("<block name=\"Graphics\">"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<integer name=\"Shadow\" value=\"2\"/>"), std::string::npos) << saved;
}

TEST_F(ScriptDatabaseTest, KindsOfOneNameAreKeptApart)
{
    store.setValue("car", "speed", 2.5f);
    store.setValue("car", "speed", 3);
    store.setValue("car", "speed", "fast");
    EXPECT_EQ(store.value_type("car", "speed"), ScriptDatabase::kFloat);
    EXPECT_EQ(store.get_float("car", "speed"), 2.5f);
    EXPECT_EQ(store.get_integer("car", "speed"), 3);
    EXPECT_EQ(store.get_string("car", "speed"), "fast");
    store.setValue("car", "gears", 5);
    EXPECT_EQ(store.value_type("car", "gears"), ScriptDatabase::kInteger);
    EXPECT_EQ(store.get_float("car", "gears"), 0.0f);  // no conversion between kinds
    store.set_profile("car");
    store.save();
    const std::string saved = file("car.xml");
    EXPECT_NE(saved.find("<float name=\"speed\" value=\"2.5\"/>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<integer name=\"speed\" value=\"3\"/>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<string name=\"speed\" value=\"fast\"/>"), std::string::npos) << saved;
}

TEST_F(ScriptDatabaseTest, LoadMergesAndSaveWritesWhatWasLoaded)
{
    store.set_profile("One");
    store.setValue("a", "x", 1);
    store.save();
    store.clear();
    store.set_profile("Two");
    store.setValue("b", "y", 0.25f);
    store.save();

    ScriptDatabase loaded(profiles());
    loaded.set_profile("One");
    ASSERT_TRUE(loaded.load(false));
    ASSERT_TRUE(loaded.load(false));
    loaded.set_profile("Two");
    ASSERT_TRUE(loaded.load(false));
    EXPECT_EQ(loaded.get_integer("A", "X"), 1);
    EXPECT_EQ(loaded.get_float("B", "Y"), 0.25f);
    EXPECT_EQ(loaded.blocks().size(), 2u);
}

// The server's copies of profiles, served while a session runs.
struct FakeServer {
    std::map<std::string, std::string> files;
    bool session = true;
    std::vector<std::string> asked;

    ScriptDatabase::RemoteLoader loader()
    {
        return [this](const std::string& path) -> qrn::Archive* {
            if (!session) return nullptr;
            asked.push_back(path);
            const auto found = files.find(path);
            if (found == files.end()) return nullptr;
            return new qrn::Archive(corvane_test::fixed_archive(path, found->second));
        };
    }
};

TEST_F(ScriptDatabaseTest, AServerCopyIsNeverWrittenBack)
{
    FakeServer server;
    const std::string local =
        "<ScriptDataBase><block name=\"garage\"><integer name=\"cars\" value=\"1\"/></block>"
        "</ScriptDataBase>";
    write("garage.xml", local);
    server.files[profiles() + "garage.xml"] =
        "<ScriptDataBase><block name=\"garage\"><integer name=\"cars\" value=\"7\"/></block></ScriptDataBase>";
    ScriptDatabase::set_remote_loader(server.loader());
    std::vector<std::string> told;
    ScriptDatabase::set_save_listener([&](const std::string& path) { told.push_back(path); });

    store.set_profile("garage");
    ASSERT_TRUE(store.load(true));
    EXPECT_TRUE(store.remote_copy());
    EXPECT_EQ(store.get_integer("garage", "cars"), 7);
    store.set_profile("other");
    store.save();
    EXPECT_EQ(file("garage.xml"), local);
    EXPECT_FALSE(exists("other.xml"));
    EXPECT_TRUE(told.empty());

    server.session = false;
    store.set_profile("garage");
    ASSERT_TRUE(store.load(true));
    EXPECT_FALSE(store.remote_copy());
    EXPECT_EQ(store.get_integer("garage", "cars"), 1);
    store.save();
    EXPECT_NE(file("garage.xml"), local);
    EXPECT_EQ(told, std::vector<std::string>{profiles() + "garage.xml"});
}

TEST_F(ScriptDatabaseTest, TheEncipheredServerCopyIsAskedForAfterThePlainOne)
{
    FakeServer server;
    const std::string path = profiles() + "buggy.xml";
    server.files[path + ".enc"] = encipher(
        "<ScriptDataBase><block name=\"properties\"><float name=\"mass\" value=\"950\"/></block></ScriptDataBase>");
    ScriptDatabase::set_remote_loader(server.loader());
    store.set_profile("buggy");
    ASSERT_TRUE(store.load(true));
    EXPECT_EQ(server.asked, (std::vector<std::string>{path, path + ".enc"}));
    EXPECT_TRUE(store.enciphered());
    EXPECT_EQ(store.get_float("properties", "mass"), 950.0f);

    ScriptDatabase local_only(profiles());
    local_only.set_profile("buggy");
    server.asked.clear();
    EXPECT_FALSE(local_only.load(false));
    EXPECT_TRUE(server.asked.empty());
}

TEST_F(ScriptDatabaseTest, ScriptLoadAllowsTheServerCopyOnlyForTrue)
{
    FakeServer server;
    write("multi.xml", "<r><block name=\"b\"><integer name=\"v\" value=\"1\"/></block></r>");
    server.files[profiles() + "multi.xml"] = "<r><block name=\"b\"><integer name=\"v\" value=\"2\"/></block></r>";
    ScriptDatabase::set_remote_loader(server.loader());
    store.set_profile("multi");

    const struct {
        qrn::ValueList arguments;
        std::int32_t value;
    } cases[] = {
        {{qrn::Integer::create(1)}, 1},
        {{qrn::Boolean::instance(true), qrn::Boolean::instance(true)}, 1},
        {{}, 1},
        {{qrn::Boolean::instance(false)}, 1},
        {{qrn::Boolean::instance(true)}, 2},
    };
    for (const auto& c : cases) {
        store.clear();
        EXPECT_TRUE(call(store, "load", c.arguments)->is_a(qrn::Void::type_id));
        EXPECT_EQ(store.get_integer("b", "v"), c.value) << c.arguments.size();
    }
}

TEST_F(ScriptDatabaseTest, ScriptMethodsReadAndWriteTypedValues)
{
    const qrn::ValueHandle block = text("controls");
    EXPECT_TRUE(call(store, "set_value", {block, text("speed"), qrn::Float::create(1.5f)})->is_a(qrn::Void::type_id));
    call(store, "set_value", {block, text("mouse_speed"), qrn::Integer::create(4)});
    call(store, "set_value", {block, text("name"), text("pad")});
    call(store, "set_value", {block, text("flag"), qrn::Boolean::instance(true)});
    call(store, "set_value", {block, text("extra"), qrn::Integer::create(1), qrn::Integer::create(2)});
    call(store, "set_value", {qrn::Integer::create(1), text("wrong_block"), qrn::Integer::create(1)});
    call(store, "set_value", {block, qrn::Integer::create(1), qrn::Integer::create(1)});

    const qrn::ValueHandle speed = call(store, "value", {block, text("SPEED")});
    ASSERT_TRUE(speed->is_a(qrn::Float::type_id));
    EXPECT_EQ(static_cast<const qrn::Float*>(speed.get())->float_value(), 1.5f);
    EXPECT_EQ(integer_of(call(store, "value", {block, text("mouse_speed")})), 4);
    const qrn::ValueHandle name = call(store, "value", {block, text("name")});
    ASSERT_TRUE(name->is_a(qrn::String::type_id));
    EXPECT_EQ(static_cast<const qrn::String*>(name.get())->text(), "pad");

    const struct {
        qrn::ValueList arguments;
    } missing[] = {
        {{block, text("flag")}},
        {{block, text("extra")}},
        {{block}},
        {{block, text("speed"), text("more")}},
        {{qrn::Integer::create(1), text("wrong_block")}},
        {{block, qrn::Integer::create(1)}},
    };
    for (const auto& c : missing) EXPECT_EQ(integer_of(call(store, "value", c.arguments)), -1);
    EXPECT_EQ(store.blocks().size(), 1u);
    EXPECT_EQ(store.blocks().begin()->second.integers.size(), 1u);
}

// A record a script keeps of what peers sent: a line the file cannot hold is
// stored blanked, so this save and every later one still write the profile.
TEST_F(ScriptDatabaseTest, AScriptsTextTheFileCannotHoldIsStoredBlankedAndTheProfileStillSaves)
{
    store.set_profile("Record");
    const std::string hostile("EVIL: <!-- \"it's\"\r\0", 19);
    call(store, "set_value", {text("chat"), text("trail"), text(hostile)});
    EXPECT_EQ(store.get_string("chat", "trail"), "EVIL: < --  it's   ");
    store.save();
    call(store, "set_value", {text("chat"), text("sent"), qrn::Integer::create(2)});
    store.save();

    ScriptDatabase reloaded(profiles());
    reloaded.set_profile("Record");
    ASSERT_TRUE(reloaded.load(false));
    EXPECT_EQ(reloaded.get_string("chat", "trail"), "EVIL: < --  it's   ");
    EXPECT_EQ(reloaded.get_integer("chat", "sent"), 2);
}

TEST_F(ScriptDatabaseTest, ScriptProfileMethodsTakeOnlyText)
{
    call(store, "set_profile", {text("InGame")});
    call(store, "set_profile", {qrn::Integer::create(5)});
    call(store, "set_profile", {});
    const qrn::ValueHandle profile = call(store, "profile", {});
    ASSERT_TRUE(profile->is_a(qrn::String::type_id));
    EXPECT_EQ(static_cast<const qrn::String*>(profile.get())->text(), "InGame");
    const qrn::ValueHandle name = call(store, "name", {});
    ASSERT_TRUE(name->is_a(qrn::String::type_id));
    EXPECT_EQ(static_cast<const qrn::String*>(name.get())->text(), "ScriptDatabase");

    store.setValue("b", "v", 1);
    call(store, "save", {text("ignored")});
    EXPECT_TRUE(exists("InGame.xml"));
    call(store, "clear", {});
    EXPECT_TRUE(store.blocks().empty());
    EXPECT_EQ(store.profile(), "InGame");
}

TEST_F(ScriptDatabaseTest, ProfileNamesThatLeaveTheFolderAreRefused)
{
    folder.write("outside.xml", "<r><block name=\"b\"><integer name=\"v\" value=\"1\"/></block></r>");
    const std::string names[] = {
        "", "../outside", "..", "a/b", "a\\b", "c:outside", std::string("bad\x01name"), "line\nbreak"};
    store.setValue("b", "v", 2);
    for (const std::string& name : names) {
        store.set_profile(name);
        EXPECT_FALSE(store.load(false)) << name;
        store.save();
        EXPECT_EQ(store.get_integer("b", "v"), 2) << name;
    }
    EXPECT_TRUE(folder.entries("Profiles").empty());
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"Profiles", "outside.xml"}));
}

TEST_F(ScriptDatabaseTest, TheServerIsToldBeforeTheFileChanges)
{
    write("Settings.xml", "old");
    std::string seen;
    ScriptDatabase::set_save_listener([&](const std::string& path) { seen = path + ":" + file("Settings.xml"); });
    store.set_profile("Settings");
    store.setValue("graphics", "shadow", 1);
    store.save();
    EXPECT_EQ(seen, profiles() + "Settings.xml:old");
    EXPECT_NE(file("Settings.xml"), "old");
}

TEST_F(ScriptDatabaseTest, SavingIntoAMissingFolderWritesNothingAndReportsNothing)
{
    ScriptDatabase elsewhere(folder / "missing/");
    elsewhere.setValue("b", "v", 1);
    EXPECT_NO_THROW(elsewhere.save());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
}

}  // namespace
