#pragma once

#include "platform/ui/dialog_template.h"

namespace updater {

// The updater's dialog and its controls.
inline constexpr int kButtonId = 1;     // "Done" at first, hidden while the worker runs, "OK" at the end
inline constexpr int kStatusId = 1000;  // the status line
inline constexpr int kSecondStaticId = 1001;

inline ui::DialogTemplate updater_dialog()
{
    using ui::ControlKind;
    return ui::DialogTemplate{"Lumetrix updater",
                              300,
                              110,
                              {
                                  {kButtonId, ControlKind::default_push_button, 128, 93, 50, 14, "Done"},
                                  {-1, ControlKind::group_box, 13, 17, 274, 70, ""},
                                  {kStatusId, ControlKind::static_text, 25, 27, 251, 16, "Static1"},
                                  {kSecondStaticId, ControlKind::static_text, 25, 47, 251, 36, "Static2"},
                              }};
}

}  // namespace updater
