#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Source/Menu/MenuWorld.h"
#include "engine/render/renderable.h"
#include "engine/render/texture.h"
#include "engine/text/font.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "engine/script/string_value.h"
#include "tests/context/context_support.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/render/recording_device.h"
#include "tests/support/recorded_boxes.h"

namespace menu_test {

// A render device that writes what a menu frame does, in order, into `log`:
// "clear", "viewport x y w h", "begin", "end", "present", and one "draw <name>"
// for each run of draws of one named item or of items whose diffuse map the test
// named (a plain "draw" for the others).
class SequenceDevice final : public qrn::testing::RecordingDevice {
public:
    std::vector<std::string> log;
    std::map<const qrn::RenderItem*, std::string> item_names;
    std::map<const qrn::Texture*, std::string> texture_names;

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
    void draw(qrn::RenderItem* item) override;

private:
    // One line per run of draws with the same name.
    void log_draw(qrn::RenderItem& item);
};

// A font whose glyphs are all one line unit wide, over a texture of its own, so
// that its draws can be told from those of other fonts.
class LabelledFont final : public qrn::Font {
public:
    qrn::Texture* texture() override { return &texture_; }
    qrn::GlyphRect glyph(std::uint8_t character) override
    {
        return has_glyph(character) ? qrn::GlyphRect{0.0f, 0.0f, 0.1f, 0.1f} : qrn::kMissingGlyph;
    }
    bool has_glyph(std::uint8_t character) override { return character >= 32 && character <= 126; }

private:
    qrn::SimpleTexture texture_;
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

// A scene of the camera alone.
inline const std::string kCameraScene = "<scene>\n" + kCamera + "</scene>\n";

// A script string.
inline qrn::ValueHandle s(const std::string& text) { return qrn::String::create(text); }

// The text of a script string; "<not a string>" for any other value.
inline std::string text_of(const qrn::ValueHandle& value)
{
    return value->is_a(qrn::String::type_id) ? static_cast<const qrn::String&>(*value).text() : "<not a string>";
}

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
