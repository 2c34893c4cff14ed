#pragma once

#include <istream>
#include <ostream>

#include "updater/updater_ui.h"

namespace updater {

// The updater without a display: each status text is written as lines to `out`;
// questions are written there too and answered from `in` (an empty line or "ok",
// "y", "yes" is OK; anything else, and the end of the input, is Cancel). With
// `answer_ok` every question is answered OK without reading.
class TerminalUi : public UpdaterUi {
public:
    TerminalUi(std::istream& in, std::ostream& out, bool answer_ok) : in_(in), out_(out), answer_ok_(answer_ok) {}

    void set_status_text(const std::string& text) override;
    bool ask(const Question& question) override;
    void show_button(const std::string&) override {}

private:
    std::istream& in_;
    std::ostream& out_;
    bool answer_ok_;
};

}  // namespace updater
