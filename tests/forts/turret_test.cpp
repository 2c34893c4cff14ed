#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Source/Landscape/WorldObjects.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/forts/fort_access.h"
#include "tests/forts/fort_field.h"

namespace {

using fort_test::FortField;
using fort_test::Part;

constexpr float kFrame = 1.0f / 64.0f;

// One fort turret of range 8000 facing along x, an enemy car and a scripted object cast.
struct Turret {
    FortField f;
    std::unique_ptr<Fort> fort;
    FakeDriver car{&f.field.world};
    std::vector<float> shot_times;
    float now = 0.0f;

    explicit Turret(float base_limit = 90.0f)
    {
        f.turret("w", fort_test::turret_properties(base_limit));
        f.part_model("wall");
        f.fort("fort1", {Part{"cannon_a", "w 50 8000"}});
        f.index();
        fort = f.load("fort1", qrn::Matrix::identity(), f.clan("Military Clan"));
        place(car, 5000.0f);
    }
    FortCannon& cannon() { return *fort_test::parts(*fort).cannons.at(0); }
    // The part of a Bikers fort standing at distance along x (loaded once).
    FortHitBox& other_fort_part(float distance)
    {
        f.fort("fort2", {Part{"hitbox_a", "wall 10"}});
        f.index();
        qrn::Matrix far;
        far.set_translation({distance, 0.0f, 0.0f});
        other = f.load("fort2", far, f.clan("Bikers Clan"));
        return *fort_test::parts(*other).hit_boxes.at(0);
    }
    std::unique_ptr<Fort> other;
    ObjectManager::State& objects() { return f.field.objects(); }
    std::size_t shots() { return fort_test::shots_by(f.field.projectiles, cannon().handle()); }

