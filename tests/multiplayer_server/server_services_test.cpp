// The server's services: data files served from inside the data folder only,
// the allowed lists and garage rules of car configurations, and the traffic
// report written to the net log when the server ends.

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "Source/Multiplayer/Packages/ArchivePackages.h"
#include "Source/Shell/script_database.h"
#include "platform/win32/performance_counter.h"
#include "tests/multiplayer_server/server_support.h"

namespace {

using servertest::Sent;
using servertest::Session;
namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A working folder with a small data tree, files beside it and a "garage"
// profile written through the settings store; the server is made after it.
class Services : public Session {
protected:
    Services()
    {
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        root = fs::temp_directory_path() / ("server_services_" + std::to_string(::getpid()) + "_" + test);
        fs::remove_all(root);
        fs::create_directories(root / "data" / "profiles");
        writeFile(root / "data" / "Weapons" / "MG.txt", "rate 12\n");
        writeFile(root / "secret.txt", "outside");
        writeFile(root / "x.txt", "beside the data folder");
        writeFile(root / "datafile.cfg", "not data");
        writeFile(root / "maps" / "a" / "mp_script.qsf", "init() {}");
        writeFile(root / "data" / "profiles" / "multiplayer_settings.xml", "<password value=\"secret\"/>");
        fs::create_symlink(root / "secret.txt", root / "data" / "escape.txt");
        old = fs::current_path();
        fs::current_path(root);
        writeGarage();
    }
    ~Services() override
    {
        server.reset();
        fs::current_path(old);
        fs::remove_all(root);
    }

    // Weapon numbers mg 1, rocket 2; the buggy's sockets: primary takes 1,
    // front_a 2 only, front_b forbids 1, side_a takes 0; no other block.
    void writeGarage(const std::string& note = "first")
    {
        ScriptDatabase garage;
        garage.set_profile("garage");
        garage.setValue("weapon_numbers", "mg", "1");
        garage.setValue("weapon_numbers", "rocket", "2");
        garage.setValue("weapons", "1", "Machine gun");
        garage.setValue("weapons", "2", "Rocket");
        garage.setValue("buggy_primary", "1", "yes");
        garage.setValue("buggy_front_a", "2", "yes");
        garage.setValue("buggy_front_b", "1", "no");
        garage.setValue("buggy_side_a", "0", "yes");
        garage.setValue("note", "text", note);
        garage.save();
    }

    // Player `from` asks for a file; the answers the host sent, to anyone.
    std::vector<std::shared_ptr<const ArchivePackage>> request(std::uint32_t from, const std::string& name)
    {
        (void)sent();
        RequestArchivePackage asked;
        asked.archiveName = name;
        receive(from, asked);
        const std::vector<Sent> all = sent();
        for (const Sent& entry : all) EXPECT_EQ(entry.player, from) << "a file goes to its requester alone";
        return packages<ArchivePackage>(all);
    }
    static std::string bytes(const ArchivePackage& answer)
    {
        return std::string(reinterpret_cast<const char*>(answer.data.data()), answer.data.size());
    }

