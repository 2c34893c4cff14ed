#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Source/Shell/typed_characters.h"

class TextConsole;

// The game's one-line keyboard editor. Each pass it takes the characters typed
// in that pass, in their typing order, from the application, edits its text
// and writes the text with a blinking cursor ('-') into the last line of its
// console, literally. Every press of a key types it, however close together;
// the system's auto-repeats of a held key are paced: the first is taken 0.5 s
// after the last key taken, then one every 0.1 s. Enter ends the editing with
// the text committed; the key action "Ingame Menu" ends it and restores the
// text of the start. It draws nothing itself. Main thread only.
class TextInput {
public:
    // Begins editing the last line of `console` (not owned; it must outlive the
    // editing): the text, and the copy restored on cancel, come from its
    // input_text, the cursor goes to the end and committed is cleared.
    void begin(TextConsole& console);
    // Ends the editing without Enter and keeps the text (a focus moving
    // elsewhere): the console's last line is written once more without the
    // cursor, so a line that is no longer edited never shows one. Nothing
    // while not active.
    void end();
    // One pass, after the messages of the pass were pumped; nothing while not
    // active or without a console. Throws the context's error when the key
    // actions were not made yet.
    void update();

    bool active = false;
    bool committed = false;         // Enter ended the editing
    float last_key_time = -1.0f;    // interface-clock seconds when the last key was taken
    // How long after last_key_time an auto-repeat of last_key is taken: 0.5 after
    // a press or a repeat of another key, 0.1 once the key repeats.
    float repeat_delay = 0.2f;
    std::uint32_t last_key = 0;     // the last key taken
    std::int32_t cursor = 0;        // insertion position in text
    std::string saved;              // the text when editing began
    std::string text;
    std::uint32_t max_length = 128;
    TextConsole* console = nullptr;  // not owned

private:
    struct Key {
        std::uint32_t code = 0;
        bool repeat = false;  // the system's auto-repeat of a held key, not a press
    };
    // Fills keys with this pass's keys in typing order; answers how many.
    std::size_t typed_keys(std::array<Key, TypedCharacters::kCapacity>& keys) const;
    // One key through the repeat delay and the edit.
    void take(Key key, float now);
    void show(bool with_cursor);
};
