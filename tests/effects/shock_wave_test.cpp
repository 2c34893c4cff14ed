// The shock-wave rings on the recording device: which waves are drawn when,
// the ring band each wave's geometry writes on sloped ground, record reuse and
// the band's index list.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/render/index_producer.h"
#include "engine/render/shader_parameter_source.h"
#include "engine/render/vertex_format.h"
#include "ring_support.h"
#include "tests/fakes/effects/FakeEffects.h"
#include "tests/render/recording_device.h"

namespace {

using ::testing::ElementsAre;

constexpr const char* kRingTexture = "data\\effects\\weapon_ground\\hit_force";

// A sloped terrain, so that following it shows.
float slope(float x, float z) { return 0.5f * x - 0.25f * z + 40.0f; }

class ShockWaveTest : public ::testing::Test {
protected:
    ShockWaveTest()
    {
        ring_world_.install(textures_);
        fake_effects::state(textures_).available = {kRingTexture};
        ring_world_.terrain().height = slope;
        rings_ = std::make_unique<ChockWave>(&ring_world_.world);
    }

    // One frame as the weapon pool runs it: expiry, then the draws.
    std::vector<qrn::RenderItem*> frame(float game_time)
    {
        ring_world_.set_time(game_time);
        device_.indexed_draws.clear();
        device_.draws.clear();
        rings_->expire_waves();
        rings_->render(device_);
        EXPECT_TRUE(device_.draws.empty());
        return device_.indexed_draws;
    }

