#include "Source/Shell/text_input.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "Source/Shell/application.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/context.h"
#include "Source/Shell/text_console.h"
#include "engine/input/virtual_device.h"
#include "engine/text/font.h"

namespace {

constexpr std::uint32_t kBackspace = 8;
constexpr std::uint32_t kEnter = 13;

float interface_now()
{
    const Clock* clock = Clock::interface_clock();
    return clock ? clock->seconds() : 0.0f;
}

}  // namespace

void TextInput::begin(TextConsole& target)
{
    console = &target;
    text = target.input_text();
    saved = text;
    cursor = static_cast<std::int32_t>(text.size());
    committed = false;
    active = true;
}

void TextInput::end()
{
    if (!active) return;
    active = false;
    committed = false;
    if (console != nullptr) show(false);
}

// The keys of this pass in the order they were typed, each with its auto-repeat
// mark: characters the console can show, Backspace and Enter. A code without a
// glyph takes back a Backspace or Enter typed just before it.
std::size_t TextInput::typed_keys(std::array<Key, TypedCharacters::kCapacity>& keys) const
{
    const Application* application = Application::instance();
    if (application == nullptr) return 0;
    qrn::Font* font = console->font;
    const std::string_view order = application->typed_in_order();
    std::size_t count = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto code = static_cast<std::uint32_t>(static_cast<unsigned char>(order[i]));
        const auto character = static_cast<std::uint8_t>(code);
        const bool allowed = !console->digits_only || (character >= '0' && character <= '9');
        const bool shown = font != nullptr && allowed && font->has_glyph(character);
        if (shown || code == kBackspace || code == kEnter) {
            keys[count++] = {code, application->typed_repeat(i)};
        } else if (count > 0 && (keys[count - 1].code == kBackspace || keys[count - 1].code == kEnter)) {
            --count;
        }
    }
    return count;
}

void TextInput::take(Key key, float now)
{
    // A press is always taken. An auto-repeat of the last key taken waits out
    // the delay, which then shortens; one of another key is taken at once.
    if (key.repeat) {
        const bool same = key.code == last_key;
        if (same && !(now - repeat_delay > last_key_time)) return;
        repeat_delay = same ? 0.1f : 0.5f;
    } else {
        repeat_delay = 0.5f;
    }
    last_key = key.code;
    last_key_time = now;
    if (key.code == kEnter) {
        active = false;
        committed = true;
    } else if (key.code == kBackspace) {
        if (cursor > 0) text.erase(static_cast<std::size_t>(--cursor), 1);
    } else if (text.size() < max_length) {
        text.insert(static_cast<std::size_t>(cursor++), 1, static_cast<char>(key.code));
    }
}

void TextInput::update()
{
    if (!active || console == nullptr) return;
    cursor = std::clamp(cursor, 0, static_cast<std::int32_t>(text.size()));
    std::array<Key, TypedCharacters::kCapacity> keys;
    const std::size_t count = typed_keys(keys);
    const float now = interface_now();
    // Every key of the pass in turn; Enter ends the editing and what follows it is
    // dropped. A pass without keys leaves the pacing as it is: a held key's
    // auto-repeats come at the system's rate, often with such passes between them.
    for (std::size_t i = 0; i < count && active; ++i) take(keys[i], now);
    if (Context* context = Context::instance()) {
        if (context->controll(key_action::ingame_menu)->was_released()) {
            text = saved;
            active = false;
            committed = false;
        }
    }

    double whole = 0.0;
    show(active && std::modf(2.0 * double(interface_now()), &whole) > 0.5);
}

void TextInput::show(bool with_cursor)
{
    std::string shown = text;
    console->cursor_column = with_cursor ? cursor : -1;
    if (with_cursor) {
        const auto at = static_cast<std::size_t>(cursor);
        if (at >= shown.size())
            shown.push_back('-');
        else
            shown[at] = '-';
    }
    if (console->line_count() == 0)
        console->print_text(shown);
    else
        console->set_line_text(static_cast<std::int32_t>(console->line_count() - 1), shown);
    console->cursor_at_end = with_cursor && static_cast<std::size_t>(cursor) >= text.size();
}
