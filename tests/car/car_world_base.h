#pragma once

// The common part of the worlds for cars under test: the test world with the
// fake projectile, effect and pickup managers, a fake terrain, the recording sound
// back end, a data folder index with the cars' folders, and profiles served
// from memory through the profile store's remote hook.

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/InGame/Object/Car/CarState.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "Source/InGame/Object/weapons/PickUpManager.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/Physics/Collision/collision_box.h"
#include "Source/Physics/Collision/collision_group.h"
#include "Source/Shell/data_file_index.h"
#include "Source/Shell/script_database.h"
#include "Source/Sound/sound_manager.h"
#include "engine/io/file_archive_locator.h"
#include "engine/scene/model.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/Landscape/FakeLandscape.h"
#include "tests/fakes/effects/FakeEffects.h"
#include "tests/fakes/weapons/FakeArms.h"
#include "tests/sound/sound_test_support.h"
#include "tests/support/memory_data_store.h"
#include "tests/support/temp_folder.h"

namespace car_test {

inline Car::State& state(Car& car) { return TestAccess::state(car); }

// One profile: blocks of typed values, written as the profile file format.
class Profile {
public:
    Profile& set(const std::string& block, const std::string& key, float value)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
        return put(block, key, "float", text);
    }
    Profile& set_int(const std::string& block, const std::string& key, int value)
    {
        return put(block, key, "integer", std::to_string(value));
    }
    Profile& set_text(const std::string& block, const std::string& key, const std::string& value)
    {
        return put(block, key, "string", value);
    }
    Profile& erase(const std::string& block, const std::string& key)
    {
        blocks_[block].erase(key);
        return *this;
    }
    std::string xml() const
    {
        std::string out = "<ScriptDataBase>";
        for (const auto& [block, values] : blocks_) {
            out += "<block name=\"" + block + "\">";
            for (const auto& [key, value] : values)
                out += "<" + value.first + " name=\"" + key + "\" value=\"" + value.second + "\"/>";
            out += "</block>";
        }
        return out + "</ScriptDataBase>";
    }

private:
    Profile& put(const std::string& block, const std::string& key, const char* type, const std::string& value)
    {
        blocks_[block][key] = {type, value};
        return *this;
    }
    std::map<std::string, std::map<std::string, std::pair<std::string, std::string>>> blocks_;
};

// A car that drives on the test terrain: 1000 mass units on four wheels of
// radius 40, axles 240 apart and 140 wide, rear drive, four gears.
inline Profile drivable_profile()
{
    Profile p;
    const char* b = "properties";
    p.set_text(b, "chassis_mesh", "chassis").set_text(b, "front_wheel_mesh", "wheel_f");
    p.set_text(b, "back_wheel_mesh", "wheel_b");
    p.set(b, "chassis_mass", 1000).set(b, "front_wheel_mass", 25).set(b, "back_wheel_mass", 25);
    p.set(b, "front_wheel_radius", 40).set(b, "back_wheel_radius", 40);
    p.set(b, "front_wheel_span", 140).set(b, "back_wheel_span", 140);
    p.set(b, "front_wheel_width", 30).set(b, "back_wheel_width", 30);
    p.set_text(b, "front_wheel_position", "120 -10 0").set_text(b, "back_wheel_position", "-120 -10 0");
    p.set(b, "suspension_stiffness", 50).set(b, "suspension_damping", 0.7f);
    p.set(b, "front_suspension_limit_min", -25).set(b, "front_suspension_limit_max", 25);
    p.set(b, "back_suspension_limit_min", -25).set(b, "back_suspension_limit_max", 25);
    p.set(b, "forward_speed", 3000).set(b, "backward_speed", 800);
    p.set(b, "forward_gears", 4).set(b, "backward_gears", 1);
    p.set(b, "engine_power", 4.0e8f).set(b, "neutral_rpm", 800);
    p.set(b, "max_steering_angle", 30).set(b, "back_wheel_friction", 1);
    p.set(b, "ground_gravity", -490).set(b, "air_gravity", -490);
    p.set(b, "nitro_power", 2.0e6f).set(b, "nr_nitro", 3);
    return p;
}

