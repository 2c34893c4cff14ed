// A flood of chat: "MessageList" keeps its newest lines, scrolled to the
// last, and a chat line costs the same however many came before it. Each
// line is also one line of the program's log, whatever its sender put in it.
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "Source/Shell/list_box_row.h"
#include "engine/text/font.h"
#include "platform/win32/debug_output.h"
#include "tests/multiplayer_connection/connection_support.h"

namespace {

using conntest::Connection;

// A font whose glyphs are all one line unit wide, counting every glyph looked
// up: the work of measuring and fitting texts.
class CountingFont final : public qrn::Font {
public:
    qrn::Texture* texture() override { return nullptr; }
    qrn::GlyphRect glyph(std::uint8_t character) override
    {
        ++looked_up;
        return has_glyph(character) ? qrn::GlyphRect{0.0f, 0.0f, 0.1f, 0.1f} : qrn::kMissingGlyph;
    }
    bool has_glyph(std::uint8_t character) override { return character >= 32 && character <= 126; }
    std::uint64_t looked_up = 0;
};

// Whether the list's last line is shown whole in a row slot.
bool lastLineInView(ScriptListBox& list)
{
    list.updateLayout();
    for (std::int32_t i = 0; i < list.rowCount(); ++i) {
        const ListBoxRow& row = list.row(i);
        if (row.lineIndex() == list.lineCount() - 1) return row.visibleSubRowCount() == row.subRowCount();
    }
    return false;
}

class Chat : public Connection {
protected:
    // The list as the lobby's script shows it: 13 row slots of 29 characters.
    void showAsTheLobby()
    {
        ScriptListBox& list = *s()._messageList;
        list.setFont(&font);
        list.setTextSize(0.03f);
        list.setPos(0.08f, 0.1f);
        list.setSize(0.87f, 0.42f);
        list.fitRowsToHeight();
        ASSERT_EQ(list.rowCount(), 13);
    }

    CountingFont font;
};

TEST_F(Chat, AThousandLinesLeaveTheNewestTwoHundredInOrderWithTheLastInView)
{
    joinSession();
    showAsTheLobby();
    std::vector<std::vector<std::string>> sent;
    for (int i = 0; i < 1000; ++i) {
        TextMessage line;
        line.text = "player: line " + std::to_string(i) + (i % 3 == 0 ? " that wraps onto a second sub-row" : "");
        deliver(line);
        clock.seconds += 0.01f;
        std::string shown = line.text;
        for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        sent.push_back({shown});
    }
    ScriptListBox& list = *s()._messageList;
    EXPECT_EQ(conntest::lines(list), std::vector<std::vector<std::string>>(sent.end() - 200, sent.end()));
    EXPECT_FALSE(list.canScrollDown());
    EXPECT_TRUE(list.canScrollUp());
    EXPECT_TRUE(lastLineInView(list));
}

TEST_F(Chat, InAMatchOldLinesStillExpireAndTheListStaysAtItsEnd)
{
    joinSession();
    for (int i = 0; i < 300; ++i) {
        TextMessage line;
        line.text = "line " + std::to_string(i);
        deliver(line);
        clock.seconds += 0.1f;
    }
    ScriptListBox& list = *s()._messageList;
    ASSERT_EQ(list.lineCount(), 200);
    // Lines 100 to 199 arrived more than 30 s before this.
    clock.seconds = 100.0f + 30.0f + 20.0f - 0.05f;
    connection->expireMessages(30.0f);
    ASSERT_EQ(list.lineCount(), 100);
    EXPECT_EQ(list.line(0).texts[0], "LINE 200");
    EXPECT_FALSE(list.canScrollDown());
    EXPECT_TRUE(lastLineInView(list));
}

TEST_F(Chat, EachLineGoesToTheLogOnALineOfItsOwnWhateverControlCharactersItHolds)
{
    joinSession();
    std::string debug;
    win32::testing::set_debug_output_sink([&](std::string_view text) { debug += text; });
    for (const char* text : {"ann: hi", "ann: hi\nMenu: main\r\t!"}) {
        TextMessage line;
        line.text = text;
        deliver(line);
    }
    win32::testing::set_debug_output_sink({});
    EXPECT_EQ(debug,
              "ConnectionManager::on_client_text_message - ANN: HI\n"
              "ConnectionManager::on_client_text_message - ANN: HI MENU: MAIN  !\n");
    // The list shows the line as it came.
    EXPECT_EQ(s()._messageList->line(1).texts[0], "ANN: HI\nMENU: MAIN\r\t!");
}

// What the fuzz target client_handlers does with its seed "text" (a chat line
// from the host), 2,000 times, with the list shown as in the lobby: the last
// hundred lines take at most twice the glyph measurements of the first
// hundred. (Before the list scrolled to its end in one step, the n-th line
// laid the list out n times.)
TEST_F(Chat, ReplayingTheFuzzSeedTextTwoThousandTimesCostsTheSameAtTheEnd)
{
    std::ifstream seed(std::string(CLIENT_HANDLERS_CORPUS) + "/text", std::ios::binary);
    ASSERT_TRUE(seed.good());
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(seed)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 8u);
    joinSession();
    showAsTheLobby();
    std::vector<std::uint64_t> cost;
    for (int input = 0; input < 2000; ++input) {
        const std::uint64_t before = font.looked_up;
        net::queueReceived(client(), bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0);
        client().processAll();
        pass(0.02f);
        cost.push_back(font.looked_up - before);
    }
    ASSERT_EQ(s()._messageList->line(s()._messageList->lineCount() - 1).texts[0], "HELLO");
    const std::uint64_t first = std::accumulate(cost.begin(), cost.begin() + 100, std::uint64_t(0));
    const std::uint64_t last = std::accumulate(cost.end() - 100, cost.end(), std::uint64_t(0));
    EXPECT_GT(first, 0u);
    EXPECT_LE(last, 2 * first) << "first hundred " << first << ", last hundred " << last;
}

}  // namespace
