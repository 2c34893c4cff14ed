#pragma once

#include <chrono>
#include <vector>

#include "platform/ui/dialog_view.h"

namespace ui {

// Where a dialog lives: a window of its own (DialogWindow), or a test's stand-in.
class DialogHost {
public:
    virtual ~DialogHost() = default;

    // The dialog's state. Main thread only.
    virtual DialogView& view() = 0;

    // Waits up to `timeout` for input or a wake(), handles what came, draws the
    // dialog and answers the ids of the buttons clicked. Main thread only.
    virtual std::vector<int> pump(std::chrono::milliseconds timeout) = 0;

    // Makes a waiting pump() return at once. Callable from any thread.
    virtual void wake() = 0;
};

}  // namespace ui
