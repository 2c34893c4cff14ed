#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

#include "tests/shell/script_database_support.h"

namespace {

const std::string kHeader =
    "<?xml version=\"1.0\" ?>\r\n<!DOCTYPE ScriptDataBase SYSTEM \"ScriptDataBase.dtd\">\r\n\r\n";

class SettingsFileTest : public shell_test::ProfileTest {
protected:
    ScriptDatabase store{profiles()};

    // Loads `text` as the plain profile "Test" into the store and answers the error text.
    std::string load_error(const std::string& text)
    {
        write("Test.xml", text);
        store.set_profile("Test");
        try {
            store.load(false);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "";
    }
};

TEST_F(SettingsFileTest, WritesTheExactPlainText)
{
    store.set_profile("Settings");
    store.setValue("graphics", "shadow", 1);
    store.setValue("graphics", "gamma", 0.5f);
    store.save();
    EXPECT_EQ(kHeader.size(), 81u);
    EXPECT_EQ(file("Settings.xml"), kHeader +
                                        "<ScriptDataBase name=\"Settings\">\r\n"
                                        "\t<block name=\"graphics\">\r\n"
                                        "\t\t<float name=\"gamma\" value=\"0.5\"/>\r\n"
                                        "\t\t<integer name=\"shadow\" value=\"1\"/>\r\n"
                                        "\t</block>\r\n"
                                        "</ScriptDataBase>\r\n");
}

TEST_F(SettingsFileTest, AnEmptyStoreWritesTheHeaderAndAClosedRoot)
{
    store.set_profile("Empty");
    store.save();
    EXPECT_EQ(file("Empty.xml"), kHeader + "<ScriptDataBase name=\"Empty\"/>\r\n");
}

TEST_F(SettingsFileTest, BlocksAndValuesAreSortedIgnoringLetterCase)
{
    store.set_profile("Order");
    store.setValue("beta", "z", 1);
    store.setValue("Alpha", "aB", "second");
    store.setValue("Alpha", "a_b", "first");
    store.setValue("Alpha", "A", 7);
    store.save();
    EXPECT_EQ(file("Order.xml"), kHeader +
                                     "<ScriptDataBase name=\"Order\">\r\n"
                                     "\t<block name=\"Alpha\">\r\n"
                                     "\t\t<integer name=\"A\" value=\"7\"/>\r\n"
                                     "\t\t<string name=\"a_b\" value=\"first\"/>\r\n"
                                     "\t\t<string name=\"aB\" value=\"second\"/>\r\n"
                                     "\t</block>\r\n"
                                     "\t<block name=\"beta\">\r\n"
                                     "\t\t<integer name=\"z\" value=\"1\"/>\r\n"
                                     "\t</block>\r\n"
                                     "</ScriptDataBase>\r\n");
}

TEST_F(SettingsFileTest, NumbersAreWrittenInTheRuntimesFormat)
{
    store.set_profile("Numbers");
    const struct {
        const char* name;
        float value;
        const char* text;
    } floats[] = {
        {"a", 1234567.0f, "1.23457e+006"},
        {"b", 0.00001f, "1e-005"},
        {"c", 2.0f, "2"},
        {"d", 0.1f, "0.1"},
        {"e", -1.25f, "-1.25"},
    };
    for (const auto& f : floats) store.setValue("n", f.name, f.value);
    store.setValue("n", "i", -42);
    store.save();
    const std::string saved = file("Numbers.xml");
    for (const auto& f : floats)
        EXPECT_NE(saved.find("<float name=\"" + std::string(f.name) + "\" value=\"" + f.text + "\"/>"),
                  std::string::npos)
            << f.text << "\n"
            << saved;
    EXPECT_NE(saved.find("<integer name=\"i\" value=\"-42\"/>"), std::string::npos) << saved;
}

TEST_F(SettingsFileTest, ReaderAcceptsAnyRootAndSkipsOtherElements)
{
    EXPECT_EQ(
        load_error("<?xml version=\"1.0\" ?>\n<!DOCTYPE whatever>\n<!-- note -->\n<Other>\n"
                   "<notes name=\"x\"/>\n<block name=\"Empty\"/>\n"
                   "<block name=\"vals\"><integer name=\"i\" value=\"42xyz\"/><float name=\"f\" value=\"1.5e2\"/>"
                   "<float name=\"g\" value=\"abc\"/><string name=\"s\" value='say \"hi\"'>text</string></block>\n"
                   "<block name=\"VALS\"><integer name=\"I\" value=\"43\"/></block></Other>"),
        "");
    EXPECT_FALSE(store.has_block("Empty"));
    EXPECT_EQ(store.get_integer("vals", "i"), 43);
    EXPECT_EQ(store.get_float("vals", "f"), 150.0f);
    EXPECT_EQ(store.get_float("vals", "g"), 0.0f);
    EXPECT_EQ(store.value_type("vals", "g"), ScriptDatabase::kFloat);
    EXPECT_EQ(store.get_string("vals", "s"), "say \"hi\"");
    EXPECT_EQ(store.blocks().begin()->second.name, "vals");
}

TEST_F(SettingsFileTest, ReaderFaultsCarryTheirTexts)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"<r><block><integer name=\"a\" value=\"1\"/></block></r>",
         "ScriptDatabase::load - Test - block must have a name!"},
        {"<r><block name=\"b\"><integer value=\"1\"/></block></r>",
         "ScriptDatabase::load - Test - integer must have a name!"},
        {"<r><block name=\"b\"><float name=\"f\"/></block></r>",
         "ScriptDatabase::load - Test - float - f must have a value!"},
        {"<r><block name=\"b\"><Float name=\"f\" value=\"1\"/></block></r>",
         "ScriptDatabase::load - Test - Float - Type not allowed in block!"},
        {"<r><block name=\"b\"><bool/></block></r>", "ScriptDatabase::load - Test - bool must have a name!"},
    };
    for (const auto& c : cases) EXPECT_EQ(load_error(c.text), c.error) << c.text;
    EXPECT_NE(load_error(""), "");
    EXPECT_NE(load_error("<r><block name=\"b\">"), "");
}

