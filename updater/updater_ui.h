#pragma once

#include <string>

// The worker's view of the updater's user interface: the dialog's status line and
// button, and OK/Cancel questions. Texts are UTF-8; lines end in CR LF as the
// dialog's texts do. Implementations decide where the texts go (dialog, terminal).
namespace updater {

struct Question {
    enum class Icon { information, exclamation };
    std::string caption;
    std::string text;
    Icon icon = Icon::information;
};

class UpdaterUi {
public:
    virtual ~UpdaterUi() = default;
    // Replaces the status line.
    virtual void set_status_text(const std::string& text) = 0;
    // Asks `question` with OK and Cancel; true when the answer is OK. Blocks until answered.
    virtual bool ask(const Question& question) = 0;
    // Shows the dialog's button with `text` (the worker's last call before it ends).
    virtual void show_button(const std::string& text) = 0;
};

// The shared state word: the worker stores `waiting` or `ending` as its last act;
// a click on the button while it is not `running` stores `ending`.
enum class UpdaterState : unsigned { running = 0, waiting = 1, ending = 2 };

}  // namespace updater
