// Deformer fills as the device runs them before a draw. Each iteration fills
// all 10,000 vertices of a grid mesh (two triangles per cell) into one buffer:
// BoneBlendingGP with four weights per vertex over 32 bones (positions skinned,
// normals recomputed and smoothed), and FFMBoxGP on a 4 x 4 x 4 lattice fitted
// to the mesh (positions and normals blended). Reported as items (vertices)
// per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/mesh/bone_blending_gp.h"
#include "engine/mesh/bones.h"
#include "engine/mesh/ffm_box_gp.h"
#include "engine/mesh/geometry.h"
#include "engine/mesh/topology.h"
#include "engine/scene/object3d.h"

namespace {

constexpr std::uint32_t kGridSide = 100;  // 100 x 100 vertices
constexpr std::uint32_t kVertices = kGridSide * kGridSide;

std::unique_ptr<qrn::Topology> grid_topology()
{
    auto topology = std::make_unique<qrn::Topology>();
    topology->ptype = qrn::IndexProducer::TRIANGLE_LIST;
    for (std::uint32_t y = 0; y + 1 < kGridSide; ++y) {
        for (std::uint32_t x = 0; x + 1 < kGridSide; ++x) {
            const auto v = static_cast<std::uint16_t>(y * kGridSide + x);
            const auto below = static_cast<std::uint16_t>(v + kGridSide);
            topology->indices.insert(topology->indices.end(), {v, static_cast<std::uint16_t>(v + 1), below});
            topology->indices.insert(topology->indices.end(),
                                     {below, static_cast<std::uint16_t>(v + 1), static_cast<std::uint16_t>(below + 1)});
        }
    }
    topology->normal_groups.resize(kVertices);
    for (std::uint32_t v = 0; v < kVertices; ++v) topology->normal_groups[v] = static_cast<std::uint8_t>(v % 7);
    return topology;
}

std::vector<qrn::Vector3> grid_positions(float lift)
{
    std::vector<qrn::Vector3> positions;
    for (std::uint32_t y = 0; y < kGridSide; ++y) {
        for (std::uint32_t x = 0; x < kGridSide; ++x) {
            positions.push_back({float(x), float(y), lift * std::sin(x * 0.1f) * std::cos(y * 0.1f)});
        }
    }
    return positions;
}

void BM_SkinningFill(benchmark::State& state)
{
    qrn::Geometry geometry;
    geometry.set_format(kVertices, {{qrn::CT_FLOAT3, qrn::VC_POSITION},
                                    {qrn::CT_COLOR, qrn::VC_BONEINDICES1},
                                    {qrn::CT_FLOAT4, qrn::VC_BONEWEIGHTS1},
                                    {qrn::CT_FLOAT2, qrn::VC_TEXCOORD0}});
    const auto positions = grid_positions(1);
    std::memcpy(geometry.channel_data(0), positions.data(), positions.size() * 12);
    for (std::uint32_t v = 0; v < kVertices; ++v) {
        std::uint8_t* bones = geometry.channel_data(1) + 4 * v;
        for (int k = 0; k < 4; ++k) bones[k] = static_cast<std::uint8_t>((v + 7 * k) % 32);
        const float weights[4] = {0.4f, 0.3f, 0.2f, 0.1f};
        std::memcpy(geometry.channel_data(2) + 16 * v, weights, 16);
    }
    const auto topology = grid_topology();
    std::vector<qrn::Object3D> nodes(32);
    qrn::PhysiqueBones bones;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].set_position({float(i), 0, 0});
        nodes[i].update_world_transform();
        bones.bones.push_back(&nodes[i]);
        bones.offset_matrices.push_back(qrn::Matrix::identity());
    }
    bones.update_transforms();
    qrn::BoneBlendingGP skin;
    skin.geometry = &geometry;
    skin.topology = topology.get();
    skin.bones = &bones;
    qrn::VertexFormat format;
    std::uint32_t count = 0;
    skin.vertex_format(format, count);
    std::vector<std::uint8_t> buffer(std::size_t{qrn::vertex_size(format)} * count);
    for (auto _ : state) {
        skin.fill(buffer.data(), 0, count);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kVertices);
}
BENCHMARK(BM_SkinningFill)->Unit(benchmark::kMillisecond);

class GridBox : public qrn::Object3D {
public:
    GridBox()
    {
        box_.max[0] = box_.max[1] = float(kGridSide - 1);
        box_.min[2] = -1;
        box_.max[2] = 1;
    }
    const qrn::Bounds* bounds() const override { return &box_; }

private:
    qrn::Bounds box_;
};

void BM_LatticeFill(benchmark::State& state)
{
    qrn::Geometry primary, secondary;
    primary.set_format(kVertices, {{qrn::CT_FLOAT3, qrn::VC_POSITION}, {qrn::CT_FLOAT2, qrn::VC_TEXCOORD0}});
    secondary.set_format(kVertices, {{qrn::CT_FLOAT3, qrn::VC_POSITION}});
    const auto flat = grid_positions(0.5f);
    const auto raised = grid_positions(3);
    std::memcpy(primary.channel_data(0), flat.data(), flat.size() * 12);
    std::memcpy(secondary.channel_data(0), raised.data(), raised.size() * 12);
    const auto topology = grid_topology();
    qrn::FFMBoxGP box;
    box.set_primary(&primary);
    box.set_secondary(&secondary);
    box.set_source(*topology);
    box.set_lattice_size(4, 4, 4);
    box.fit_to_bounds(GridBox());
    qrn::VertexFormat format;
    std::uint32_t count = 0;
    box.vertex_format(format, count);
    std::vector<std::uint8_t> buffer(std::size_t{qrn::vertex_size(format)} * count);
    std::uint32_t step = 0;
    for (auto _ : state) {
        box.set_lattice_value(step % 4, (step / 4) % 4, 1, float(step % 10) / 10);  // as a game animates it
        ++step;
        box.fill(buffer.data(), 0, count);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kVertices);
}
BENCHMARK(BM_LatticeFill)->Unit(benchmark::kMillisecond);

}  // namespace
