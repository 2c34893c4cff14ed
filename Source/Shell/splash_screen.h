#pragma once

#include <memory>
#include <string>

namespace ui {
class SplashWindow;
}

// The start-up picture: one of twelve pictures "bitmap112.tga" to
// "bitmap123.tga" next to the program, shown from the start of the program
// until the application starts. The first start on a machine (no stored
// display settings) always shows the first. A missing or unreadable picture
// is never fatal. Without a display it writes one debug line naming the
// picture. Main thread only.
class SplashScreen {
public:
    SplashScreen();
    ~SplashScreen();
    SplashScreen(const SplashScreen&) = delete;
    SplashScreen& operator=(const SplashScreen&) = delete;

    // Closes the window; closing twice does nothing.
    void close();
    bool is_open() const noexcept { return window_ != nullptr; }
    // The picture chosen: 0 to 11, for "bitmap112.tga" to "bitmap123.tga".
    int picture() const noexcept { return picture_; }

private:
    std::unique_ptr<ui::SplashWindow> window_;
    int picture_ = 0;
};
