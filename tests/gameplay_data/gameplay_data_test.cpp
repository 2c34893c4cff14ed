// The built gameplay data read by the game's own loaders during a whole map
// start on "sandpit": the car "rover" through the car's loader (its models,
// sockets and sounds), the projectile, effect and pickup definitions, the
// weapons' property files, and both fort files loaded into the started world.
// The built data is copied into a temporary game folder, as the game writes
// into some of its files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/InGame/Object/Car/CarState.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "Source/InGame/Object/weapons/BallisticProducer.h"
#include "Source/InGame/Object/weapons/FortState.h"
#include "Source/InGame/Object/weapons/GunProperties.h"
#include "Source/InGame/Object/weapons/PickUpManager.h"
#include "Source/InGame/Object/weapons/PickUpState.h"
#include "Source/InGame/Object/weapons/ProjectileClasses.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/InGame/Object/weapons/WeaponRack.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "Source/Shell/data_file_index.h"
#include "Source/Sound/sound_manager.h"
#include "engine/io/archive.h"
#include "engine/io/file_data_store.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "platform/fsound/fake/fake_backend.h"
#include "platform/fsound/fsound.h"
#include "platform/ui/message_box.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/performance_counter.h"
#include "platform/win32/registry_store.h"
#include "tests/fakes/support/TestAccess.h"
#include "tests/render/recording_device.h"
#include "tests/support/temp_folder.h"

namespace {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The sound files of a folder of the game data, lower case.
std::set<std::string> files_in(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) names.insert(lower(entry.path().filename().string()));
    return names;
}

// A started world on a copy of the built data, with the message boxes, the
// debug output and the sound back end's calls recorded.
class GameplayData : public ::testing::Test {
protected:
    GameplayData()
    {
        fsound::install_backend(&sound);
        sounds = std::make_unique<SoundManager>(44100, 8, 8);
        std::filesystem::copy(std::string(CORVANE_GAMEDATA_DIR) + "/data", folder.path() / "data",
                              std::filesystem::copy_options::recursive);
        // A mission script of nothing but an init: the map's own script is not this check's subject.
        folder.write("data/maps/sandpit/map.qsf", "init() { }\n");
        std::filesystem::current_path(folder.path());
        index = std::make_unique<DataFileIndex>("data");
        context = std::make_unique<Context>(registry);
        context->render_device = &device;
        ui::testing::set_message_box_handler([this](const std::string& caption, const std::string& text, unsigned) {
            boxes.push_back(caption + ": " + text);
            return ui::IDOK;
        });
        win32::testing::set_debug_output_sink([this](std::string_view text) { debug_output.append(text); });
    }
    void SetUp() override
    {
        world = std::make_unique<GameWorld>();
        world->map_name() = "sandpit";
        world->enter();
    }
    ~GameplayData() override
    {
        world.reset();
        win32::testing::set_debug_output_sink({});
        ui::testing::set_message_box_handler({});
        context.reset();
        index.reset();
        std::filesystem::current_path(previous);
        sounds.reset();
        fsound::install_backend(nullptr);
    }

    PlayFieldDescription& playfield() { return world->playfield(); }

    corvane_test::TempFolder folder;
    std::filesystem::path previous = std::filesystem::current_path();
    fsound::FakeBackend sound;
    std::unique_ptr<SoundManager> sounds;
    win32::RegistryStore registry{folder / "registry"};
    qrn::EngineContext engine{""};
    qrn::RenderingEnvironment environment;
    qrn::testing::RecordingDevice device;
    win32::testing::HeldPerformanceCounter counter{1000};
    Clock application_clock{Clock::Role::application};
    Clock interface_clock{Clock::Role::interface};
    ConnectionManager connection;
    MessageRouter router;
    std::unique_ptr<DataFileIndex> index;
    std::unique_ptr<Context> context;
    std::vector<std::string> boxes;
    std::string debug_output;
    std::unique_ptr<GameWorld> world;
};