    qrn::EngineContext context_{""};
    ring_test::RingWorld ring_world_{context_};
    qrn::testing::RecordingDevice device_;
    TextureManager textures_{device_};
    std::unique_ptr<ChockWave> rings_;
};

TEST_F(ShockWaveTest, LoadsTheRingTextureSharedAndReleasesItWithTheRings)
{
    const auto& log = fake_effects::state(textures_).log;
    ASSERT_EQ(log.count("load_texture"), 1u);
    EXPECT_THAT(log.named("load_texture")[0].args, ElementsAre("", kRingTexture, "true", "true", "true"));
    rings_.reset();
    EXPECT_EQ(log.count("release_texture"), 1u);
}

TEST_F(ShockWaveTest, WithNoWaveNothingIsDrawn)
{
    EXPECT_TRUE(frame(0.0f).empty());
    EXPECT_TRUE(frame(100.0f).empty());
}

// A wave added at game time 10 with lifetime 0.25, size 400 at (1000, 0, -2000).
struct LifeFrame {
    float game_time;
    bool drawn;
    float t;  // the expected progress through the wave's life
};

const LifeFrame kLife[] = {
    {10.0f, true, 0.0f},
    {10.0625f, true, 0.25f},
    {10.125f, true, 0.5f},
    {10.25f, true, 1.0f},
    {10.265625f, false, 0.0f},
    {11.0f, false, 0.0f},
};

TEST_F(ShockWaveTest, AWaveSpreadsRisesAndFadesOverItsLifeOnTheTerrainAndEndsAfterIt)
{
    const qrn::Vector3 at{1000.0f, 0.0f, -2000.0f};
    constexpr float kSize = 400.0f;
    ring_world_.set_time(10.0f);
    rings_->add_wave(at, kSize, 0.25f);
    for (const LifeFrame& f : kLife) {
        SCOPED_TRACE(f.game_time);
        const auto draws = frame(f.game_time);
        ASSERT_EQ(draws.size(), f.drawn ? 1u : 0u);
        if (!f.drawn) continue;
        const qrn::RenderItem& item = *draws[0];
        EXPECT_EQ(item.primitive_type, qrn::IndexProducer::TRIANGLE_LIST);
        EXPECT_EQ(item.primitive_count, 100u);
        EXPECT_EQ(item.vertex_count, 100u);
        EXPECT_EQ(item.method, context_.render_methods().find_method("Diffuse"));
        ASSERT_NE(item.parameters, nullptr);
        EXPECT_EQ(item.parameters->diffuse_map(), textures_.load_texture("", kRingTexture, true, true, true));

        qrn::VertexFormat format;
        std::uint32_t count = 0;
        item.streams.at(0)->vertex_format(format, count);
        EXPECT_EQ(count, 100u);
        EXPECT_EQ(qrn::vertex_size(format), sizeof(ring_test::Vertex));
        EXPECT_EQ(qrn::find_component(format, qrn::VC_COLOR0), 2);

        const auto vertices = ring_test::RingWorld::vertices(item);
        const float radius = f.t * kSize;
        const float lift = f.t * 500.0f;
        const std::uint32_t colour = static_cast<std::uint32_t>(255.0f - 255.0f * f.t) << 24 | 0xFFFFFFu;
        for (int k = 0; k < 50; ++k) {
            SCOPED_TRACE(k);
            const float a = static_cast<float>(k) * 0.04f * 3.14159265f;
            const ring_test::Vertex& raised = vertices[static_cast<std::size_t>(k)];
            const ring_test::Vertex& ground = vertices[static_cast<std::size_t>(k + 50)];
            // The ground ring round the impact point, on the terrain.
            EXPECT_NEAR(ground.x, at.x + radius * std::cos(a), 0.01f);
            EXPECT_NEAR(ground.z, at.z + radius * std::sin(a), 0.01f);
            EXPECT_FLOAT_EQ(ground.y, slope(ground.x, ground.z));
            EXPECT_FLOAT_EQ(ground.v, 0.99f);
            // The raised ring: the same circle shifted by 100 in x and z, lifted above the terrain there.
            EXPECT_NEAR(raised.x, ground.x + 100.0f, 0.01f);
            EXPECT_NEAR(raised.z, ground.z + 100.0f, 0.01f);
            EXPECT_NEAR(raised.y, slope(raised.x, raised.z) + lift, 0.01f);
            EXPECT_FLOAT_EQ(raised.v, 0.0f);
            for (const ring_test::Vertex* v : {&raised, &ground}) {
                EXPECT_NEAR(v->u, std::cos(a), 1e-5f);
                EXPECT_EQ(v->colour, colour);
                EXPECT_EQ(v->nx, 0.0f);
                EXPECT_EQ(v->ny, 1.0f);
                EXPECT_EQ(v->nz, 0.0f);
            }
        }
    }
}

TEST_F(ShockWaveTest, ANewWaveReusesTheInactiveRecordOfTheHighestIndex)
{
    ring_world_.set_time(1.0f);
    rings_->add_wave({0, 0, 0}, 100.0f, 5.0f);
    rings_->add_wave({10, 0, 0}, 100.0f, 0.5f);
    rings_->add_wave({20, 0, 0}, 100.0f, 5.0f);
    const auto first = frame(1.0f);
    ASSERT_EQ(first.size(), 3u);
    // The second wave ends; the fourth takes its record (and its draw), the
    // others keep theirs, and index order is kept.
    ASSERT_EQ(frame(2.0f).size(), 2u);
    rings_->add_wave({500, 0, 0}, 100.0f, 5.0f);
    const auto after = frame(2.0f);
    ASSERT_THAT(after, ElementsAre(first[0], first[1], first[2]));
    EXPECT_NEAR(ring_test::RingWorld::vertices(*after[1])[50].x, 500.0f, 0.01f);
    // With no record free a fifth wave gets a new one.
    rings_->add_wave({600, 0, 0}, 100.0f, 5.0f);
    EXPECT_EQ(frame(2.0f).size(), 4u);
}

TEST_F(ShockWaveTest, AWaveWithoutALifetimeDrawsItsFinishedRingInsteadOfGarbage)
{
    ring_world_.set_time(3.0f);
    rings_->add_wave({0, 0, 0}, 100.0f, 0.0f);
    const auto draws = frame(3.0f);
    ASSERT_EQ(draws.size(), 1u);
    const auto vertices = ring_test::RingWorld::vertices(*draws[0]);
    EXPECT_NEAR(vertices[50].x, 100.0f, 0.01f);
    EXPECT_EQ(vertices[0].colour, 0x00FFFFFFu);
}

TEST_F(ShockWaveTest, TheBandIsFiftyCellsOfTwoTrianglesClosedAtTheEnd)
{
    ring_world_.set_time(0.0f);
    rings_->add_wave({0, 0, 0}, 100.0f, 1.0f);
    const auto draws = frame(0.0f);
    ASSERT_EQ(draws.size(), 1u);
    qrn::IndexProducer& topology = *draws[0]->indices;
    std::uint32_t type = 0, count = 0;
    topology.index_format(type, count);
    EXPECT_EQ(type, qrn::IndexProducer::TRIANGLE_LIST);
    ASSERT_EQ(count, 300u);
    std::vector<std::uint16_t> indices(count);
    topology.fill(indices.data(), 0, count);
    std::vector<std::uint16_t> expected;
    for (std::uint16_t k = 0; k <= 48; ++k) {
        for (std::uint16_t i : {k, std::uint16_t(k + 50), std::uint16_t(k + 51), k, std::uint16_t(k + 1),
                                std::uint16_t(k + 51)})
            expected.push_back(i);
    }
    for (std::uint16_t i : {49, 99, 50, 49, 0, 50}) expected.push_back(i);
    EXPECT_EQ(indices, expected);
    // A part of the list from an offset.
    std::uint16_t tail[6];
    topology.fill(tail, 294, 6);
    EXPECT_THAT(tail, ElementsAre(49, 99, 50, 49, 0, 50));
}

}  // namespace