    static void place(FakeDriver& driver, float distance)
    {
        fake_driver::state(driver).position = {distance, 0.0f, 0.0f};
    }
    // Frames of 1/64 s until the game time reaches end; the times of shots are kept.
    void run_until(float end)
    {
        while (now + kFrame <= end + 1e-4f) {
            now += kFrame;
            f.set_time(now);
            const std::size_t before = shots();
            fort->update();
            if (shots() > before) shot_times.push_back(now);
        }
    }
};

TEST(TurretSearch, AtMostOneSearchASecondForAtMostFortyCandidates)
{
    Turret t;
    for (int i = 0; i < 50; ++i) t.objects().cone_enemies.push_back(kNoObject);  // handles that name nobody
    t.run_until(3.5f);
    const auto searches = t.objects().log.named("find_enemy_in_cone");
    ASSERT_EQ(searches.size(), 3u);
    for (const Call& call : searches) EXPECT_EQ(call.args.at(4), "40");
    EXPECT_TRUE(t.shot_times.empty());
    EXPECT_EQ(fort_test::state(t.cannon()).target, kNoObject);
}

struct ConeCase {
    float base_limit;  // degrees either side
    float cone;
};

class TurretCone : public ::testing::TestWithParam<ConeCase> {};

TEST_P(TurretCone, TheSearchConeIsTheCosineOfTheWiderBaseLimitInWholeRadians)
{
    Turret t(GetParam().base_limit);
    EXPECT_NEAR(fort_test::state(t.cannon()).cone, GetParam().cone, 1e-5f);
    t.run_until(1.0f);
    const auto searches = t.objects().log.named("find_enemy_in_cone");
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_NEAR(std::stof(searches[0].args.at(2)), GetParam().cone, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Limits, TurretCone,
                         ::testing::Values(ConeCase{90.0f, std::cos(1.0f)}, ConeCase{60.0f, std::cos(1.0f)},
                                           ConeCase{45.0f, 1.0f}, ConeCase{180.0f, std::cos(3.0f)}));

enum class Aim { Car, OtherFortPart };
enum class Cast { Nothing, CarBody, OtherCarBody, Building };

struct SightCase {
    const char* what;
    Aim aim;
    float distance;
    Cast cast;
    bool shoots;
    bool casts;  // whether the turret asked the object cast
};

class TurretSight : public ::testing::TestWithParam<SightCase> {};

TEST_P(TurretSight, ACarMustBeInTheLineOfFireWhileAFortPartNeedsNoSight)
{
    const SightCase& c = GetParam();
    Turret t;
    FortField& f = t.f;
    Turret::place(t.car, c.distance);
    const ObjectHandle target = c.aim == Aim::OtherFortPart ? t.other_fort_part(c.distance).handle() : t.car.handle();
    t.objects().cone_enemies = {target};
    // The cast hits the car's own body or a building in front of it.
    RigidObject3D body;
    RigidObject3D other_body;
    CollisionObject3D building;
    qrn::Object3D* hit = c.cast == Cast::CarBody        ? static_cast<qrn::Object3D*>(&body)
                         : c.cast == Cast::OtherCarBody ? static_cast<qrn::Object3D*>(&other_body)
                                                        : &building;
    FakeDriver other_car(&f.field.world);
    t.objects().kinds[&body] = 2;
    t.objects().owners[&body] = t.car.handle();
    t.objects().kinds[&other_body] = 2;
    t.objects().owners[&other_body] = other_car.handle();
    t.objects().kinds[&building] = 0;
    if (c.cast != Cast::Nothing) f.field.script_object_hit(hit, {c.distance - 100.0f, 0.0f, 0.0f}, {-1, 0, 0}, 0.5f, 0);

    t.run_until(2.0f);
    EXPECT_EQ(fort_test::state(t.cannon()).target, target);
    EXPECT_EQ(!t.shot_times.empty(), c.shoots);
    EXPECT_EQ(t.objects().ray_casts > 0, c.casts);
    if (c.casts) {
        // One cast when the target was found, the next half a second later.
        EXPECT_EQ(t.objects().ray_casts, c.shoots ? 1 : 3);
        EXPECT_EQ(t.objects().log.named("ray_cast").at(0).args.at(2), "8000");
    }
    for (const qrn::Object3D* object : {hit, static_cast<qrn::Object3D*>(&body), static_cast<qrn::Object3D*>(&other_body)}) {
        t.objects().kinds.erase(object);
        t.objects().owners.erase(object);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, TurretSight,
    ::testing::Values(SightCase{"car_in_the_line_of_fire", Aim::Car, 5000.0f, Cast::CarBody, true, true},
                      SightCase{"car_behind_a_building", Aim::Car, 5000.0f, Cast::Building, false, true},
                      SightCase{"car_behind_another_car", Aim::Car, 5000.0f, Cast::OtherCarBody, false, true},
                      SightCase{"car_the_cast_misses", Aim::Car, 5000.0f, Cast::Nothing, false, true},
                      SightCase{"car_out_of_range", Aim::Car, 9000.0f, Cast::CarBody, false, false},
                      SightCase{"other_forts_part", Aim::OtherFortPart, 5000.0f, Cast::Building, true, false},
                      SightCase{"other_forts_part_out_of_range", Aim::OtherFortPart, 9000.0f, Cast::Nothing, false,
                                false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(TurretBursts, BurstsLastThreeSecondsWithPausesAboveAFifthOfASecond)
{
    Turret t;
    t.objects().cone_enemies = {t.other_fort_part(5000.0f).handle()};

    t.run_until(10.0f);
    ASSERT_FALSE(t.shot_times.empty());
    // Split the shots into bursts where the gun fell silent for more than two shot intervals.
    std::vector<std::pair<float, float>> bursts{{t.shot_times[0], t.shot_times[0]}};
    for (std::size_t i = 1; i < t.shot_times.size(); ++i) {
        if (t.shot_times[i] - t.shot_times[i - 1] > 0.1f)
            bursts.emplace_back(t.shot_times[i], t.shot_times[i]);
        else
            bursts.back().second = t.shot_times[i];
    }
    ASSERT_GE(bursts.size(), 3u);
    EXPECT_NEAR(bursts[0].first, 1.0f, kFrame);  // the first search finds the part
    for (std::size_t i = 0; i + 1 < bursts.size(); ++i) {
        EXPECT_NEAR(bursts[i].second - bursts[i].first, 3.0f, 0.07f) << "burst " << i;
        EXPECT_GT(bursts[i + 1].first - bursts[i].second, 0.2f) << "pause after burst " << i;
        EXPECT_LT(bursts[i + 1].first - bursts[i].second, 0.3f) << "pause after burst " << i;
    }
}

TEST(TurretTracking, ATargetLeavingTheRangeStopsTheShotsAtOnceAndTheNextSearchComesASecondAfterTheLast)
{
    Turret t;
    FortHitBox& part = t.other_fort_part(5000.0f);
    t.objects().cone_enemies = {part.handle()};
    t.run_until(1.5f);
    ASSERT_FALSE(t.shot_times.empty());
    EXPECT_EQ(t.objects().log.count("find_enemy_in_cone"), 1u);

    // Half a second after the last search the part leaves the range; searches find nobody from now on.
    fort_test::state(part).model->set_position({9000.0f, 0.0f, 0.0f});
    fort_test::state(part).model->update_transforms();
    t.objects().cone_enemies.clear();
    const std::size_t shots_before = t.shot_times.size();
    t.run_until(1.97f);
    EXPECT_EQ(t.shot_times.size(), shots_before);
    EXPECT_EQ(t.objects().log.count("find_enemy_in_cone"), 1u);
    EXPECT_EQ(fort_test::state(t.cannon()).target, part.handle());
    t.run_until(2.0f);
    EXPECT_EQ(t.objects().log.count("find_enemy_in_cone"), 2u);
    EXPECT_EQ(fort_test::state(t.cannon()).target, kNoObject);
    t.run_until(3.0f);
    EXPECT_EQ(t.shot_times.size(), shots_before);
    EXPECT_EQ(t.objects().log.count("find_enemy_in_cone"), 3u);
}

}  // namespace
