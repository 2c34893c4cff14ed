#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Input playback: a file of timed key, mouse-button, mouse-motion and character
// events that enter SDL's event queue as a player's would, so end-to-end checks
// drive the program through the same path as real input. Each line is
//   <seconds> key_down <key code> | key_up <key code> | button_down <n> |
//   button_up <n> | mouse <dx> <dy> | char <c>
// or
//   wait <text>
// with seconds counted from the first pump pass once the program takes input
// (win32::hold_input_time), leaving out the stretches the program spends without
// input (win32::add_inputless_seconds), key codes as the keyboard state
// numbers them (17 is W) and buttons from 0 (left, right, middle, side 1, side 2).
// Every key_down and char is a press, never the system's auto-repeat of a held
// key: a char typed twice types its character twice, however close together.
// A wait holds the events after it until the program's debug output (every text
// given to win32::OutputDebugStringA, shown or not) carries a line containing
// <text>, the rest of the line after "wait" and one blank, blanks included; their
// seconds then count from the first pump pass that has both seen that line and
// played every event ahead of the wait, so a check acts on the program's
// progress however slow the machine is. A wait hears the lines written after the
// wait before it heard its own (the first wait: from the start of the playback,
// before the first menu), also while the events ahead of it still play, so a
// line that an event brings about at once is not missed; one line passes one
// wait: two lines "wait Menu: main" wait for the second visit of the main menu.
// Events between two waits play in time order; waits keep their place.
// Blank lines and lines starting with '#' are skipped. A key or button changes at
// most once a pump pass: a change due in the pass of an earlier change of the
// same key or button waits, with the events after it, for the next pass.
namespace dinput8 {

struct PlaybackEvent {
    enum Kind { kKeyDown, kKeyUp, kButtonDown, kButtonUp, kMouse, kChar, kWait };

    double seconds = 0.0;  // 0 for a wait
    Kind kind = kKeyDown;
    int first = 0;      // key code, button number or dx
    int second = 0;     // dy
    std::string text;   // the character (UTF-8), or the text a wait waits for

    friend bool operator==(const PlaybackEvent&, const PlaybackEvent&) = default;
};

// The events and waits of a playback file's text: the waits in file order, the
// events between two waits in time order (events of one time keep their order).
// Throws std::runtime_error "<name>(<line>): <reason>" for a line it cannot read:
// an unknown event, a missing or malformed number, a negative time, a key code
// outside 1..255 or without a key, a button outside 0..4, a wait without text.
std::vector<PlaybackEvent> parse_input_playback(std::string_view text, const std::string& name);

// Puts one event into SDL's queue as the matching SDL event (a wait puts nothing).
void push_playback_event(const PlaybackEvent& event);

// Reads the file and feeds its events into the event pump as their times come,
// counted from the next pump pass; a file played before is dropped. A file that
// cannot be read or parsed writes one line to the debug output and plays nothing.
void start_input_playback(const std::string& file);

// Once per process: plays the file CORVANE_INPUT_PLAYBACK names, if any.
void start_input_playback_from_environment();

}  // namespace dinput8
