#include "Source/InGame/Object/effects/ChockWave.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Object/effects/TextureManager.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "engine/render/geometry_producer.h"
#include "engine/render/index_producer.h"
#include "engine/render/render_device.h"
#include "engine/render/render_item.h"
#include "engine/render/shader_parameter_source.h"
#include "engine/render/standard_parameters.h"
#include "engine/scene/engine_context.h"

namespace {

constexpr int kSteps = 50;                 // vertices per ring
constexpr int kVertexCount = 2 * kSteps;   // the raised ring, then the ground ring
constexpr int kTriangleCount = 2 * kSteps; // two per cell
constexpr int kIndexCount = 3 * kTriangleCount;
constexpr float kLift = 500.0f;            // how far the raised ring rises over a wave's life
constexpr float kShift = 100.0f;           // the raised ring's offset in x and in z
constexpr float kGroundV = 0.99f;          // texture v of the ground ring
constexpr const char* kTextureName = "data\\effects\\weapon_ground\\hit_force";

struct RingVertex {
    float x, y, z;
    float nx, ny, nz;
    std::uint32_t colour;
    float u, v;
};
static_assert(sizeof(RingVertex) == 36);

struct WaveRecord {
    qrn::Vector3 position;
    float size = 0.0f;
    float end_time = 0.0f;
    float lifetime = 0.0f;
    bool active = false;
};

// How far the wave is through its life at game time now: 0 at its start, 1 at
// its end. Kept within 0 and 1, and 1 for a lifetime that is not positive, so
// that a bad wave draws a finished ring instead of garbage.
float progress(const WaveRecord& wave, float now)
{
    if (!(wave.lifetime > 0.0f)) return 1.0f;
    const float t = 1.0f - (wave.end_time - now) / wave.lifetime;
    if (!(t > 0.0f)) return 0.0f;
    return t < 1.0f ? t : 1.0f;
}

// The cosine and sine of the 50 angles round the ring.
const std::array<std::array<float, 2>, kSteps>& ring_angles()
{
    static const auto table = [] {
        std::array<std::array<float, 2>, kSteps> angles{};
        for (int k = 0; k < kSteps; ++k) {
            const float a = static_cast<float>(k) * 0.04f * 3.14159265f;
            angles[k] = {std::cos(a), std::sin(a)};
        }
        return angles;
    }();
    return table;
}

// The band's cells: (k, k + 50, k + 51) and (k, k + 1, k + 51); the last cell closes the band.
const std::array<std::uint16_t, kIndexCount>& ring_indices()
{
    static const auto table = [] {
        std::array<std::uint16_t, kIndexCount> indices{};
        for (int k = 0; k < kSteps; ++k) {
            const int next = (k + 1) % kSteps;
            const int cell[6] = {k, k + kSteps, next + kSteps, k, next, next + kSteps};
            // The closing cell (49, 99, 50), (49, 0, 50) joins the ground ring's ends.
            const int closing[6] = {k, k + kSteps, kSteps, k, 0, kSteps};
            for (int i = 0; i < 6; ++i) indices[6 * k + i] = static_cast<std::uint16_t>(k + 1 < kSteps ? cell[i] : closing[i]);
        }
        return indices;
    }();
    return table;
}

// The vertices of one wave, rebuilt from its record and the terrain at every draw.
class Geometry final : public qrn::GeometryProducer {
public:
    // The wave is record `index` of waves, which may grow (and move) later.
    Geometry(const std::vector<WaveRecord>& waves, std::size_t index, GameWorld* world)
        : waves_(waves), index_(index), world_(world)
    {
    }

    std::uint32_t class_id() const override { return PersistentObject::type_id; }
    qrn::Volatility volatility() const override { return qrn::Volatility::STREAMED; }

    void vertex_format(qrn::VertexFormat& format, std::uint32_t& count) const override
    {
        format = {{qrn::CT_FLOAT3, qrn::VC_POSITION},
                  {qrn::CT_FLOAT3, qrn::VC_NORMAL},
                  {qrn::CT_COLOR, qrn::VC_COLOR0},
                  {qrn::CT_FLOAT2, qrn::VC_TEXCOORD0}};
        count = kVertexCount;
    }

    void fill(void* destination, std::uint32_t first, std::uint32_t count) override
    {
        const WaveRecord& wave = waves_[index_];
        const float t = progress(wave, world_->game_time());
        const float radius = t * wave.size;
        const float lift = t * kLift;
        const auto alpha = static_cast<std::uint32_t>(255.0f - 255.0f * t);
        const std::uint32_t colour = alpha << 24 | 0xFFFFFFu;
        const Landscape* terrain = world_->playfield().landscape();
        auto* out = static_cast<RingVertex*>(destination);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t vertex = first + i;
            if (vertex >= static_cast<std::uint32_t>(kVertexCount)) {
                out[i] = RingVertex{};
                continue;
            }
            const bool raised = vertex < static_cast<std::uint32_t>(kSteps);
            const auto& [c, s] = ring_angles()[vertex % kSteps];
            const float shift = raised ? kShift : 0.0f;
            const float x = radius * c + wave.position.x + shift;
            const float z = radius * s + wave.position.z + shift;
            const float ground = terrain ? terrain->height_at(x, z) : 0.0f;
            out[i] = {x, ground + (raised ? lift : 0.0f), z, 0.0f, 1.0f, 0.0f, colour, c, raised ? 0.0f : kGroundV};
        }
    }

private:
    const std::vector<WaveRecord>& waves_;
    std::size_t index_;
    GameWorld* world_;
};

class Topology final : public qrn::IndexProducer {
public:
    std::uint32_t class_id() const override { return PersistentObject::type_id; }

