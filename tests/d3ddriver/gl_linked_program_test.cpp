// Linked vertex programs drawing through the real back end: the fragments
// joined by the device's linker feed the per-pixel pixel shaders, and the
// probe colours are worked out here from the vertices, transforms, light and
// maps alone.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>

#include "engine/io/archive.h"
#include "engine/render/light.h"
#include "engine/render/texture.h"
#include "gl_draw_fixture.h"
#include "tests/support/memory_data_store.h"

namespace qrn::testing {
namespace {

// The bump-mapped methods as the game's methods file defines them: linked
// first, fixed function for devices without vertex shaders.
const char* const kBumpRenderMethods =
    "DiffuseBump\r\n{\r\n"
    "    Method\r\n    {\r\n        shader PerPixelDiffuse1\r\n"
    "        fetch_position fetch_normal fetch_texcoord0 fetch_s fetch_t\r\n"
    "        xform_position_objspace_clipspace_4x4 output_position\r\n"
    "        output_texcoord0 texcoord0_to_texcoord1 output_texcoord1\r\n"
    "        make_lightdir_objspace xform_lightdir_objspace_texspace normalize_lightdir_texspace\r\n"
    "        lightdir_texspace_normalized_to_texcoord2 output_texcoord2\r\n    }\r\n"
    "    Method { shader GouraudDiffuse d3dff_transform d3dff_light }\r\n"
    "}\r\n"
    "EnvironmentalReflectionBump\r\n{\r\n"
    "    Method\r\n    {\r\n        shader PerPixelCubicReflection\r\n"
    "        fetch_position fetch_normal fetch_texcoord0 fetch_s fetch_t\r\n"
    "        xform_position_objspace_clipspace_4x4 output_position output_texcoord0\r\n"
    "        xform_texspacematrix_objspace_worldspace make_eyevector_worldspace\r\n"
    "        pack_texspacematrix_and_eyevector_worldspace_to_texcoord123\r\n    }\r\n"
    "    Method { shader Gouraud d3dff_transform d3dff_light }\r\n"
    "}\r\n";

// ---- Plain vector arithmetic for the expected colours ----

using Vec = std::array<double, 3>;

Vec operator+(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec operator-(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec operator*(double k, const Vec& a) { return {k * a[0], k * a[1], k * a[2]}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec normalized(const Vec& a) { return (1.0 / std::sqrt(dot(a, a))) * a; }

// A rigid transform p -> p x R + t with row vectors: R's rows are the images of the axes.
struct Rigid {
    std::array<Vec, 3> rows;
    Vec t;

    Vec apply(const Vec& p) const { return p[0] * rows[0] + p[1] * rows[1] + p[2] * rows[2] + t; }
    Vec turn(const Vec& d) const { return d[0] * rows[0] + d[1] * rows[1] + d[2] * rows[2]; }
    // The inverse: subtract t, then project onto the rows.
    Vec unapply(const Vec& p) const
    {
        const Vec q = p - t;
        return {dot(q, rows[0]), dot(q, rows[1]), dot(q, rows[2])};
    }
    Matrix matrix() const
    {
        const auto f = [](double v) { return float(v); };
        return Matrix(f(rows[0][0]), f(rows[0][1]), f(rows[0][2]), 0, f(rows[1][0]), f(rows[1][1]), f(rows[1][2]), 0,
                      f(rows[2][0]), f(rows[2][1]), f(rows[2][2]), 0, f(t[0]), f(t[1]), f(t[2]), 1);
    }
};

// The object: a 2 x 2 quad in the object's xy plane facing -z, u running
// with x and v against y, so the texture-space axes are s = +x, t = -y and
// the normal -z.
struct MeshVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
    float sx, sy, sz;
    float tx, ty, tz;
};
const VertexFormat kMeshFormat{
    {CT_FLOAT3, VC_POSITION}, {CT_FLOAT3, VC_NORMAL}, {CT_FLOAT2, VC_TEXCOORD0}, {CT_FLOAT3, VC_S}, {CT_FLOAT3, VC_T}};
const Vec kS{1, 0, 0}, kT{0, -1, 0}, kNormal{0, 0, -1};
// Strip order: top left, top right, bottom left, bottom right.
const std::array<Vec, 4> kCorners{Vec{-1, 1, 0}, Vec{1, 1, 0}, Vec{-1, -1, 0}, Vec{1, -1, 0}};

// Object point <-> texture coordinates.
std::array<double, 2> uv_of(const Vec& p) { return {(p[0] + 1) / 2, (1 - p[1]) / 2}; }
Vec point_at(double u, double v) { return {2 * u - 1, 1 - 2 * v, 0}; }

// A 4 x 4 map whose 2 x 2 texel quadrants are one colour each (top left, top
// right, bottom left, bottom right): at the quadrants' centres bilinear
// filtering reads the quadrant's colour exactly.
MemoryImage quadrant_image(const std::array<D3DCOLOR, 4>& quadrants)
{
    std::vector<std::uint32_t> texels(16);
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) texels[y * 4 + x] = quadrants[(y / 2) * 2 + x / 2];
    }
    return MemoryImage(PF_A8R8G8B8, 4, 4, {MemoryImage::pixels(texels)});
}
// The texture-space normal a normal-map texel stands for: 2 c / 255 - 1 per channel.
Vec expanded(D3DCOLOR c)
{
    return {2.0 * red_of(c) / 255 - 1, 2.0 * green_of(c) / 255 - 1, 2.0 * blue_of(c) / 255 - 1};
}
// A texel encoding a (unit) texture-space normal.
D3DCOLOR encoded(const Vec& n) { return rgb((n[0] + 1) / 2 * 255, (n[1] + 1) / 2 * 255, (n[2] + 1) / 2 * 255); }

// The quadrant centres in texture coordinates, in quadrant order.
constexpr std::array<std::array<double, 2>, 4> kProbeUvs{{{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}}};

class GlLinkedPrograms : public GlDrawTest {
protected:
    void SetUp() override
    {
        Archive methods = corvane_test::fixed_archive("render_methods.txt", kBumpRenderMethods);
        context_.render_methods().parse(methods);
        std::vector<MeshVertex> vertices;
        for (const Vec& c : kCorners) {
            const auto uv = uv_of(c);
            vertices.push_back({float(c[0]), float(c[1]), float(c[2]), float(kNormal[0]), float(kNormal[1]),
                                float(kNormal[2]), float(uv[0]), float(uv[1]), float(kS[0]), float(kS[1]), float(kS[2]),
                                float(kT[0]), float(kT[1]), float(kT[2])});
        }
        set_vertices(mesh_, vertices);
        source_.cull = 0;
        source_.depth = 0;
        source_.world_matrix = world_.matrix();
        // The camera at world (0, 0, -1) looking along +z; clip space keeps x
        // and y and takes z from 0 at the camera to 1 four units ahead.
        source_.view_matrix.set_translation({0.0f, 0.0f, 1.0f});
        source_.projection_matrix = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1);
    }

