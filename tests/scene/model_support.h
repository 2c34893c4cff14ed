#pragma once

// The objects of a small model file built in memory: a textured quad mesh with
// generated normals, three materials (opaque, alpha blended, additive), a
// directional light in a light set, and models over them.

#include <array>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/image/general_image_parser.h"
#include "engine/mesh/geometry.h"
#include "engine/mesh/normal_managing_gp.h"
#include "engine/mesh/topology.h"
#include "engine/persist/object_database.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/scene/model.h"
#include "tests/foundation/persistent_test_classes.h"

namespace qrn::testing {

struct QuadModelFile {
    static constexpr std::uint32_t kOpaque = 0, kBlended = 1, kAdditive = 2;

    // A quad of corners (+-1, +-1, 0) facing +z, texture coordinates 0..1.
    QuadModelFile()
    {
        texture.image = &image;
        geometry.set_format(4, {{CT_FLOAT3, VC_POSITION}, {CT_FLOAT2, VC_TEXCOORD0}});
        const Vector3 corners[] = {{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
        const float uvs[] = {0, 1, 0, 0, 1, 1, 1, 0};
        std::memcpy(geometry.channel_data(0), corners, sizeof corners);
        std::memcpy(geometry.channel_data(1), uvs, sizeof uvs);
        topology.ptype = IndexProducer::TRIANGLE_LIST;
        topology.indices = {0, 2, 1, 1, 2, 3};
        topology.normal_groups = {0, 0, 0, 0};
        producer.geometry = &geometry;
        producer.topology = &topology;
        indices.topology = &topology;
        for (Material& material : materials) {
            material.flags = Material::kTwoSided;
            material.maps[Material::kDiffuse] = &texture;
        }
        materials[kBlended].blend = Material::kAlphaBlend;
        materials[kBlended].opacity = 0.5f;
        materials[kAdditive].blend = Material::kAdditive;
        group.materials = {&materials[0], &materials[1], &materials[2]};
        light.type = Light::kDirectional;
        light.colour = {0.5f, 0.5f, 0.5f, 1.0f};
        lights.lights = {&light};
    }

    // One batch over the whole quad.
    RenderBatch quad_batch(std::uint32_t layer = 1)
    {
        RenderBatch batch;
        batch.layer = layer;
        batch.primitive_type = IndexProducer::TRIANGLE_LIST;
        batch.streams = {&producer};
        batch.indices = &indices;
        batch.primitive_count = 2;
        batch.vertex_count = 4;
        return batch;
    }

    // A model of the quad drawn with one material, with the group and the lights.
    std::unique_ptr<Model> make_model(const std::string& name, std::uint32_t material, std::uint32_t layer = 1)
    {
        auto model = std::make_unique<Model>();
        model->set_name(name);
        model->add_batch(quad_batch(layer), material);
        model->set_material_group(&group);
        model->set_light_set(&lights);
        Bounds bounds;
        for (int axis = 0; axis < 2; ++axis) {
            bounds.min[axis] = -1;
            bounds.max[axis] = 1;
        }
        bounds.radius = 1.5f;
        model->set_bounds(bounds);
        return model;
    }

    // The file of the shared objects followed by `models`.
    std::string file(const std::vector<const Model*>& models) const
    {
        std::vector<const PersistentObject*> objects{&image, &texture, &geometry, &topology, &producer, &indices,
                                                     &materials[0], &materials[1], &materials[2], &group, &light,
                                                     &lights};
        objects.insert(objects.end(), models.begin(), models.end());
        return corvane_test::write_database(objects);
    }

    // Objects before the models in file().
    static constexpr std::size_t kSharedObjects = 12;

    GeneralImageParser image{"rock", nullptr};
    SimpleTexture texture;
    Geometry geometry;
    Topology topology;
    NormalManagingGP producer;
    TopologyIP indices;
    std::array<Material, 3> materials;
    MaterialGroup group;
    Light light;
    LightSet lights;
};

}  // namespace qrn::testing
