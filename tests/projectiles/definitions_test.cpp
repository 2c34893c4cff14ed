#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/projectiles/projectile_support.h"
#include "tests/support/enciphered_text.h"

namespace {

using namespace projectile_test;

std::string ids(const ProjectileClasses::SubProducers& list)
{
    std::string out;
    for (auto* producer : list) {
        auto* mark = dynamic_cast<Mark*>(producer);
        if (!out.empty()) out += ',';
        out += mark != nullptr ? mark->id : std::string("?");
    }
    return out;
}

// The manager's types as "<index> <name>: fire[...] click[...] ammo[type:change ...]".
std::vector<std::string> describe(const ProjectileManager& manager)
{
    std::vector<std::string> out;
    for (int i = 0; i < manager.projectile_count(); ++i) {
        const auto* type = manager.projectile_type(i);
        std::string ammo;
        for (const AmmoRequirement& entry : type->requirements()) {
            if (!ammo.empty()) ammo += ' ';
            ammo += std::to_string(entry.type) + ":" + std::to_string(entry.change);
        }
        out.push_back(std::to_string(i) + " " + manager.projectile_name(i) + ": fire[" + ids(type->on_fire()) +
                      "] click[" + ids(type->on_click()) + "] ammo[" + ammo + "]");
    }
    return out;
}

struct DefinitionCase {
    const char* behaviour;
    friend void PrintTo(const DefinitionCase& c, std::ostream* os) { *os << c.behaviour; }
    std::string file;
    std::vector<std::pair<std::string, std::string>> linked;  // file name, text (enciphered for ".enc")
    std::vector<std::string> types;
    std::string error = {};  // the start of the error load must raise
};

std::string nested_lists(int depth)
{
    std::string open;
    std::string close;
    for (int i = 0; i < depth; ++i) {
        open += "<test_list id=\"n\"><on_die>";
        close = "</on_die></test_list>" + close;
    }
    return "<projectile name=\"deep\"><on_fire>" + open + "<test_mark id=\"end\"/>" + close + "</on_fire></projectile>";
}

const DefinitionCase kCases[] = {
    {"an ammo type declared after the projectile that uses it is known",
     "<w><projectile name=\"gun\"><ammo type=\"shells\" required=\"2\"/><on_fire><test_mark id=\"a\"/></on_fire>"
     "</projectile><ammo_type name=\"shells\"/></w>",
     {},
     {"0 gun: fire[a] click[] ammo[0:-2]"}},
    {"two ammo elements of one type make one entry; unknown types add nothing",
     "<w><ammo_type name=\"a\"/><ammo_type name=\"b\"/><projectile name=\"gun\"><ammo type=\"b\" required=\"1\"/>"
     "<ammo type=\"x\" required=\"5\"/><ammo type=\"b\" required=\" +2z\"/><ammo type=\"a\"/></projectile></w>",
     {},
     {"0 gun: fire[] click[] ammo[1:-3 0:0]"}},
    {"two projectiles of one name: the name finds the later one and both keep it",
     "<w><projectile name=\"gun\"><on_fire><test_mark id=\"first\"/></on_fire></projectile>"
     "<projectile name=\"gun\"><on_fire><test_mark id=\"second\"/></on_fire></projectile></w>",
     {},
     {"0 gun: fire[first] click[] ammo[]", "1 gun: fire[second] click[] ammo[]", "find gun = 1"}},
    {"on_click before on_fire gives only an on_click list",
     "<w><projectile name=\"gun\"><on_click><test_mark id=\"c\"/></on_click><on_fire><test_mark id=\"f\"/>"
     "</on_fire></projectile></w>",
     {},
     {"0 gun: fire[] click[c] ammo[]"}},
    {"an ammo element without type ends the reading of the projectile",
     "<w><ammo_type name=\"a\"/><projectile name=\"gun\"><ammo required=\"1\"/><ammo type=\"a\" required=\"1\"/>"
     "<on_fire><test_mark id=\"f\"/></on_fire></projectile></w>",
     {},
     {"0 gun: fire[] click[] ammo[]"}},
    {"an unknown element between two known ones leaves the two in order",
     "<w><projectile name=\"gun\"><on_fire><test_mark id=\"a\"/><mystery/><test_mark id=\"b\"/></on_fire>"
     "<on_click><test_list id=\"l\"><on_die><test_mark id=\"inner\"/></on_die></test_list></on_click></projectile>"
     "<projectile><on_fire><test_mark id=\"nameless\"/></on_fire></projectile><cannon name=\"x\"/></w>",
     {},
     {"0 gun: fire[a,b] click[l] ammo[]"}},
    {"a link's name wins over the linked root's; without one the root names the type",
     "<w><link_projectile file=\"rockets\\heavy.xml\" name=\"big\"/><link_projectile file=\"light.xml\"/></w>",
     {{"rockets/heavy.xml", "<projectile name=\"heavy\"><on_fire><test_mark id=\"h\"/></on_fire></projectile>"},
      {"light.xml", "<projectile name=\"light\"><on_fire><test_mark id=\"l\"/></on_fire></projectile>"}},
     {"0 big: fire[h] click[] ammo[]", "1 light: fire[l] click[] ammo[]"}},
    {"a linked file found only enciphered is read from its .enc form",
     "<w><link_projectile file=\"rockets\\secret.xml\"/></w>",
     {{"rockets/secret.xml.enc",
       "<projectile name=\"secret\"><on_fire><test_mark id=\"s\"/>"
       "</on_fire></projectile>"}},
     {"0 secret: fire[s] click[] ammo[]"}},
    {"a plain linked file wins over its enciphered form",
     "<w><link_projectile file=\"both.xml\"/></w>",
     {{"both.xml", "<projectile name=\"plain\"/>"}, {"both.xml.enc", "<projectile name=\"enciphered\"/>"}},
     {"0 plain: fire[] click[] ammo[]"}},
    {"a missing linked file, a root of another name or a nameless link define nothing",
     "<w><link_projectile file=\"gone.xml\"/><link_projectile file=\"other.xml\"/>"
     "<link_projectile file=\"nameless.xml\"/><link_projectile name=\"no_file\"/></w>",
     {{"other.xml", "<cannon name=\"c\"/>"}, {"nameless.xml", "<projectile><on_fire/></projectile>"}},
     {}},
    {"a link leading out of the weapons folder with .. fails the load",
     "<w><projectile name=\"gun\"/><link_projectile file=\"..\\secret.xml\"/></w>",
     {},
     {},
     "ProjectileManager::load - link outside the weapons folder: ..\\secret.xml"},
    {"a link with a leading separator fails the load",
     "<w><link_projectile file=\"\\etc\\passwd\"/></w>",
     {},
     {},
     "ProjectileManager::load - link outside the weapons folder: \\etc\\passwd"},
    {"a link with a drive letter fails the load",
     "<w><link_projectile file=\"C:weapons.xml\"/></w>",
     {},
     {},
     "ProjectileManager::load - link outside the weapons folder: C:weapons.xml"},
    {"lists nested 31 deep are read", "<w>" + nested_lists(31) + "</w>", {}, {"0 deep: fire[n] click[] ammo[]"}},
    {"lists nested deeper than 32 fail naming the file",
     "<w>" + nested_lists(32) + "</w>",
     {},
     {},
     "game_projectiles.xml: projectile definitions nest deeper than 32 levels"},
    {"lists nested too deep in a linked file fail naming that file",
     "<w><link_projectile file=\"deep.xml\"/></w>",
     {{"deep.xml", nested_lists(31)}},
     {},
     "deep.xml: projectile definitions nest deeper than 32 levels"},
};

class Definitions : public ::testing::TestWithParam<DefinitionCase> {};

TEST_P(Definitions, ReadIntoTypes)
{
    const DefinitionCase& c = GetParam();
    Map map;
    for (const auto& [name, text] : c.linked)
        map.folder.write(name, name.ends_with(".enc") ? corvane_test::encipher(text) : text);
    if (!c.error.empty()) {
        try {
            map.load(c.file);
            FAIL() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), c.error);
        }
        EXPECT_EQ(map.manager.projectile_count(), 0);
        return;
    }
    map.load(c.file);
    std::vector<std::string> got = describe(map.manager);
    if (map.manager.projectile_count() > 1 && map.manager.projectile_name(0) == map.manager.projectile_name(1))
        got.push_back("find gun = " + std::to_string(map.manager.find_projectile("gun")));
    EXPECT_EQ(got, c.types);
    EXPECT_EQ(map.manager.find_projectile("unknown"), -1);
    EXPECT_EQ(map.manager.projectile_name(-1), "");
    EXPECT_EQ(map.manager.projectile_name(map.manager.projectile_count()), "");
}

