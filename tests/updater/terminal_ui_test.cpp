#include <gtest/gtest.h>

#include <sstream>

#include "updater/terminal_ui.h"

namespace updater {
namespace {

TEST(TerminalUi, StatusTextsBecomeLinesOfTheTerminal)
{
    std::istringstream in;
    std::ostringstream out;
    TerminalUi ui(in, out, false);
    ui.set_status_text("Обновляем файл Corvane....");
    ui.set_status_text("Ошибка в процессе обновления файла!\r\n(/game/Corvane)\r\n");
    EXPECT_EQ(out.str(), "Обновляем файл Corvane....\nОшибка в процессе обновления файла!\n(/game/Corvane)\n");
}

TEST(TerminalUi, QuestionsAreAnsweredFromTheInputAndTheEndOfInputCancels)
{
    const struct {
        const char* input;
        bool ok;
    } cases[] = {
        {"\n", true},        {"ok\n", true},  {"YES\r\n", true}, {"y\n", true},
        {"cancel\n", false}, {"no\n", false}, {"", false},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.input);
        std::ostringstream out;
        TerminalUi ui(in, out, false);
        EXPECT_EQ(ui.ask({"!", "Продолжить?\r\n", Question::Icon::exclamation}), c.ok) << c.input;
        EXPECT_EQ(out.str().rfind("[!] Продолжить?\nOK / Cancel [OK]: ", 0), 0u) << out.str();
    }
}

TEST(TerminalUi, WithYesEveryQuestionIsOkWithoutReading)
{
    std::istringstream in("cancel\n");
    std::ostringstream out;
    TerminalUi ui(in, out, true);
    EXPECT_TRUE(ui.ask({"Caption", "Install?", Question::Icon::information}));
    EXPECT_EQ(out.str(), "[Caption] Install?\nOK\n");
}

}  // namespace
}  // namespace updater
