#pragma once

#include <string>
#include <vector>

#include "platform/ui/message_box.h"

namespace test_support {

// Records every message box as "<caption>: <text>" while it lives, answering OK.
struct RecordedBoxes {
    RecordedBoxes()
    {
        ui::testing::set_message_box_handler([this](const std::string& caption, const std::string& text, unsigned) {
            shown.push_back(caption + ": " + text);
            return ui::IDOK;
        });
    }
    ~RecordedBoxes() { ui::testing::set_message_box_handler({}); }
    RecordedBoxes(const RecordedBoxes&) = delete;
    RecordedBoxes& operator=(const RecordedBoxes&) = delete;
    std::vector<std::string> shown;
};

}  // namespace test_support