// The eight corners of the box between lo and hi, numbered as collision boxes take them.
inline CollisionBox::Corners box_corners(const qrn::Vector3& lo, const qrn::Vector3& hi)
{
    return {qrn::Vector3{lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z},
            {lo.x, lo.y, lo.z},             {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}};
}

// A model object of the test: a node whose bounds a test chooses.
class BoxedObject : public qrn::Model {
public:
    const qrn::Bounds* bounds() const override { return &box; }
    qrn::Bounds box;
};

// What every car test world has: the sounds, the cars' folders, the profiles,
// the fake terrain and arms. The object manager is the derived world's.
class CarWorldBase {
public:
    // Sound files named in missing are not there.
    explicit CarWorldBase(std::vector<std::string> missing = {}) : missing_(std::move(missing))
    {
        folder.write("data/graphics/vehicles/buggy/readme.txt", "");
        folder.write("data/graphics/vehicles/tank/readme.txt", "");
        index = std::make_unique<DataFileIndex>(folder / "data");
        for (const char* file : {"sandslide_out1.wav", "sandslide_out2.wav", "sandslide_out3.wav", "wheelscream.wav",
                                 "engine_base.wav", "Motor_high01.wav", "landning1.wav", "enemy_engine.wav",
                                 "gnissel01.wav", "gnissel02.wav", "gnissel03.wav", "gnissel04.wav", "gnissel05.wav",
                                 "gnissel06.wav", "gnissel07.wav", "gnissel08.wav", "gnissel09.wav", "gnissel10.wav"})
            add_sound(file);
        for (int i = 1; i <= 9; ++i) add_sound("kaross" + std::to_string(i) + ".wav");
        sounds = std::make_unique<SoundManager>(44100, 8, 8);

        auto& field = test_world::state(world.playfield());
        field.landscape = &landscape;
        field.projectile_manager = &projectiles;
        field.effect_manager = &effects;
        field.pickup_manager = &pickups;

        ScriptDatabase::set_remote_loader([this](const std::string& path) -> qrn::Archive* {
            const auto found = profiles.find(path);
            if (found == profiles.end()) return nullptr;
            return new qrn::Archive(corvane_test::fixed_archive(path, found->second));
        });
    }
    ~CarWorldBase() { ScriptDatabase::set_remote_loader(nullptr); }
    CarWorldBase(const CarWorldBase&) = delete;
    CarWorldBase& operator=(const CarWorldBase&) = delete;

    void add_sound(const std::string& file)
    {
        for (const std::string& gone : missing_)
            if (gone == file) return sound.fake.refuse("data\\sound\\" + file);
        sound.fake.set_file("data\\sound\\" + file, {22050, 22050, 1000});
    }
    void add_profile(const std::string& car, const Profile& profile)
    {
        profiles["Data\\Profiles\\" + car + ".xml"] = profile.xml();
    }
    fake_landscape::Terrain& terrain() { return fake_landscape::terrain(landscape); }

    // A car of profile `car` loaded onto the test terrain; throws what Load throws.
    std::unique_ptr<Car> load(const std::string& car, bool* result = nullptr)
    {
        auto made = std::make_unique<Car>(&world);
        const bool loaded = made->Load(nullptr, &landscape, car);
        if (result) *result = loaded;
        return made;
    }

    corvane_test::TempFolder folder;
    corvane_test::FakeSound sound;
    std::unique_ptr<DataFileIndex> index;
    std::unique_ptr<SoundManager> sounds;
    std::map<std::string, std::string> profiles;
    qrn::FileArchiveLocator locator;
    GameWorld world;
    Landscape landscape{locator, &world};
    ProjectileManager projectiles{&world};
    EffectManager effects{&world};
    PickUpManager pickups{&world};

private:
    std::vector<std::string> missing_;
};

}  // namespace car_test
