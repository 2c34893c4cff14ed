#include "Source/Shell/splash_screen.h"

#include <exception>
#include <filesystem>

#include "Source/Shell/registry_key.h"
#include "Source/Shell/startup.h"
#include "Source/Shell/tga_picture.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/splash_window.h"
#include "platform/win32/crt.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/event_pump.h"
#include "platform/win32/key_state.h"
#include "platform/win32/module_path.h"

SplashScreen::SplashScreen()
{
    // Opened without create: the first start leaves the key to the start-up sequence.
    try {
        RegistryKey key(kUserKey, false);
        if (key.has_string("d3d_options")) picture_ = win32::rand() % 12;
    } catch (const RegistryKey::KeyNotFound&) {
        picture_ = 0;
    }
    const std::string file = "bitmap" + std::to_string(112 + picture_) + ".tga";
    if (!ui::display_available()) {
        win32::OutputDebugStringA("Splash: " + file + "\n");
        return;
    }
    const std::string resources = win32::module_resource_folder();
    const std::string folder = resources.empty() ? "." : resources;
    try {
        TgaPicture image;
        if (!read_tga_picture(folder, file, image)) return;
        window_ = ui::SplashWindow::open(image.argb.data(), static_cast<int>(image.width),
                                         static_cast<int>(image.height));
        // The keys held while the picture has the keyboard (Shift asks for the
        // settings dialog) count from here; see close().
        if (window_) win32::track_keys();
    } catch (const std::exception& error) {
        win32::OutputDebugStringA("Splash: " + file + " not shown: " + error.what() + "\n");
    }
}

SplashScreen::~SplashScreen() = default;

void SplashScreen::close()
{
    if (!window_) return;
    // The picture is the program's only window while the player may hold Shift to
    // ask for the settings dialog: the key events it received (the display reports
    // the keys already held when it gets the keyboard) reach the key state now,
    // while it still exists; the start-up reads Shift afterwards.
    window_->settle_keyboard();
    win32::pump_input_events();
    window_.reset();
}
