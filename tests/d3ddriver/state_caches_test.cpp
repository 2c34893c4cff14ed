#include <gtest/gtest.h>

#include "engine/D3DDriver/state_caches.h"
#include "engine/core/exceptions.h"
#include "fake_device_fixture.h"

namespace qrn::testing {
namespace {

using Sent = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

Sent flush_of(StateCache<8>& cache)
{
    Sent sent;
    cache.flush([&](std::uint32_t key, std::uint32_t value) { sent.emplace_back(key, value); });
    return sent;
}

TEST(StateCache, SendsChangedStatesOnceInTheOrderOfTheirFirstRequest)
{
    StateCache<8> cache;
    cache.store(1, 10);
    cache.store(2, 20);
    cache.store(3, 30);

    cache.request(3, 31);
    cache.request(1, 11);
    cache.request(3, 32);  // already pending: keeps its place, takes the new value
    cache.request(2, 21);
    cache.request(2, 20);  // back to what Direct3D holds
    cache.request(5, 0);   // same as held
    EXPECT_EQ(flush_of(cache), (Sent{{3, 32}, {1, 11}}));
    EXPECT_EQ(cache.current(3), 32u);
    EXPECT_EQ(flush_of(cache), Sent{});

    cache.request(1, 11);
    EXPECT_EQ(flush_of(cache), Sent{});
}

TEST(StateCache, DiscardedRequestsAreForgotten)
{
    StateCache<8> cache;
    cache.request(4, 7);
    cache.discard_pending();
    EXPECT_EQ(cache.pending_count(), 0u);
    EXPECT_EQ(flush_of(cache), Sent{});
    cache.request(4, 7);  // pending again after the discard
    EXPECT_EQ(flush_of(cache), (Sent{{4, 7}}));
}

TEST(StateCache, KeysOutsideTheCacheAreRefused)
{
    StateCache<8> cache;
    EXPECT_THROW(cache.request(8, 1), AssertionException);
    EXPECT_THROW(cache.store(8, 1), AssertionException);
}

TEST(VertexConstantShadow, PendingRangeSpansTheLowestToTheHighestWrittenRegister)
{
    VertexConstantShadow shadow;
    shadow.resize(16);
    EXPECT_FALSE(shadow.has_pending());
    const float a[4] = {1, 2, 3, 4};
    shadow.set(9, a);
    shadow.set(4, a);
    shadow.set(6, a);
    EXPECT_EQ(shadow.low(), 4u);
    EXPECT_EQ(shadow.high(), 10u);
    EXPECT_EQ(shadow.data(9)[3], 4.0f);
    EXPECT_EQ(shadow.data(5)[0], 0.0f);
    EXPECT_THROW(shadow.set(16, a), AssertionException);

    shadow.resize(8);  // keeps the first eight, drops the rest
    EXPECT_FALSE(shadow.has_pending());
    EXPECT_EQ(shadow.data(6)[1], 2.0f);
    shadow.resize(12);
    EXPECT_EQ(shadow.data(9)[3], 0.0f);  // a register that came back is zero
}

// ---- Through the device, on the fake back end ----

class DeviceStateCacheTest : public FakeDeviceTest {
protected:
    void SetUp() override
    {
        device().go_fullscreen(800, 600);
        back_end().clear_calls();
    }
};

TEST_F(DeviceStateCacheTest, ARequestBackToTheCurrentValueSendsNothing)
{
    device().set_render_state(D3DRS_CULLMODE, D3DCULL_CCW);
    device().set_render_state(D3DRS_CULLMODE, D3DCULL_CW);  // the default
    device().set_stage_state(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device().set_stage_state(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device().flush();
    EXPECT_EQ(back_end().texts(), std::vector<std::string>{});
}

TEST_F(DeviceStateCacheTest, AChangedStateIsSentOnceAndNotAgainAtTheNextFlush)
{
    device().set_render_state(D3DRS_ALPHABLENDENABLE, 1);
    device().set_stage_state(2, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device().flush();
    device().set_render_state(D3DRS_ALPHABLENDENABLE, 1);
    device().flush();
    EXPECT_EQ(back_end().texts(),
              (std::vector<std::string>{"SetRenderState(27, 1)", "SetTextureStageState(2, 13, 3)"}));
}

TEST_F(DeviceStateCacheTest, FlushSendsConstantsThenRenderStatesThenStageStatesThenLights)
{
    device().set_stage_state(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device().enable_light(0);
    device().set_render_state(D3DRS_LIGHTING, 0);
    const float c[4] = {1, 1, 1, 1};
    device().set_vertex_shader_constant(3, c);
    device().flush();
    std::vector<std::string> names;
    for (const fake::FakeCall& call : back_end().calls) names.push_back(call.name);
    EXPECT_EQ(names, (std::vector<std::string>{"SetVertexShaderConstant", "SetRenderState", "SetTextureStageState",
                                               "LightEnable"}));
}

TEST_F(DeviceStateCacheTest, ConstantsWrittenToRegistersFourAndNineGoOutAsOneUpload)
{
    const float four[4] = {4, 4, 4, 4};
    const float nine[4] = {9, 9, 9, 9};
    device().set_vertex_shader_constant(9, nine);
    device().set_vertex_shader_constant(4, four);
    device().flush();
    const std::vector<std::string> uploads = args("SetVertexShaderConstant");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].starts_with("4, 6, 4, 4, 4, 4, 0,")) << uploads[0];
    EXPECT_TRUE(uploads[0].ends_with("9, 9, 9, 9")) << uploads[0];

    device().flush();
    EXPECT_EQ(back_end().count("SetVertexShaderConstant"), 1u);
}

TEST_F(DeviceStateCacheTest, LightsSwitchOnWhenEnabledAndOffWhenNoLongerWanted)
{
    device().disable_lights();
    device().enable_light(2);
    device().flush();
    EXPECT_EQ(args("LightEnable"), std::vector<std::string>{"2, 1"});

    device().disable_lights();
    device().enable_light(2);  // wanted again before the flush: no call
    device().flush();
    EXPECT_EQ(back_end().count("LightEnable"), 1u);

    device().disable_lights();
    device().flush();
    EXPECT_EQ(args("LightEnable"), (std::vector<std::string>{"2, 1", "2, 0"}));
}

TEST_F(DeviceStateCacheTest, ALightLeftOnThroughAFlushThatDidNotTouchItIsStillSwitchedOff)
{
    device().enable_light(1);
    device().enable_light(3);
    device().flush();
    device().flush();  // a draw without fixed-function lighting
    device().disable_lights();
    device().enable_light(1);
    device().flush();
    EXPECT_EQ(args("LightEnable"), (std::vector<std::string>{"1, 1", "3, 1", "3, 0"}));
}

TEST_F(DeviceStateCacheTest, StatesOutsideTheDevicesTablesAreRefused)
{
    EXPECT_THROW(device().set_render_state(172, 0), AssertionException);
    EXPECT_THROW(device().set_stage_state(8, D3DTSS_COLOROP, 1), AssertionException);
    EXPECT_THROW(device().set_stage_state(0, 32, 1), AssertionException);
    const float c[4] = {};
    EXPECT_THROW(device().set_vertex_shader_constant(device().caps().MaxVertexShaderConst, c), AssertionException);
}

TEST_F(FakeDeviceTest, RequestsBeforeAnyDeviceExistsAreNotSent)
{
    device().set_render_state(D3DRS_ZENABLE, 0);
    device().flush();
    EXPECT_EQ(back_end().count("SetRenderState"), 0u);
}

}  // namespace
}  // namespace qrn::testing
