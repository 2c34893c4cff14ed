#include <gtest/gtest.h>

#include "engine/render/light.h"
#include "engine/render/light_indices.h"
#include "engine/render/light_upload.h"
#include "platform/d3d8/fake/fake_direct3d.h"

namespace qrn {
namespace {

using namespace d3d8;

// A device of the fake back end that records the lights sent to it.
class LightUpload : public ::testing::Test {
protected:
    void SetUp() override
    {
        back_end->config = fake::FakeConfig::standard();
        d3d = fake::create_direct3d(back_end);
        D3DPRESENT_PARAMETERS parameters{};
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        parameters.BackBufferCount = 1;
        parameters.SwapEffect = D3DSWAPEFFECT_FLIP;
        parameters.Windowed = 1;
        ASSERT_EQ(
            d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device),
            D3D_OK);
        back_end->clear_calls();
    }
    void TearDown() override
    {
        if (device) device->Release();
        d3d->Release();
    }

    std::shared_ptr<fake::FakeBackEnd> back_end = std::make_shared<fake::FakeBackEnd>();
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    LightIndices indices;
};

TEST_F(LightUpload, PointLightReachesEightTimesItsRange)
{
    Light light;
    light.range = 100;
    light.colour = {0.5f, 0.25f, 1.0f, 1.0f};
    light.set_position({1, 2, 3});
    light.update_transforms();
    light.set_cache_flags(Light::kChanged);
    EXPECT_EQ(upload_light(light, indices, *device), 0u);
    // Index, type, diffuse r g b a, position, direction, range, attenuation 0 1 2.
    EXPECT_EQ(back_end->texts(),
              std::vector<std::string>{"SetLight(0, 1, 0.5, 0.25, 1, 0, 1, 2, 3, 0, 0, 0, 800, 1, 0.05, 0)"});
    EXPECT_EQ(light.cache_flags() & Light::kChanged, 0u);

    const D3DLIGHT8 parameters = light_parameters(light);
    EXPECT_EQ(parameters.Specular.r, 1.0f);
    EXPECT_EQ(parameters.Specular.a, 0.0f);
    EXPECT_EQ(parameters.Falloff, 1.0f);
}

TEST_F(LightUpload, DirectionalLightShinesAlongItsNegatedZAxis)
{
    Light light;
    light.type = Light::kDirectional;
    Matrix down;
    down.set_rotation(1.5707964f, 0, 0);  // z axis turned onto -y
    light.set_local_orientation(down);
    light.update_transforms();
    const D3DLIGHT8 parameters = light_parameters(light);
    EXPECT_EQ(parameters.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_NEAR(parameters.Direction.y, 1.0f, 1e-6f);
    EXPECT_NEAR(parameters.Direction.z, 0.0f, 1e-6f);
    EXPECT_EQ(parameters.Range, 0.0f);
}

TEST_F(LightUpload, LightsKeepTheirIndicesAndUnknownTypesAreRefused)
{
    Light first, second, spot;
    EXPECT_EQ(upload_light(first, indices, *device), 0u);
    EXPECT_EQ(upload_light(second, indices, *device), 1u);
    EXPECT_EQ(upload_light(first, indices, *device), 0u);
    spot.type = 2;
    try {
        upload_light(spot, indices, *device);
        FAIL() << "a spot light was sent";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "LightType not supported");
    }
    EXPECT_EQ(back_end->count("SetLight"), 3u);
}

}  // namespace
}  // namespace qrn
