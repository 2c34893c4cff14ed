#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/ui/dialog_window.h"

namespace ui {
namespace {

// Opens the real window with SDL's off-screen driver (no display needed).
class DialogWindowOffscreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        window_ = DialogWindow::open(DialogTemplate{"Лумэтрикс",
                                                    300,
                                                    110,
                                                    {{1, ControlKind::default_push_button, 128, 93, 50, 14, "OK"},
                                                     {1000, ControlKind::static_text, 25, 27, 251, 16, "Ёлки"}}},
                                     &error);
        if (!window_) GTEST_SKIP() << "no off-screen OpenGL here: " << error;
    }
    std::unique_ptr<DialogWindow> window_;
};

TEST_F(DialogWindowOffscreen, DrawsFramesAndAWakeFromAnotherThreadEndsTheWait)
{
    EXPECT_TRUE(window_->pump(std::chrono::milliseconds(0)).empty());
    window_->view().set_item_text(1000, "Обновление успешно установлено!\r\n");
    window_->view().open_message_box("!", "Продолжить?", MessageBoxIcon::exclamation, [](bool) {});
    EXPECT_TRUE(window_->pump(std::chrono::milliseconds(0)).empty());

    // Without the wake this pump would sleep for a minute.
    const auto start = std::chrono::steady_clock::now();
    std::thread waker([this] { window_->wake(); });
    window_->pump(std::chrono::minutes(1));
    waker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(DisplayAvailable, OffScreenOrWithoutADisplayThereIsNone)
{
    const char* saved = std::getenv("SDL_VIDEODRIVER");
    const std::string saved_driver = saved ? saved : "";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_FALSE(display_available());
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", ":99", 1);
    EXPECT_TRUE(display_available());
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(display_available());
    if (saved)
        setenv("SDL_VIDEODRIVER", saved_driver.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace ui
