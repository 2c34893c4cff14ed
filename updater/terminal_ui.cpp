#include "updater/terminal_ui.h"

#include <algorithm>
#include <string>

namespace updater {

namespace {

// The dialog's CR LF line ends as the terminal's LF, ending with one.
std::string as_lines(const std::string& text)
{
    std::string lines = text;
    lines.erase(std::remove(lines.begin(), lines.end(), '\r'), lines.end());
    if (lines.empty() || lines.back() != '\n') lines += '\n';
    return lines;
}

std::string ascii_lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

void TerminalUi::set_status_text(const std::string& text) { out_ << as_lines(text) << std::flush; }

bool TerminalUi::ask(const Question& question)
{
    out_ << "[" << question.caption << "] " << as_lines(question.text);
    if (answer_ok_) {
        out_ << "OK\n" << std::flush;
        return true;
    }
    out_ << "OK / Cancel [OK]: " << std::flush;
    std::string answer;
    if (!std::getline(in_, answer)) {
        out_ << "\n";
        return false;
    }
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    answer = ascii_lower(answer);
    return answer.empty() || answer == "ok" || answer == "y" || answer == "yes";
}

}  // namespace updater