INSTANTIATE_TEST_SUITE_P(Files, Definitions, ::testing::ValuesIn(kCases));

TEST(Definitions, AnEncipheredDefinitionFileReadsLikeItsPlainText)
{
    Map map;
    map.folder.write("linked.xml.enc", corvane_test::encipher("<projectile name=\"linked\"/>"));
    const std::string text =
        "<w><ammo_type name=\"shells\"/><projectile name=\"gun\"><ammo type=\"shells\" "
        "required=\"3\"/><on_fire><test_mark id=\"g\"/></on_fire></projectile>"
        "<link_projectile file=\"linked.xml\"/></w>";
    qrn::Archive archive = corvane_test::fixed_archive("game_projectiles.xml", corvane_test::encipher(text));
    map.manager.load(archive, true);
    EXPECT_EQ(describe(map.manager),
              (std::vector<std::string>{"0 gun: fire[g] click[] ammo[0:-3]", "1 linked: fire[] click[] ammo[]"}));
}

TEST(Definitions, InASessionLinkedFilesComeFromTheConnectionPlainFirstThenEnciphered)
{
    Map map;
    // The folder the fixture reads from disk, as the connection is asked for it.
    const std::string folder = map.folder.path().string() + "\\";
    fake(map.connection).state = ConnectionManager::kConnected;
    qrn::Archive only_enciphered =
        corvane_test::fixed_archive("a.xml.enc", corvane_test::encipher("<projectile name=\"from_enc\"/>"));
    qrn::Archive plain = corvane_test::fixed_archive("b.xml", "<projectile name=\"from_plain\"/>");
    qrn::Archive unused = corvane_test::fixed_archive("b.xml.enc", corvane_test::encipher("<projectile name=\"x\"/>"));
    fake(map.connection).archives = {
        {folder + "a.xml.enc", &only_enciphered}, {folder + "b.xml", &plain}, {folder + "b.xml.enc", &unused}};
    // A file on disk is not read in a session.
    map.folder.write("c.xml", "<projectile name=\"from_disk\"/>");
    map.load(
        "<w><link_projectile file=\"a.xml\"/><link_projectile file=\"b.xml\"/><link_projectile file=\"c.xml\"/></w>");
    EXPECT_EQ(describe(map.manager),
              (std::vector<std::string>{"0 from_enc: fire[] click[] ammo[]", "1 from_plain: fire[] click[] ammo[]"}));
}

