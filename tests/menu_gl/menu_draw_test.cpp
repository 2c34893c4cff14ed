#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "Source/Menu/MenuWorld.h"
#include "Source/Shell/application.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/render_window.h"
#include "engine/D3DDriver/d3d_render_device.h"
#include "engine/io/archive.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"
#include "platform/d3d8/d3d8.h"
#include "platform/win32/event_pump.h"
#include "tests/context/context_support.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/menu/menu_support.h"
#include "tests/support/memory_data_store.h"
#include "tests/support/recorded_boxes.h"

namespace menu_test {
namespace {

using namespace d3d8;

constexpr std::uint32_t kSize = 64;

// Vertex colours drawn unlit.
const char* const kRenderMethods =
    "Gouraud\r\n{\r\n"
    "    Method { shader Gouraud fetch_position xform_position_objspace_clipspace_4x4 output_position\r\n"
    "             fetch_color0 output_color0 }\r\n"
    "}\r\n";

// A backdrop far behind everything, a pickable button right of the centre and
// a small pointer at the top left.
const std::string kScene = "<scene>\n" + kCamera + kPaint +
                           "  <model name=\"backdrop\" materials=\"paint\" primitive=\"quad\" size=\"200 200\" "
                           "position=\"0 0 -40\" colours=\"336699\"/>\n"
                           "  <model name=\"button\" materials=\"paint\" primitive=\"quad\" size=\"2 2\" "
                           "position=\"2.5 0 0\" colours=\"ff0000\"><text>mouse_object</text></model>\n"
                           "  <model name=\"mouse\" materials=\"paint\" primitive=\"quad\" size=\"0.3 0.3\" "
                           "position=\"-3 2 0\" colours=\"ffffff\"/>\n"
                           "</scene>\n";

class MenuDraw : public ::testing::Test, public context_test::ContextFixture {
protected:
    MenuDraw() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder.path());
        std::ifstream fragments(CORVANE_D3D_FRAGMENTS, std::ios::binary);
        folder.write("data/d3d/fragments.nvo", std::string(std::istreambuf_iterator<char>(fragments), {}));
        qrn::Archive methods = corvane_test::fixed_archive("render_methods.txt", kRenderMethods);
        engine.render_methods().parse(methods);
        win32::take_quit();
    }
    ~MenuDraw() override
    {
        application.reset();
        context->render_device = nullptr;
        for (const int hook : hooks) win32::remove_pump_hook(hook);
        win32::take_quit();
        std::filesystem::current_path(previous_);
    }

    std::filesystem::path previous_;
    qrn::EngineContext engine{""};
    qrn::RenderingEnvironment environment;
    Clock application_clock{Clock::Role::application};
    Clock interface_clock{Clock::Role::interface};
    test_support::RecordedBoxes boxes;
    std::unique_ptr<Application> application;
    std::vector<int> hooks;
};

TEST_F(MenuDraw, ThreeFramesOfTheMainLoopShowTheBackdropAndPickTheButton)
{
    write_menu_files(folder, "main", kScene, "");
    start();
    application = std::make_unique<Application>();
    auto window = std::make_unique<RenderWindow>("Corvane", kSize, kSize);
    window->set_windowed(true);
    auto device = std::make_unique<qrn::D3DRenderDevice>(window->handle(), "data\\d3d");
    device->go_windowed();
    qrn::D3DRenderDevice& d3d = *device;
    context->render_device = device.get();
    application->set_window(std::move(window));
    application->set_render_device(std::move(device));
    application->set_input_hub(std::move(hub));
    application->set_connection_manager(std::make_unique<ConnectionManager>());
    application->set_world_factories([](const std::string& name) { return std::make_unique<MenuWorld>(name); },
                                     nullptr);
    application->request_menu("main");
    auto frames = std::make_shared<int>(0);
    hooks.push_back(win32::add_pump_hook([frames] {
        if (++*frames == 3) win32::post_quit(0);
    }));

    ASSERT_EQ(application->run(), 0) << (boxes.shown.empty() ? "" : boxes.shown.front());
    auto* menu = dynamic_cast<MenuWorld*>(application->current_world());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->menu_name(), "main");

    IDirect3DDevice8* direct3d = d3d.direct3d_device();
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(direct3d->CreateImageSurface(kSize, kSize, D3DFMT_A8R8G8B8, &surface), D3D_OK);
    ASSERT_EQ(direct3d->GetFrontBuffer(surface), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::uint32_t centre = 0;
    std::memcpy(&centre, static_cast<const BYTE*>(locked.pBits) + (kSize / 2) * locked.Pitch + (kSize / 2) * 4, 4);
    surface->UnlockRect();
    surface->Release();
    EXPECT_EQ(centre & 0xFFFFFF, 0x336699u);

    const qrn::ValueHandle at = context_test::call(
        *menu, "object_at", {qrn::Float::create(2.5f), qrn::Float::create(0.0f), qrn::Float::create(0.0f)});
    ASSERT_TRUE(at->is_a(qrn::String::type_id));
    EXPECT_EQ(static_cast<const qrn::String&>(*at).text(), "button");
    EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace menu_test
