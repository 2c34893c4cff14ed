#pragma once

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/dialog_view.h"
#include "updater/updater_ui.h"

namespace updater {

// Carries the worker's calls to the dialog, which only the main thread touches:
// status texts and the button are queued for the main thread; a question is queued
// and the worker waits until the main thread's message box has its answer.
class DialogBridge : public UpdaterUi {
public:
    // `wake` is called on the worker's thread after each call is queued, to rouse
    // the main thread. With `answer_ok` every question is answered OK at once.
    DialogBridge(std::function<void()> wake, bool answer_ok);

    // Worker thread.
    void set_status_text(const std::string& text) override;
    bool ask(const Question& question) override;
    void show_button(const std::string& text) override;

    // Main thread: applies the queued calls to the dialog, in order.
    void serve(ui::DialogView& view);

private:
    struct Request {
        enum class Kind { status, button, question } kind;
        std::string text;
        Question question;
        std::shared_ptr<std::promise<bool>> answer;
    };
    void post(Request request);

    std::function<void()> wake_;
    bool answer_ok_;
    std::mutex mutex_;
    std::deque<Request> requests_;
};

}  // namespace updater
