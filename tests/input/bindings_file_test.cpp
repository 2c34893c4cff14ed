#include <gtest/gtest.h>

#include <filesystem>

#include "tests/input/input_support.h"
#include "tests/support/temp_folder.h"

namespace qrn::testing {
namespace {

using namespace dinput8;
using corvane_test::TempFolder;

// KEBD 1 with A, D and SPACE, MOUS 1 with three buttons and a wheel, no joystick.
struct BindingsFixture : FakeHubFixture {
    TempFolder folder;
    BindingsFixture()
    {
        add_keyboard();
        back_end.devices.push_back(fake::mouse("Rodent", next_id(), 3, true));
        make_hub();
    }

    // "name: device object invert, ..." for every control, in index order.
    std::vector<std::string> describe() const
    {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < hub->control_count(); ++i) {
            const auto* control = hub->virtual_device(static_cast<std::int32_t>(i));
            std::string line = control->control_name() + " (" + std::to_string(control->type()) + ", " +
                               std::to_string(control->tag()) + "):";
            for (const auto* binding : control->binding_list()) {
                line += " " + binding->device()->short_name() + "/" + binding->object()->name() +
                        (binding->invert() ? "/inverted" : "");
            }
            lines.push_back(line);
        }
        return lines;
    }
};

TEST(BindingsFile, LoadSkipsWhatItCannotUseElementByElement)
{
    BindingsFixture f;
    const std::string path = f.folder.write("bindings.xml",
        "<bindings>\r\n"
        "\t<controll name=\"Turn Left/Right\" type=\"axis\">\r\n"
        "\t\t<binding device=\"KEBD 1\" invert=\"true\" object=\"A\"/>\r\n"
        "\t\t<binding device=\"KEBD 1\" invert=\"TRUE\" object=\"D\"/>\r\n"
        "\t\t<binding device=\"JOYS 1\" invert=\"false\" object=\"X Axis 1\"/>\r\n"
        "\t\t<binding device=\"KEBD 1\" invert=\"false\" object=\"Q\"/>\r\n"
        "\t\t<binding device=\"KEBD 1\" object=\"D\"/>\r\n"
        "\t\t<bind device=\"KEBD 1\" invert=\"false\" object=\"D\"/>\r\n"
        "\t\t<binding device=\"KEBD 1\" invert=\"false\" object=\"D\"/>\r\n"
        "\t</controll>\r\n"
        "\t<controll name=\"Throttle\" type=\"slider\">\r\n"
        "\t\t<binding device=\"KEBD 1\" invert=\"false\" object=\"SPACE\"/>\r\n"
        "\t</controll>\r\n"
        "\t<controll type=\"button\"/>\r\n"
        "\t<control name=\"Jump\" type=\"button\"/>\r\n"
        "\t<controll name=\"Fire\" type=\"button\">\r\n"
        "\t\t<binding device=\"MOUS 1\" invert=\"false\" object=\"Button 1\"/>\r\n"
        "\t\t<binding device=\"mous 1\" invert=\"false\" object=\"Button 2\"/>\r\n"
        "\t</controll>\r\n"
        "\t<controll name=\"Fire\" type=\"pov\"/>\r\n"
        "</bindings>\r\n");
    f.hub->load_bindings(path);
    EXPECT_EQ(f.describe(), (std::vector<std::string>{"Turn Left/Right (0, 38): KEBD 1/A/inverted KEBD 1/D",
                                                      "Fire (1, 38): MOUS 1/Button 1", "Fire (2, 38):"}));
    EXPECT_EQ(f.hub->find_virtual_device("Fire"), 1);
    EXPECT_EQ(f.hub->bindings().size(), 3u);
}

TEST(BindingsFile, LoadReplacesEveryControlAndBinding)
{
    BindingsFixture f;
    auto& old = f.control("Old", I_VirtualDevice::kButton);
    old.add_binding(InputDevice::kKeyboard, InputDevice::kKey, DIK_A, false);
    const std::string path = f.folder.write("b.xml", "<bindings><controll name=\"New\" type=\"button\"/></bindings>");
    f.hub->load_bindings(path);
    EXPECT_EQ(f.describe(), (std::vector<std::string>{"New (1, 38):"}));
    EXPECT_EQ(f.hub->find_virtual_device("Old"), -1);
    EXPECT_EQ(f.object("KEBD 1", "A").binding_count(), 0);
    EXPECT_EQ(f.device("KEBD 1").binding_count(), 0);
}

TEST(BindingsFile, MissingOrDamagedFileKeepsTheControlsAndBindings)
{
    BindingsFixture f;
    auto& jump = f.control("Jump", I_VirtualDevice::kButton);
    jump.add_binding(InputDevice::kKeyboard, InputDevice::kKey, DIK_SPACE, false);
    const std::vector<std::string> before = f.describe();

    f.hub->load_bindings(f.folder / "missing.xml");
    EXPECT_EQ(f.describe(), before);

    const std::string damaged = f.folder.write("damaged.xml",
        "<bindings>\r\n\t<controll name=\"A\" type=\"axis\">\r\n\t\t<binding device=\"KEBD 1\"\r\n");
    EXPECT_THROW(f.hub->load_bindings(damaged), std::runtime_error);
    EXPECT_EQ(f.describe(), before);
    EXPECT_EQ(f.hub->bindings().size(), 1u);
    EXPECT_EQ(f.object("KEBD 1", "SPACE").binding_count(), 1);
}

TEST(BindingsFile, SaveWritesBoundSavedControlsWithSortedAttributes)
{
    BindingsFixture f;
    auto& turn = f.control("Turn Left/Right", I_VirtualDevice::kAxis);
    turn.add_binding(InputDevice::kKeyboard, InputDevice::kKey, DIK_A, true);
    turn.add_binding(InputDevice::kKeyboard, InputDevice::kKey, DIK_D, false);
    f.control("Unbound", I_VirtualDevice::kButton);
    auto& quit = f.control("Quit", I_VirtualDevice::kButton);
    quit.add_binding(InputDevice::kKeyboard, InputDevice::kKey, DIK_SPACE, false);
    quit.set_not_saved(true);
    auto& fire = f.control("Fire", I_VirtualDevice::kButton);
    fire.add_binding(InputDevice::kMouse, InputDevice::kButton, 20, false);

    f.hub->save_bindings(f.folder / "bindings.xml");
    EXPECT_EQ(f.folder.read("bindings.xml"),
              "<bindings>\r\n"
              "\t<controll name=\"Turn Left/Right\" type=\"axis\">\r\n"
              "\t\t<binding device=\"KEBD 1\" invert=\"true\" object=\"A\"/>\r\n"
              "\t\t<binding device=\"KEBD 1\" invert=\"false\" object=\"D\"/>\r\n"
              "\t</controll>\r\n"
              "\t<controll name=\"Fire\" type=\"button\">\r\n"
              "\t\t<binding device=\"MOUS 1\" invert=\"false\" object=\"Button 4\"/>\r\n"
              "\t</controll>\r\n"
              "</bindings>\r\n");
}

TEST(BindingsFile, NothingToSaveWritesTheEmptyRoot)
{
    BindingsFixture f;
    f.control("Unbound", I_VirtualDevice::kAxis);
    f.hub->save_bindings(f.folder / "bindings.xml");
    EXPECT_EQ(f.folder.read("bindings.xml"), "<bindings/>\r\n");
}

TEST(BindingsFile, DroppedBindingsStayOutOfTheNextSave)
{
    BindingsFixture f;
    const std::string path = f.folder.write("bindings.xml",
        "<bindings>\r\n"
        "\t<controll name=\"Steer\" type=\"axis\">\r\n"
        "\t\t<binding device=\"JOYS 1\" invert=\"false\" object=\"X Axis 1\"/>\r\n"
        "\t\t<binding device=\"KEBD 1\" invert=\"false\" object=\"D\"/>\r\n"
        "\t</controll>\r\n"
        "\t<controll name=\"Look\" type=\"axis\">\r\n"
        "\t\t<binding device=\"JOYS 1\" invert=\"false\" object=\"Y Axis 1\"/>\r\n"
        "\t</controll>\r\n"
        "</bindings>\r\n");
    f.hub->load_bindings(path);
    f.hub->save_bindings(path);
    EXPECT_EQ(f.folder.read("bindings.xml"),
              "<bindings>\r\n"
              "\t<controll name=\"Steer\" type=\"axis\">\r\n"
              "\t\t<binding device=\"KEBD 1\" invert=\"false\" object=\"D\"/>\r\n"
              "\t</controll>\r\n"
              "</bindings>\r\n");
}

TEST(BindingsFile, SavedFileLoadsBackIntoTheSameControls)
{
    BindingsFixture f;
    auto& turn = f.control("Turn Left/Right", I_VirtualDevice::kAxis);
    turn.add_binding(InputDevice::kKeyboard, InputDevice::kKey, DIK_A, true);
    auto& fire = f.control("Fire \"main\"", I_VirtualDevice::kButton);
    fire.add_binding(InputDevice::kMouse, InputDevice::kButton, 13, false);
    fire.add_binding(InputDevice::kMouse, InputDevice::kButton, 21, false);
    const std::vector<std::string> before = f.describe();
    f.hub->save_bindings(f.folder / "bindings.xml");

    f.hub->load_bindings(f.folder / "bindings.xml");
    EXPECT_EQ(f.describe(),
              (std::vector<std::string>{"Turn Left/Right (0, 38): KEBD 1/A/inverted",
                                        "Fire \"main\" (1, 38): MOUS 1/Button 2 MOUS 1/Button 5"}));
    EXPECT_EQ(before.size(), f.describe().size());
}

TEST(BindingsFile, SaveThatCannotWriteLeavesTheOldFile)
{
    BindingsFixture f;
    auto& fire = f.control("Fire", I_VirtualDevice::kButton);
    fire.add_binding(InputDevice::kMouse, InputDevice::kButton, 12, false);
    // No folder: nothing is written, nothing thrown.
    EXPECT_NO_THROW(f.hub->save_bindings(f.folder / "missing/bindings.xml"));
    EXPECT_FALSE(std::filesystem::exists(f.folder / "missing"));

    // A name the mark-up cannot hold: the old file stays as it was.
    f.folder.write("bindings.xml", "<bindings/>\r\n");
    f.control("Both \" and '", I_VirtualDevice::kButton).add_binding(InputDevice::kKeyboard, InputDevice::kKey, DIK_A, false);
    EXPECT_NO_THROW(f.hub->save_bindings(f.folder / "bindings.xml"));
    EXPECT_EQ(f.folder.read("bindings.xml"), "<bindings/>\r\n");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(f.folder.path())) ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

}  // namespace
}  // namespace qrn::testing
