#include "updater/dialog_bridge.h"

#include "updater/updater_dialog.h"

namespace updater {

DialogBridge::DialogBridge(std::function<void()> wake, bool answer_ok) : wake_(std::move(wake)), answer_ok_(answer_ok)
{
}

void DialogBridge::post(Request request)
{
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    if (wake_) wake_();
}

void DialogBridge::set_status_text(const std::string& text) { post({Request::Kind::status, text, {}, nullptr}); }

void DialogBridge::show_button(const std::string& text) { post({Request::Kind::button, text, {}, nullptr}); }

bool DialogBridge::ask(const Question& question)
{
    if (answer_ok_) return true;
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> answered = answer->get_future();
    post({Request::Kind::question, {}, question, std::move(answer)});
    return answered.get();
}

void DialogBridge::serve(ui::DialogView& view)
{
    std::deque<Request> requests;
    {
        std::lock_guard lock(mutex_);
        requests.swap(requests_);
    }
    for (Request& request : requests) {
        switch (request.kind) {
            case Request::Kind::status:
                view.set_item_text(kStatusId, std::move(request.text));
                break;
            case Request::Kind::button:
                view.show_item(kButtonId, true);
                view.set_item_text(kButtonId, std::move(request.text));
                break;
            case Request::Kind::question: {
                const ui::MessageBoxIcon icon = request.question.icon == Question::Icon::information
                                                    ? ui::MessageBoxIcon::information
                                                    : ui::MessageBoxIcon::exclamation;
                view.open_message_box(request.question.caption, request.question.text, icon,
                                      [answer = request.answer](bool ok) { answer->set_value(ok); });
                break;
            }
        }
    }
}

}  // namespace updater