TEST_F(SettingsFileTest, ValuesBeforeAFaultStay)
{
    EXPECT_NE(load_error("<r><block name=\"b\"><integer name=\"kept\" value=\"5\"/><integer/></block></r>"), "");
    EXPECT_EQ(store.get_integer("b", "kept"), 5);
}

TEST_F(SettingsFileTest, ThePlainFileWinsOverTheEncipheredOne)
{
    const std::string plain = "<r><block name=\"b\"><integer name=\"v\" value=\"1\"/></block></r>";
    const std::string enciphered = encipher("<r><block name=\"b\"><integer name=\"v\" value=\"2\"/></block></r>");
    write("Both.xml", plain);
    write("Both.xml.enc", enciphered);
    store.set_profile("Both");
    ASSERT_TRUE(store.load(false));
    EXPECT_EQ(store.get_integer("b", "v"), 1);
    EXPECT_FALSE(store.enciphered());
    store.setValue("b", "v", 3);
    store.save();
    EXPECT_EQ(file("Both.xml.enc"), enciphered);
    EXPECT_NE(file("Both.xml").find("value=\"3\""), std::string::npos);
}

TEST_F(SettingsFileTest, AnEncipheredProfileRoundTripsThroughTheKeyTable)
{
    write("Car.xml.enc", encipher("<r><block name=\"properties\"><float name=\"mass\" value=\"950\"/></block></r>"));
    store.set_profile("Car");
    ASSERT_TRUE(store.load(false));
    EXPECT_TRUE(store.enciphered());
    store.setValue("properties", "name", "buggy");
    store.set_profile("Copy");
    store.save();
    EXPECT_FALSE(exists("Copy.xml"));
    const std::string saved = file("Copy.xml.enc");
    EXPECT_EQ(saved.find("buggy"), std::string::npos);  // not in the clear

    ScriptDatabase reloaded(profiles());
    reloaded.set_profile("Copy");
    ASSERT_TRUE(reloaded.load(false));
    EXPECT_EQ(reloaded.get_float("properties", "mass"), 950.0f);
    EXPECT_EQ(reloaded.get_string("properties", "name"), "buggy");
    EXPECT_EQ(saved, encipher("<ScriptDataBase name=\"Copy\"><block name=\"properties\"><float name=\"mass\" "
                              "value=\"950\"/><string name=\"name\" value=\"buggy\"/></block></ScriptDataBase>"));
}

TEST_F(SettingsFileTest, QuotedTextsReadBackAndUnwritableOnesLeaveTheFile)
{
    store.set_profile("Quotes");
    store.setValue("b", "q", "a \"quoted\" word");
    store.save();
    ScriptDatabase reloaded(profiles());
    reloaded.set_profile("Quotes");
    ASSERT_TRUE(reloaded.load(false));
    EXPECT_EQ(reloaded.get_string("b", "q"), "a \"quoted\" word");

    const std::string before = file("Quotes.xml");
    const std::string unwritable[] = {"both \" and '", std::string("nul\0byte", 8), "carriage\rreturn", "<!-- x"};
    for (const std::string& value : unwritable) {
        store.setValue("b", "bad", value);
        store.save();
        EXPECT_EQ(file("Quotes.xml"), before) << value;
    }
}

// Settings files with bytes changed, dropped or repeated at random: each loads or
// fails with an exception, and nothing reads out of bounds.
TEST_F(SettingsFileTest, MutatedFilesLoadOrThrow)
{
    store.set_profile("Seed");
    store.setValue("graphics", "shadow", 1);
    store.setValue("graphics", "gamma", 0.5f);
    store.setValue("controls", "name", "pad 'one'");
    store.setValue("controls", "mouse_speed", -3);
    store.save();
    const std::string seed = file("Seed.xml");
    const std::string seed_enc = encipher(seed.substr(kHeader.size()));

    std::mt19937 random(1234);
    int loaded = 0, failed = 0;
    for (int round = 0; round < 3000; ++round) {
        const bool enciphered = round % 3 == 2;
        std::string bytes = enciphered ? seed_enc : seed;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 4) {
                case 0:
                    bytes[at] = static_cast<char>(random());
                    break;
                case 1:
                    bytes.erase(at, 1 + random() % 8);
                    break;
                case 2:
                    bytes.insert(at, bytes.substr(random() % bytes.size(), random() % 16));
                    break;
                default:
                    bytes.resize(at);
                    break;
            }
        }
        ScriptDatabase target(profiles());
        target.set_profile("Fuzz");
        std::filesystem::remove(folder.path() / "Profiles/Fuzz.xml");
        std::filesystem::remove(folder.path() / "Profiles/Fuzz.xml.enc");
        write(enciphered ? "Fuzz.xml.enc" : "Fuzz.xml", bytes);
        try {
            EXPECT_TRUE(target.load(false));
            ++loaded;
        } catch (const std::exception&) {
            ++failed;
        }
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(failed, 0);
}

}  // namespace