TEST_F(GameplayData, TheMapStartsWithThreeRoversWithoutAMessageBox)
{
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_NE(debug_output.find("PlayfieldDescription Done.."), std::string::npos) << debug_output;
    ASSERT_EQ(playfield().cars().size(), 3u);
    for (CarController* driver : playfield().cars()) {
        Car* car = driver->car();
        ASSERT_NE(car, nullptr);
        const Car::State& s = TestAccess::state(*car);
        EXPECT_TRUE(s.loaded);
        EXPECT_TRUE(s.dynamics_ready);
        // One socket on the body: the primary rack with the pulse gun in it.
        EXPECT_LE(car->weapon_racks().size(), 3u);
        ASSERT_FALSE(car->weapon_racks().empty());
        EXPECT_EQ(s.primary_rack, 0);
        WeaponRack* primary = car->weapon_racks()[0];
        EXPECT_EQ(primary->name(), "primary");
        ASSERT_NE(primary->current_gun(), nullptr);
        EXPECT_EQ(primary->current_gun()->name(), "pulsegun");
        // The dents blend towards the wreck shape, and every box node was found.
        EXPECT_TRUE(s.model_root_active);
        EXPECT_FALSE(s.blend_models.empty());
        for (const qrn::Object3D* box : {s.fwbox_l, s.fwbox_r, s.rwbox_l, s.rwbox_r, s.fwbox_m, s.rwbox_m})
            EXPECT_NE(box, nullptr);
        // The body's spawn points name a projectile and effects that exist.
        EXPECT_EQ(s.gib_spawns.size(), 1u);
        EXPECT_EQ(s.nitro_spawns.size(), 1u);
        EXPECT_EQ(s.exhaust_spawns.size(), 1u);
        // The three pickups of the profile are all known.
        EXPECT_EQ(s.pickup_types.size(), 3u);
        EXPECT_NE(s.map_icon_texture, nullptr);
        EXPECT_GE(s.landscape_skid_effect, 0);
        EXPECT_EQ(s.power_curve_points, 12);
    }
}