    void index_format(std::uint32_t& primitive_type, std::uint32_t& count) const override
    {
        primitive_type = TRIANGLE_LIST;
        count = kIndexCount;
    }

    void fill(std::uint16_t* destination, std::uint32_t first, std::uint32_t count) override
    {
        const auto& indices = ring_indices();
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t index = first + i;
            destination[i] = index < indices.size() ? indices[index] : 0;
        }
    }
};

// The ring texture on the world's transform and the scene's fog. The band is
// drawn from both sides (the shifted raised ring twists it), tested against
// depth without writing it, and blended by its vertex alpha so that it fades.
class ShaderParameters final : public qrn::ShaderParameterSource,
                               public qrn::TransformSP,
                               public qrn::ExponentialFogSP,
                               public qrn::LinearFogSP,
                               public qrn::RasterizerSP {
public:
    explicit ShaderParameters(qrn::Texture* texture) : texture_(texture) {}

    qrn::RasterizerSP* rasterizer() override { return this; }
    qrn::TransformSP* transform() override { return this; }
    qrn::LinearFogSP* linear_fog() override { return qrn::fog_when_enabled<qrn::LinearFogSP>(this); }
    qrn::ExponentialFogSP* exponential_fog() override { return qrn::fog_when_enabled<qrn::ExponentialFogSP>(this); }
    qrn::Texture* diffuse_map() override { return texture_; }

    const qrn::Matrix* world() const override { return qrn::identity_transform(); }
    const qrn::Matrix* view() const override { return qrn::camera_view(); }
    const qrn::Matrix* projection() const override { return qrn::camera_projection(); }

    // Both fog parts answer the same colour.
    std::uint32_t colour() const override { return qrn::environment_fog_colour(); }
    float density() const override { return qrn::environment_fog_density(); }
    float start() const override { return qrn::environment_fog_start(); }
    float end() const override { return qrn::environment_fog_end(); }

    std::uint32_t cull_mode() const override { return 0; }
    std::uint32_t fill_mode() const override { return 2; }
    std::uint32_t depth_mode() const override { return 1; }
    std::uint32_t source_blend() const override { return 4; }
    std::uint32_t destination_blend() const override { return 5; }
    std::uint32_t texcoord_wrap(std::uint32_t) const override { return 0; }

private:
    qrn::Texture* texture_;
};

// One wave's draw: the queued item points at its own geometry, so every wave
// drawn in a frame keeps its vertices until the frame ends.
struct WaveDraw {
    WaveDraw(const std::vector<WaveRecord>& waves, std::size_t index, GameWorld* world) : geometry(waves, index, world) {}
    Geometry geometry;
    qrn::RenderItem item;
};

}  // namespace

struct ChockWave::State {
    std::vector<WaveRecord> waves;
    GameWorld* world = nullptr;
    TextureManager* textures = nullptr;
    qrn::Texture* texture = nullptr;
    qrn::RenderMethod* method = nullptr;
    Topology topology;
    std::unique_ptr<ShaderParameters> parameters;
    // Parallel to waves; both only grow.
    std::vector<std::unique_ptr<WaveDraw>> draws;
};

ChockWave::ChockWave(GameWorld* world) : state_(std::make_unique<State>())
{
    if (world == nullptr) throw std::invalid_argument("ChockWave needs a game world");
    ObjectManager* objects = world->playfield().object_manager();
    TextureManager* textures = objects ? objects->texture_manager() : nullptr;
    if (textures == nullptr) throw std::logic_error("ChockWave needs the map's texture manager");
    state_->world = world;
    state_->texture = textures->load_texture("", kTextureName, true, true, true);
    state_->textures = textures;
    if (qrn::EngineContext* context = qrn::EngineContext::instance())
        state_->method = context->render_methods().find_method("Diffuse");
    state_->parameters = std::make_unique<ShaderParameters>(state_->texture);
}

ChockWave::~ChockWave() { state_->textures->release_texture(state_->texture); }

void ChockWave::add_wave(const qrn::Vector3& position, float size, float lifetime)
{
    auto& waves = state_->waves;
    std::size_t index = waves.size();
    for (std::size_t i = waves.size(); i-- > 0;) {
        if (!waves[i].active) {
            index = i;
            break;
        }
    }
    if (index == waves.size()) {
        // A new record and its draw, both or neither.
        auto draw = std::make_unique<WaveDraw>(waves, index, state_->world);
        draw->item.primitive_type = qrn::IndexProducer::TRIANGLE_LIST;
        draw->item.method = state_->method;
        draw->item.parameters = state_->parameters.get();
        draw->item.streams = {&draw->geometry};
        draw->item.indices = &state_->topology;
        draw->item.primitive_count = kTriangleCount;
        draw->item.vertex_count = kVertexCount;
        state_->draws.push_back(std::move(draw));
        try {
            waves.emplace_back();
        } catch (...) {
            state_->draws.pop_back();
            throw;
        }
    }
    WaveRecord& wave = waves[index];
    wave.position = position;
    wave.size = size;
    wave.lifetime = lifetime;
    wave.end_time = state_->world->game_time() + lifetime;
    wave.active = true;
}

void ChockWave::expire_waves()
{
    const float now = state_->world->game_time();
    for (WaveRecord& wave : state_->waves)
        if (wave.active && wave.end_time < now) wave.active = false;
}

void ChockWave::render(qrn::RenderDevice& device)
{
    for (std::size_t i = 0; i < state_->waves.size(); ++i)
        if (state_->waves[i].active) device.draw_indexed(&state_->draws[i]->item);
}