    fs::path root;
    fs::path old;
};

TEST_F(Services, FilesAreServedOnlyFromInsideTheDataFolder)
{
    makeServer();
    join(3);
    const std::string garage = readFile(root / "data" / "profiles" / "garage.xml");
    ASSERT_FALSE(garage.empty());
    struct {
        const char* asked;
        const char* answeredAs;
        std::uint8_t found;
        std::string bytes;
    } cases[] = {
        {"Data\\Profiles\\garage.xml", "data\\profiles\\garage.xml", 1, garage},
        {"data\\weapons\\mg.txt", "data\\weapons\\mg.txt", 1, "rate 12\n"},
        {"DATA/WEAPONS/MG.TXT", "data/weapons/mg.txt", 1, "rate 12\n"},
        {"..\\secret.txt", "..\\secret.txt", 0, ""},
        {"data\\..\\x.txt", "data\\..\\x.txt", 0, ""},
        {"data/../x.txt", "data/../x.txt", 0, ""},
        {"c:\\data.txt", "c:\\data.txt", 0, ""},
        {"data\\.\\weapons\\mg.txt", "data\\.\\weapons\\mg.txt", 0, ""},
        {"data\\\\weapons\\mg.txt", "data\\\\weapons\\mg.txt", 0, ""},
        {"data\\weapons\\mg.txt\\", "data\\weapons\\mg.txt\\", 0, ""},
        {"maps\\a\\mp_script.qsf", "maps\\a\\mp_script.qsf", 0, ""},
        {"datafile.cfg", "datafile.cfg", 0, ""},
        {"data\\profiles\\multiplayer_settings.xml", "data\\profiles\\multiplayer_settings.xml", 0, ""},
        {"data\\escape.txt", "data\\escape.txt", 0, ""},
        {"data\\profiles", "data\\profiles", 0, ""},
        {"data\\missing.txt", "data\\missing.txt", 0, ""},
    };
    for (const auto& c : cases) {
        const auto answers = request(3, c.asked);
        ASSERT_EQ(answers.size(), 1u) << c.asked;
        EXPECT_EQ(answers[0]->archiveName, c.answeredAs) << c.asked;
        EXPECT_EQ(answers[0]->found, c.found) << c.asked;
        EXPECT_EQ(bytes(*answers[0]), c.bytes) << c.asked;
    }
    // Only files that were found are kept, so new names cannot fill the host's memory.
    std::vector<std::string> kept;
    for (const auto& [name, answer] : s()._archives) kept.push_back(name);
    EXPECT_THAT(kept, testing::UnorderedElementsAre("data\\profiles\\garage.xml", "data\\weapons\\mg.txt",
                                                    "data/weapons/mg.txt"));
}

TEST_F(Services, RequestsFromSendersWithoutRecordGetNoAnswer)
{
    makeServer();
    join(3);
    for (std::uint32_t from : {0u, 4u}) {
        (void)sent();
        RequestArchivePackage asked;
        asked.archiveName = "data\\weapons\\mg.txt";
        receive(from, asked);
        EXPECT_TRUE(sent().empty()) << from;
    }
    EXPECT_TRUE(s()._archives.empty());
}

TEST_F(Services, AStoredAnswerLastsUntilTheProfileIsSavedAgain)
{
    makeServer();
    join(3);
    const auto first = request(3, "data\\profiles\\garage.xml");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(first[0]->found, 1);
    EXPECT_THAT(bytes(*first[0]), testing::HasSubstr("first"));

    // Changed on disk behind the server's back: the stored answer stays.
    writeFile(root / "data" / "profiles" / "garage.xml", "changed");
    EXPECT_EQ(bytes(*request(3, "data\\profiles\\garage.xml").at(0)), bytes(*first[0]));

    // Saved through the settings store: the clients are told, and the next request reads the disk.
    writeGarage("second");
    std::vector<std::string> notices;
    net::netQueue queue;
    s().playerQueued.unpack(queue);
    for (auto& item : queue) {
        const auto package = servertest::decodeOne(item.buffer->data(), item.buffer->size());
        if (auto* notice = dynamic_cast<InvalidateArchivePackage*>(package.get())) notices.push_back(notice->archiveName);
    }
    EXPECT_THAT(notices, testing::ElementsAre("data\\profiles\\garage.xml"));
    EXPECT_FALSE(s()._archives.contains("data\\profiles\\garage.xml"));
    EXPECT_THAT(bytes(*request(3, "data\\profiles\\garage.xml").at(0)), testing::HasSubstr("second"));

    // The server's listener goes with it: a later save reaches no server.
    server.reset();
    writeGarage("third");
    EXPECT_THAT(readFile(root / "data" / "profiles" / "garage.xml"), testing::HasSubstr("third"));
}

TEST_F(Services, AllowedListsCompareExactlyAndKeepTheGaragesWeaponInfo)
{
    makeServer();
    EXPECT_EQ(server->weaponNumber("mg"), "1");
    EXPECT_EQ(server->weaponNumber("laser"), "0");
    server->setAllowedWeapons({"mg", "laser", "rocket"});
    EXPECT_EQ(server->allowedWeapons(), (std::vector<std::string>{"mg", "laser", "rocket"}));
    EXPECT_EQ(server->allowedWeaponInfo(), (std::vector<std::string>{"Machine gun", "", "Rocket"}));
    server->setAllowedCars({"buggy"});
    EXPECT_EQ(server->allowedCars(), (std::vector<std::string>{"buggy"}));

    struct {
        std::vector<std::string> list;
        const char* name;
        bool allowed;
    } cases[] = {{{}, "", true}, {{}, "mg", false}, {{"mg"}, "mg", true}, {{"mg"}, "MG", false}, {{"mg"}, "m", false}};
    for (const auto& c : cases) EXPECT_EQ(Server::isAllowed(c.list, c.name), c.allowed) << c.name;
}

TEST_F(Services, CarConfigurationsPassTheAllowedListsAndTheGarage)
{
    makeServer();
    join(3);
    server->setAllowedCars({"buggy"});
    const std::vector<std::string> all = {"mg", "rocket", "laser"};
    struct {
        const char* what;
        std::vector<std::string> weapons;  // allowed weapons
        std::string car;
        std::string sockets[6];  // primary, front_a, front_b, side_a, side_b, back_a
        bool valid;
    } cases[] = {
        {"no allowed weapon, an mg", {}, "buggy", {"mg_buggy"}, false},
        {"no allowed weapon, empty sockets", {}, "buggy", {}, true},
        {"an allowed mg as primary", all, "buggy", {"mg_buggy"}, true},
        {"front_a lacks the mg's number", all, "buggy", {"", "mg_buggy"}, false},
        {"front_a takes the rocket", all, "buggy", {"", "rocket_buggy"}, true},
        {"front_b says no to the mg", all, "buggy", {"", "", "mg_buggy"}, false},
        {"an unnumbered weapon counts as 0", all, "buggy", {"", "", "", "laser_buggy"}, true},
        {"side_b has no block", all, "buggy", {"", "", "", "", "laser_buggy"}, false},
        {"a car not allowed", all, "tank", {}, false},
        {"no car", all, "", {}, false},
        {"names compare exactly", all, "buggy", {"MG_buggy"}, false},
        {"an entry shorter than the car's name", all, "buggy", {"mg"}, false},
        {"an entry of the separator and car only", {}, "buggy", {"_buggy"}, false},
    };
    for (const auto& c : cases) {
        server->setAllowedWeapons(c.weapons);
        CarConfigPackage config;
        config.car = c.car;
        config.primaryWeapon = c.sockets[0];
        for (int i = 0; i < 5; ++i) config.weapons[i] = c.sockets[1 + i];
        player(3).validConfig = !c.valid;
        receive(3, config);
        EXPECT_EQ(player(3).validConfig, c.valid) << c.what;
        EXPECT_EQ(player(3).car, c.car) << c.what;
        EXPECT_EQ(player(3).primaryWeapon, c.sockets[0]) << c.what;
        EXPECT_EQ(server->validateCarConfig(player(3)), c.valid) << c.what;
    }
}

TEST_F(Services, TheTrafficReportGoesToTheNetLogInOneBlock)
{
    const fs::path logPath = root / "net.log";
    system.setLog(std::make_unique<net::netLog>(logPath.string()));
    std::int64_t frequency = 0;
    win32::QueryPerformanceFrequency(&frequency);
    win32::testing::HeldPerformanceCounter counter(0);
    makeServer();
    join(3);
    counter.advance(frequency * 5 / 2);
    server.reset();
    system.setLog(nullptr);

    const std::string rule(79, '=');
    std::ostringstream expected;
    expected << rule << "\r\n"
             << "Recived Bytes:       " << host.receivedBytes() << "\r\n"
             << "Recived Packages:    " << host.receivedPackages() << "\r\n"
             << "Dispatched Bytes:    " << host.queuedBytes() << "\r\n"
             << "Dispatched Packages: " << host.deliveredPackages() << "\r\n"
             << "Sent Bytes:          " << host.sentBytes() << "\r\n"
             << "Sent Packages:       " << host.sentPackages() << "\r\n"
             << "\r\n"
             << "Updates:             0\r\n"
             << "Server Life Time:    2.5\r\n"
             << "\r\n"
             << rule << "\r\n";
    const std::string log = readFile(logPath);
    const std::size_t start = log.find(rule);
    ASSERT_NE(start, std::string::npos) << log;
    EXPECT_EQ(log.substr(start), expected.str());
    EXPECT_GT(host.deliveredPackages(), 0u);
}

}  // namespace