TEST(Definitions, ABrokenFileFailsWithTheFileName)
{
    Map map;
    try {
        map.load("<w><projectile name=\"gun\">");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("game_projectiles.xml"), std::string::npos) << error.what();
    }
    EXPECT_EQ(map.manager.projectile_count(), 0);
}

TEST(Definitions, ReadingConventionsKeepDefaultsAndForceOpaqueColours)
{
    qrn::ZMLNode element;
    element.load_from_string(
        "<x f=\"2.5\" bad=\"pi\" d=\"-7\" u=\"12\" h=\"ff\" c=\"00123456\" object=\"models\\cars\\van\"/>");
    EXPECT_FLOAT_EQ(ProjectileClasses::read_float(element, "f", 1.0f), 2.5f);
    EXPECT_FLOAT_EQ(ProjectileClasses::read_float(element, "bad", 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(ProjectileClasses::read_float(element, "absent", 3.0f), 3.0f);
    EXPECT_EQ(ProjectileClasses::read_int(element, "d", 0), -7);
    EXPECT_EQ(ProjectileClasses::read_unsigned(element, "u", 0), 12u);
    EXPECT_EQ(ProjectileClasses::read_hex(element, "h", 0), 0xFFu);
    EXPECT_EQ(ProjectileClasses::read_colour(element, "c", 0), 0xFF123456u);
    EXPECT_EQ(ProjectileClasses::read_colour(element, "absent", 0x00ABCDEF), 0xFFABCDEFu);
    std::string folder;
    std::string name;
    ProjectileClasses::split_object_name(element.attribute("object"), folder, name);
    EXPECT_EQ(folder, "models\\cars");
    EXPECT_EQ(name, "van");
    ProjectileClasses::split_object_name("van", folder, name);
    EXPECT_EQ(folder, "");
    EXPECT_EQ(name, "van");
}

TEST(Definitions, RequiredCountsReadLikeAtoi)
{
    const std::pair<const char*, int> cases[] = {
        {"2", 2}, {" -1", -1}, {"+3x", 3}, {"", 0}, {"abc", 0}, {"0", 0}, {"99999999999", 2147483647}};
    for (const auto& [text, value] : cases) EXPECT_EQ(ProjectileClasses::read_atoi(text), value) << text;
}

}  // namespace
