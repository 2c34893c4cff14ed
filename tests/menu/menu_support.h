#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Source/Menu/MenuWorld.h"
#include "engine/render/renderable.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "tests/context/context_support.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/render/recording_device.h"
#include "tests/support/recorded_boxes.h"

namespace menu_test {

// A render device that writes what a menu frame does, in order, into `log`:
// "clear", "viewport x y w h", "begin", "end", "present", "draw <name>" for an
// indexed draw of a named item (the test names the items) and "draw" for any
// other draw.
class SequenceDevice final : public qrn::testing::RecordingDevice {
public:
    std::vector<std::string> log;
    std::map<const qrn::RenderItem*, std::string> item_names;

    void clear(std::uint32_t) override { log.push_back("clear"); }
    void set_viewport(float x, float y, float width, float height) override;
    void begin_scene() override { log.push_back("begin"); }
    void end_scene() override { log.push_back("end"); }
    bool present(std::uint32_t) override
    {
        log.push_back("present");
        return false;
    }
    void draw_indexed(qrn::RenderItem* item) override;
    void draw(qrn::RenderItem* item) override
    {
        RecordingDevice::draw(item);
        log.push_back("draw");
    }
};

// A drawable that only writes its name into a log when drawn.
class NamedDrawable final : public qrn::Renderable {
public:
    NamedDrawable(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void render(qrn::RenderDevice&) override { log_.push_back("draw " + name_); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

// The bytes of a model file made from a scene description (see qrn-mkmodel).
std::string model_bytes(const std::string& scene);

// The game's enciphered form of a script text.
std::string enciphered_script(const std::string& text);

// Writes Data\Menu\<name>\<name>.quorin below `folder` from a scene description
// (nothing when empty) and the script as ".qsf", as ".qsf.enc" or both.
void write_menu_files(const corvane_test::TempFolder& folder, const std::string& name, const std::string& scene,
                      const std::string& script, bool plain = true, bool enciphered = false);

// A camera at z = 10 looking down -z, the scene every test menu starts from.
inline const std::string kCamera = "<camera name=\"eye\" fov=\"60\" near=\"1\" far=\"100\" position=\"0 0 10\"/>\n";

// The one material of the test menus' models.
inline const std::string kPaint = "<material name=\"paint\"/>\n";

// What a menu world needs around it: the context with its key actions over fake
// input devices, the engine context and rendering environment, a recording
// device, the connection manager and recorded message boxes; the working folder
// is the fixture's folder, where the menus are written.
class MenuFixture : public context_test::ContextFixture {
public:
    MenuFixture();
    ~MenuFixture();

    // write_menu_files in the fixture's folder.
    void write_menu(const std::string& name, const std::string& scene, const std::string& script,
                    bool plain = true, bool enciphered = false)
    {
        write_menu_files(folder, name, scene, script, plain, enciphered);
    }
    // Writes and builds a menu.
    std::unique_ptr<MenuWorld> make_menu(const std::string& name, const std::string& scene,
                                         const std::string& script = "");
    // Names every batch of the menu's named models after its model in the device's item names.
    void name_items(const MenuWorld& menu);

    qrn::EngineContext engine{""};
    qrn::RenderingEnvironment environment;
    SequenceDevice device;
    ConnectionManager connection;
    test_support::RecordedBoxes boxes;

private:
    std::filesystem::path previous_folder_;
};

}  // namespace menu_test
