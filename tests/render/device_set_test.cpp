#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

#include "engine/core/exceptions.h"
#include "engine/math/fast_sqrt.h"
#include "engine/render/device_set.h"
#include "engine/scene/engine_context.h"
#include "recording_device.h"

namespace qrn {
namespace {

using testing::RecordingDevice;

// Stand-ins for resources; only their addresses travel.
Texture* const kTexture = reinterpret_cast<Texture*>(0x1000);
GeometryProducer* const kGeometry = reinterpret_cast<GeometryProducer*>(0x2000);
IndexProducer* const kIndices = reinterpret_cast<IndexProducer*>(0x3000);
Light* const kLight = reinterpret_cast<Light*>(0x4000);

void broadcast_all()
{
    DeviceSet::texture_destroyed(kTexture);
    DeviceSet::geometry_producer_destroyed(kGeometry);
    DeviceSet::index_producer_destroyed(kIndices);
    DeviceSet::light_destroyed(kLight);
}

const std::vector<std::string> kAllNotices = {
    RecordingDevice::line("texture_destroyed", kTexture),
    RecordingDevice::line("geometry_producer_destroyed", kGeometry),
    RecordingDevice::line("index_producer_destroyed", kIndices),
    RecordingDevice::line("light_destroyed", kLight),
};

TEST(DeviceSet, EveryDeviceHearsEveryBroadcastInAddressOrder)
{
    EngineContext context("");
    std::vector<const RenderDevice*> order;
    RecordingDevice first(&order);
    RecordingDevice second(&order);
    EXPECT_EQ(context.devices().size(), 2u);

    broadcast_all();
    EXPECT_EQ(first.heard, kAllNotices);
    EXPECT_EQ(second.heard, kAllNotices);
    const RenderDevice* low = std::min<const RenderDevice*>(&first, &second, std::less<>());
    const RenderDevice* high = low == &first ? &second : &first;
    ASSERT_EQ(order.size(), 8u);
    for (std::size_t i = 0; i < order.size(); i += 2) {
        EXPECT_EQ(order[i], low);
        EXPECT_EQ(order[i + 1], high);
    }
}

TEST(DeviceSet, DestroyingOneDeviceLeavesTheOtherRegistered)
{
    EngineContext context("");
    RecordingDevice survivor;
    {
        RecordingDevice gone;
        EXPECT_TRUE(context.devices().contains(&gone));
    }
    EXPECT_EQ(context.devices().size(), 1u);
    EXPECT_TRUE(context.devices().contains(&survivor));
    DeviceSet::texture_destroyed(kTexture);
    EXPECT_EQ(survivor.heard, std::vector<std::string>{kAllNotices[0]});
}

TEST(DeviceSet, BroadcastsWithoutAnEngineContextTellNobody)
{
    ASSERT_EQ(EngineContext::instance(), nullptr);
    EXPECT_NO_THROW(broadcast_all());
}

TEST(DeviceSet, ADeviceNeedsAnEngineContext)
{
    try {
        RecordingDevice orphan;
        FAIL() << "a device was made without an engine context";
    } catch (const AssertionException& error) {
        EXPECT_EQ(error.expression(), "context != nullptr");
    }
}

TEST(EngineContext, EmptyPathGivesAnEmptyRegistryAndFillsTheSquareRootTable)
{
    detail::sqrt_table.fill(0);
    {
        EngineContext context("");
        EXPECT_EQ(EngineContext::instance(), &context);
        EXPECT_EQ(context.render_methods().method_count(), 0u);
        EXPECT_EQ(fast_sqrt(2.0f), std::sqrt(2.0f));
    }
    EXPECT_EQ(EngineContext::instance(), nullptr);
}

TEST(EngineContext, MissingRenderMethodsFileThrowsAndLeavesNoContext)
{
    try {
        EngineContext context("no\\such\\render_methods.txt");
        FAIL() << "a context was built without its render methods";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Could not find render methods file.");
    }
    EXPECT_EQ(EngineContext::instance(), nullptr);
}

TEST(EngineContext, ReadsTheRenderMethodsFile)
{
    const std::string path = "engine_context_methods.txt";  // relative: the locator refuses absolute paths
    std::ofstream(path, std::ios::binary) << "Gouraud { Method { shader Gouraud d3dff_transform } }\r\n";
    {
        EngineContext context(path);
        ASSERT_NE(context.render_methods().find_method("Gouraud"), nullptr);
        EXPECT_EQ(context.render_methods().find_method("Gouraud")->pixel_shader, 1);
    }
    std::remove(path.c_str());
}

TEST(EngineContext, ThereIsNeverMoreThanOne)
{
    EngineContext context("");
    EXPECT_THROW(EngineContext second(""), AssertionException);
    EXPECT_EQ(EngineContext::instance(), &context);
}

}  // namespace
}  // namespace qrn