    // Draws the quad with a method's first alternative; answers whether it drew.
    bool draw(const char* method_name)
    {
        RenderMethod* chosen = context_.render_methods().find_method(method_name);
        EXPECT_NE(chosen, nullptr);
        if (!chosen) return false;
        RenderItem item;
        item.primitive_type = IndexProducer::TRIANGLE_STRIP;
        item.method = chosen;
        item.parameters = &source_;
        item.streams = {&mesh_};
        item.primitive_count = 2;
        frame(kBackground, [&] { device_->draw(&item); });
        return item.method == chosen;
    }

    // The view and projection keep x and y, so a world point's x and y are
    // its clip x and y: the pixel that holds a world point, and the clip x
    // and y of a pixel's centre.
    static std::array<std::uint32_t, 2> pixel_of(const Vec& world_point)
    {
        return {std::uint32_t((world_point[0] + 1) * kSize / 2), std::uint32_t((1 - world_point[1]) * kSize / 2)};
    }
    static std::array<double, 2> clip_of(const std::array<std::uint32_t, 2>& pixel)
    {
        return {(pixel[0] + 0.5) * 2 / kSize - 1, 1 - (pixel[1] + 0.5) * 2 / kSize};
    }

    // Barycentric weights of the strip's corners at clip point (x, y): the
    // projection keeps x and y with w = 1, so the back end interpolates
    // linearly on the screen.
    std::array<double, 4> weights_at(const std::array<double, 2>& clip) const
    {
        const std::array<std::array<int, 3>, 2> triangles{{{0, 1, 2}, {1, 3, 2}}};
        for (const auto& tri : triangles) {
            std::array<Vec, 3> p;
            for (int k = 0; k < 3; ++k) p[std::size_t(k)] = world_.apply(kCorners[std::size_t(tri[std::size_t(k)])]);
            const auto area = [](const Vec& a, const Vec& b, const std::array<double, 2>& c) {
                return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
            };
            const auto xy = [](const Vec& v) { return std::array<double, 2>{v[0], v[1]}; };
            const double whole = area(p[0], p[1], xy(p[2]));
            const double b0 = area(p[1], p[2], clip) / whole;
            const double b1 = area(p[2], p[0], clip) / whole;
            const double b2 = 1 - b0 - b1;
            if (b0 >= 0 && b1 >= 0 && b2 >= 0) {
                std::array<double, 4> weights{};
                weights[std::size_t(tri[0])] = b0;
                weights[std::size_t(tri[1])] = b1;
                weights[std::size_t(tri[2])] = b2;
                return weights;
            }
        }
        ADD_FAILURE() << "probe outside the quad";
        return {};
    }