TEST_F(GameplayData, ThePlayersRoverFallsFromItsSpawnPlaceAndComesToRestOnItsWheels)
{
    // The profile's masses, wheels, suspension and gravity with the body's
    // hull: dropped above its spawn place the player's car comes to rest on
    // the ground within six seconds, neither sunk into it nor bouncing. (The
    // wingmen wait for their computer drivers, faked here, to place them.)
    std::int64_t frequency = 1;
    win32::QueryPerformanceFrequency(&frequency);
    for (int frame = 0; frame < 360; ++frame) {
        counter.advance(frequency / 60);
        application_clock.update();
        interface_clock.update();
        world->frame();
        router.flush();
    }
    EXPECT_GT(world->game_time(), 5.5f);
    {
        const Car& car = *playfield().cars().front()->car();
        const qrn::Vector3 p = car.position();
        const float ground = playfield().landscape()->height_at(p.x, p.z);
        SCOPED_TRACE("car at " + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) +
                     " over ground " + std::to_string(ground));
        EXPECT_GT(p.y, ground);
        EXPECT_LT(p.y, ground + 200.0f);
        const qrn::Vector3& v = car.world_velocity;
        EXPECT_LT(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 50.0f);
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(GameplayData, EverySoundTheCarsAskForIsAFileOfTheData)
{
    // Every name asked for, the car's own fixed skid and slide sounds among
    // them, must be a file the data holds: a profile that left out a sound
    // would have the car fall back on a default name the data lacks.
    const std::set<std::string> sounds = files_in("data/sound");
    const std::set<std::string> effects = files_in("data/effects");
    std::set<std::string> car_sounds;
    for (const std::string& call : sound.calls()) {
        if (!call.starts_with("Sample_Load")) continue;
        const std::size_t at = lower(call).find("data\\");
        ASSERT_NE(at, std::string::npos) << call;
        const std::string path = lower(call.substr(at, call.find(',', at) - at));
        const std::string file = path.substr(path.rfind('\\') + 1);
        SCOPED_TRACE(path);
        if (path.starts_with("data\\sound\\")) {
            EXPECT_TRUE(sounds.contains(file));
            if (file.starts_with("rover_")) car_sounds.insert(file);
        } else {
            EXPECT_TRUE(path.starts_with("data\\effects\\"));
            EXPECT_TRUE(effects.contains(file));
        }
    }
    // Every sound made for the rover is one the cars play.
    std::set<std::string> made;
    for (const std::string& file : sounds)
        if (file.starts_with("rover_")) made.insert(file);
    EXPECT_EQ(car_sounds, made);
}

TEST_F(GameplayData, TheProjectileFileDefinesEveryTypeWithTheLinkedLob)
{
    const ProjectileManager& projectiles = *playfield().projectile_manager();
    EXPECT_EQ(projectiles.ammo_type_count(), 2);
    EXPECT_GE(projectiles.ammo_type_index("rounds"), 0);
    EXPECT_GE(projectiles.ammo_type_index("shells"), 0);
    struct TypeCase {
        const char* name;
        std::size_t on_fire;  // sub-producers fired
        const char* ammo;     // the one ammunition type it uses, or null
    };
    for (const TypeCase& c :
         {TypeCase{"pulse_round", 2, "rounds"}, TypeCase{"turret_shell", 1, nullptr}, TypeCase{"fort_boom", 3, nullptr},
          TypeCase{"car_scrap", 1, nullptr}, TypeCase{"lob", 1, "shells"}}) {
        SCOPED_TRACE(c.name);
        const int index = projectiles.find_projectile(c.name);
        ASSERT_GE(index, 0);
        const ProjectileClasses::ProducerCreator* type = projectiles.projectile_type(index);
        EXPECT_EQ(type->on_fire().size(), c.on_fire);
        if (c.ammo == nullptr) {
            EXPECT_TRUE(type->requirements().empty());
        } else {
            ASSERT_EQ(type->requirements().size(), 1u);
            EXPECT_EQ(type->requirements()[0].type, projectiles.ammo_type_index(c.ammo));
            EXPECT_EQ(type->requirements()[0].change, -1);
        }
    }
    // The linked file's one producer is the ballistic shell.
    const auto* lob = projectiles.projectile_type(projectiles.find_projectile("lob"));
    EXPECT_NE(dynamic_cast<const ProjectileClasses::BallisticProducer*>(lob->on_fire().front()), nullptr);
}

TEST_F(GameplayData, TheEffectFileGivesTheSixFixedNamesTheFirstIdsAndDefinesEveryNameUsed)
{
    const EffectManager& effects = *playfield().effect_manager();
    const char* fixed[] = {"landscape_ricochet", "object_ricochet", "car_ricochet",
                           "landscape_rocket",   "object_rocket",   "car_gib"};
    for (int id = 0; id < 6; ++id) EXPECT_EQ(effects.find_effect(fixed[id]), id) << fixed[id];
    for (const char* name :
         {"muzzle_puff", "dust_skid", "exhaust_puff", "nitro_flame", "pickup_glow", "spawn_flash", "vanish"})
        EXPECT_GE(effects.find_effect(name), 6) << name;
}

TEST_F(GameplayData, ThePickupFileDefinesThreeKindsWithTheirModels)
{
    PickUpManager& pickups = *playfield().pickup_manager();
    const auto& s = TestAccess::state(pickups);
    ASSERT_EQ(s.types.size(), 3u);
    struct KindCase {
        const char* name;
        const char* model;
    };
    for (const KindCase& c :
         {KindCase{"health", "medkit"}, KindCase{"ammo_rounds", "crate"}, KindCase{"nitro", "canister"}}) {
        SCOPED_TRACE(c.name);
        const int type = pickups.find_type(c.name);
        ASSERT_GE(type, 0);
        EXPECT_EQ(s.types[static_cast<std::size_t>(type)]->object_folder, "graphics\\pickups");
        EXPECT_EQ(s.types[static_cast<std::size_t>(type)]->object_file, c.model);
        // The pickup's model is where the data index finds it.
        EXPECT_NE(DataFileIndex::instance()->lookup("graphics\\pickups", c.model), "");
    }
}

TEST_F(GameplayData, EveryWeaponFileNamesAProjectileTypeThatExists)
{
    const ProjectileManager& projectiles = *playfield().projectile_manager();
    struct WeaponCase {
        const char* weapon;
        GunKind kind;
        const char* projectile;
    };
    for (const WeaponCase& c : {WeaponCase{"pulsegun", GunKind::FixedCannon, "pulse_round"},
                                WeaponCase{"turret_a", GunKind::Tower, "turret_shell"}}) {
        SCOPED_TRACE(c.weapon);
        const std::string path = "data/graphics/weapons/" + std::string(c.weapon) + "/properties.txt";
        auto store = std::make_unique<qrn::FileDataStore>(path, win32::OPEN_EXISTING, win32::GENERIC_READ,
                                                          win32::FILE_SHARE_READ);
        ASSERT_TRUE(store->is_open());
        const auto size = static_cast<std::uint32_t>(store->size());
        qrn::Archive archive(path, std::move(store), 0, size, false);
        const GunProperties properties = read_gun_properties(archive, c.kind);
        EXPECT_EQ(properties.projectile_type, c.projectile);
        EXPECT_GE(projectiles.find_projectile(properties.projectile_type), 0);
        if (properties.has_jacket)
            EXPECT_NE(DataFileIndex::instance()->lookup("graphics\\weapons\\ammo", properties.jacket_type), "");
    }
}

TEST_F(GameplayData, BothFortFilesLoadWithTheirTurretsAndTheGate)
{
    struct FortCase {
        const char* file;
        std::size_t cannons;
        std::vector<float> cannon_life;
        std::vector<std::string> hit_boxes;  // the parts' names
    };
    const FortCase cases[] = {
        {"fort_gate.quorin", 1, {50.0f}, {"Gate"}},
        {"watchtower.quorin", 1, {40.0f}, {}},
    };
    // The clan a fort place's word "bikers" stands for.
    Clan* bikers = playfield().clan_by_id(3);
    ASSERT_NE(bikers, nullptr);
    for (const FortCase& c : cases) {
        SCOPED_TRACE(c.file);
        Fort fort(world.get());
        qrn::Matrix at = qrn::Matrix::identity();
        at.set_translation({16000.0f, 0.0f, -16000.0f});
        fort.load("outposts", c.file, at, bikers, nullptr);
        auto& parts = TestAccess::state(fort);
        ASSERT_EQ(parts.cannons.size(), c.cannons);
        for (std::size_t i = 0; i < c.cannons; ++i) {
            FortCannon& cannon = *parts.cannons[i];
            EXPECT_EQ(cannon.name(), "turret_a");
            EXPECT_FLOAT_EQ(cannon.max_health, c.cannon_life[i]);
            const auto& turret = TestAccess::state(cannon);
            ASSERT_NE(turret.tower, nullptr);
            EXPECT_NE(turret.death_producer, nullptr) << "fort_boom";
        }
        ASSERT_EQ(parts.hit_boxes.size(), c.hit_boxes.size());
        for (std::size_t i = 0; i < c.hit_boxes.size(); ++i) {
            const auto& box = TestAccess::state(*parts.hit_boxes[i]);
            EXPECT_EQ(box.name, c.hit_boxes[i]);
            EXPECT_NE(box.model, nullptr);
            EXPECT_NE(box.dead_model, nullptr);
            EXPECT_NE(box.death_producer, nullptr);
        }
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace

TEST_F(GameplayData, TheRoversWheelTorqueStaysBoundedAsItsWheelsComeToRest)
{
    // The engine gives no power at standstill: its curve starts at zero, so
    // the torque of output over wheel speed tends to the at-rest torque as the
    // driven wheels slow. A curve starting above zero gives a torque without
    // bound at creeping wheel speeds (a car about to stop or reverse), which
    // kicks the car's dynamics out of the world.
    Car& car = *playfield().cars().front()->car();
    EXPECT_EQ(car.engine_output(0.0), 0.0);
    const struct {
        std::span<const double> ratios;
        const char* name;
    } tables[] = {{car.forward_ratios(), "forward"}, {car.backward_ratios(), "backward"}};
    for (const auto& table : tables) {
        ASSERT_FALSE(table.ratios.empty()) << table.name;
        for (int gear = 0; gear < static_cast<int>(table.ratios.size()); ++gear) {
            const double at_rest = car.wheel_torque_at(table.ratios, 0.0, gear);
            ASSERT_GT(at_rest, 0.0) << table.name << " gear " << gear + 1;
            for (const double creeping : {1.0e-6, 1.0e-3, 0.1})
                EXPECT_LT(car.wheel_torque_at(table.ratios, creeping, gear), 1.01 * at_rest)
                    << table.name << " gear " << gear + 1 << " at wheel speed " << creeping;
        }
    }
}

TEST_F(GameplayData, ThePlayersRoverDrivesOffUnderFullThrottle)
{
    // The profile's engine curve must give the gearbox a power band (rising
    // above and falling back below its level), else the car gets no gears and
    // stands still whatever the throttle. The player's controller here has no
    // input and so holds the brake and the handbrake: the check releases them
    // each frame as a driver holding only the accelerator does, else the
    // engine drives against four locked wheels.
    std::int64_t frequency = 1;
    win32::QueryPerformanceFrequency(&frequency);
    Car& car = *playfield().cars().front()->car();
    const qrn::Vector3 start = car.position();
    for (int frame = 0; frame < 600; ++frame) {
        counter.advance(frequency / 60);
        application_clock.update();
        interface_clock.update();
        // The driver's own update sets the pedals after the frame's steps.
        car.throttle = 1.0f;
        car.brake = 0.0f;
        car.handbrake = false;
        world->frame();
        router.flush();
    }
    const qrn::Vector3 end = car.position();
    const float dx = end.x - start.x;
    const float dz = end.z - start.z;
    EXPECT_GT(std::sqrt(dx * dx + dz * dz), 1000.0f);
}
