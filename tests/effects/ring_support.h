#pragma once

// A game world for the shock-wave rings: the test world with a settable game
// time, the fake object manager holding a texture manager and a fake terrain
// with a height function; the engine context gets the render method "Diffuse".

#include <cstdint>
#include <memory>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Object/effects/ChockWave.h"
#include "Source/InGame/Object/effects/TextureManager.h"
#include "Source/Landscape/Landscape.h"
#include "engine/io/archive.h"
#include "engine/io/file_archive_locator.h"
#include "engine/render/geometry_producer.h"
#include "engine/render/render_item.h"
#include "engine/scene/engine_context.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/Landscape/FakeLandscape.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/support/memory_data_store.h"

namespace ring_test {

// One ring vertex as the geometry writes it.
struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    std::uint32_t colour;
    float u, v;
};
static_assert(sizeof(Vertex) == 36);

class RingWorld {
public:
    explicit RingWorld(qrn::EngineContext& context)
    {
        qrn::Archive methods = corvane_test::fixed_archive(
            "render_methods.txt", "Diffuse\r\n{\r\n    Method { shader GouraudDiffuse d3dff_transform }\r\n}\r\n");
        context.render_methods().parse(methods);
        test_world::install_object_manager(world.playfield(), std::make_unique<ObjectManager>(&landscape));
        test_world::state(world.playfield()).landscape = &landscape;
    }

    void install(TextureManager& textures) { fake(*world.playfield().object_manager()).texture_manager = &textures; }
    void set_time(float seconds) { test_world::state(world).game_time = seconds; }
    fake_landscape::Terrain& terrain() { return fake_landscape::terrain(landscape); }

    // The vertices a queued draw's geometry writes now.
    static std::vector<Vertex> vertices(const qrn::RenderItem& item)
    {
        qrn::VertexFormat format;
        std::uint32_t count = 0;
        item.streams.at(0)->vertex_format(format, count);
        std::vector<Vertex> out(count);
        item.streams[0]->fill(out.data(), 0, count);
        return out;
    }

    GameWorld world;
    qrn::FileArchiveLocator locator;
    Landscape landscape{locator, &world};
};

}  // namespace ring_test