    static constexpr D3DCOLOR kBackground = 0xFF000000;

    // Turned a quarter about z (x to y) and moved off the origin, one unit
    // ahead of the origin.
    const Rigid world_{{Vec{0, 1, 0}, Vec{-1, 0, 0}, Vec{0, 0, 1}}, Vec{0.1, -0.05, 1.0}};
    const Vec camera_{0, 0, -1};
    TestGeometry mesh_{kMeshFormat, 4};
    TestSource source_;
};

TEST_F(GlLinkedPrograms, PerPixelDiffuseLightsTheDiffuseMapByTheNormalMapAndTheLightInTextureSpace)
{
    // Each quadrant its own normal and diffuse colour.
    const std::array<Vec, 4> normals{normalized({0, 0, 1}), normalized({0.5, 0, 0.8}), normalized({0, 0.6, 0.8}),
                                     normalized({-0.3, 0.4, 0.85})};
    const std::array<D3DCOLOR, 4> diffuse_colours{0xFFFFFFFF, 0xFFFF8040, 0xFF40C0FF, 0xFFC0C0C0};
    std::array<D3DCOLOR, 4> normal_texels;
    for (std::size_t q = 0; q < 4; ++q) normal_texels[q] = encoded(normals[q]);
    MemoryImage diffuse_image = quadrant_image(diffuse_colours);
    MemoryImage normal_image = quadrant_image(normal_texels);
    SimpleTexture diffuse, normal_map;
    diffuse.image = &diffuse_image;
    normal_map.image = &normal_image;
    source_.diffuse = &diffuse;
    source_.bump_texture = &normal_map;

    // A point light in front of the quad, off to one side.
    Light light;
    light.set_position({0.4f, 0.3f, 0.2f});
    light.update_world_transform();
    const Vec light_world{0.4, 0.3, 0.2};
    source_.has_light = true;
    source_.light_set.lights = {&light};

    make_device();
    ASSERT_TRUE(draw("DiffuseBump")) << "the linked alternative did not draw";

    // Per vertex: the object-space direction to the light, in texture space,
    // normalised; interpolated over the screen and clamped to 0..1 by the
    // pixel shader's texture-coordinate read.
    const Vec light_object = world_.unapply(light_world);
    std::array<Vec, 4> light_texture_space;
    for (std::size_t i = 0; i < 4; ++i) {
        const Vec l = light_object - kCorners[i];
        light_texture_space[i] = normalized({dot(l, kS), dot(l, kT), dot(l, kNormal)});
    }
    for (std::size_t q = 0; q < 4; ++q) {
        const Vec probe = point_at(kProbeUvs[q][0], kProbeUvs[q][1]);
        const auto at = pixel_of(world_.apply(probe));
        const std::array<double, 4> weights = weights_at(clip_of(at));
        Vec l{0, 0, 0};
        for (std::size_t i = 0; i < 4; ++i) l = l + weights[i] * light_texture_space[i];
        for (double& c : l) c = std::clamp(c, 0.0, 1.0);
        const double lit = std::clamp(dot(expanded(normal_texels[q]), l), 0.0, 1.0);
        const D3DCOLOR d = diffuse_colours[q];
        EXPECT_THAT(pixel(at[0], at[1]), RgbNear(rgb(lit * red_of(d), lit * green_of(d), lit * blue_of(d)), 4))
            << "quadrant " << q << " at pixel " << at[0] << ", " << at[1] << ", light factor " << lit;
    }
    // Beyond the quad the background stays.
    EXPECT_THAT(pixel(1, 62), RgbNear(kBackground, 0));
}

TEST_F(GlLinkedPrograms, PerPixelCubicReflectionReflectsTheEyeAboutTheWorldSpaceNormalOfTheNormalMap)
{
    // Quadrant normals tilted far enough that each reflection picks a face clearly.
    const std::array<Vec, 4> normals{normalized({0, 0, 1}), normalized({0.6, 0, 0.8}), normalized({0, 0.6, 0.8}),
                                     normalized({-0.6, 0, 0.8})};
    std::array<D3DCOLOR, 4> normal_texels;
    for (std::size_t q = 0; q < 4; ++q) normal_texels[q] = encoded(normals[q]);
    MemoryImage normal_image = quadrant_image(normal_texels);
    SimpleTexture normal_map;
    normal_map.image = &normal_image;
    // Faces +x, -x, +y, -y, +z, -z.
    constexpr std::array<D3DCOLOR, 6> kFaces{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    std::vector<MemoryImage> faces;
    for (const D3DCOLOR c : kFaces) faces.push_back(MemoryImage::solid(4, 4, c));
    CubicTexture environment;
    for (std::size_t f = 0; f < 6; ++f) environment.faces[f] = &faces[f];
    source_.bump_texture = &normal_map;
    source_.environment = &environment;

    make_device();
    ASSERT_TRUE(draw("EnvironmentalReflectionBump")) << "the linked alternative did not draw";

    std::array<bool, 6> seen{};
    for (std::size_t q = 0; q < 4; ++q) {
        const Vec probe = point_at(kProbeUvs[q][0], kProbeUvs[q][1]);
        const Vec world_point = world_.apply(probe);
        // The normal in world space, and the vector from the point to the camera reflected about it.
        const Vec n_tex = expanded(normal_texels[q]);
        const Vec n = n_tex[0] * world_.turn(kS) + n_tex[1] * world_.turn(kT) + n_tex[2] * world_.turn(kNormal);
        const Vec eye = camera_ - world_point;
        const Vec r = (2 * dot(n, eye) / dot(n, n)) * n - eye;
        // The cube face of the largest component, which must stand out.
        std::size_t axis = 0;
        for (std::size_t k = 1; k < 3; ++k) {
            if (std::abs(r[k]) > std::abs(r[axis])) axis = k;
        }
        for (std::size_t k = 0; k < 3; ++k) {
            ASSERT_TRUE(k == axis || std::abs(r[axis]) > 1.3 * std::abs(r[k])) << "ambiguous probe " << q;
        }
        const std::size_t face = 2 * axis + (r[axis] < 0 ? 1 : 0);
        seen[face] = true;
        const auto at = pixel_of(world_point);
        EXPECT_THAT(pixel(at[0], at[1]), RgbNear(kFaces[face], 4))
            << "quadrant " << q << " at pixel " << at[0] << ", " << at[1] << ", face " << face;
    }
    // The probes reach four different faces.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 4);
}

}  // namespace
}  // namespace qrn::testing
