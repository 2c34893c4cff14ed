#pragma once

#include <deque>
#include <string>
#include <vector>

#include "updater/updater_ui.h"

namespace updater::test {

// Records what the worker shows and answers its questions from a script (OK once
// the script runs out).
class RecordingUi : public UpdaterUi {
public:
    void set_status_text(const std::string& text) override { statuses.push_back(text); }
    bool ask(const Question& question) override
    {
        questions.push_back(question);
        if (answers.empty()) return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void show_button(const std::string& text) override { buttons.push_back(text); }

    std::string last_status() const { return statuses.empty() ? std::string() : statuses.back(); }

    std::vector<std::string> statuses;
    std::vector<Question> questions;
    std::vector<std::string> buttons;
    std::deque<bool> answers;
};

}  // namespace updater::test
