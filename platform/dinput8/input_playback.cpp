#include "platform/dinput8/input_playback.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "platform/dinput8/keys.h"
#include "platform/dinput8/sdl/scancode_map.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/event_pump.h"
#include "platform/win32/path.h"
#include "platform/win32/performance_counter.h"

namespace dinput8 {
namespace {

std::vector<std::string_view> words_of(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

bool read_int(std::string_view word, int& out)
{
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
    return error == std::errc() && end == word.data() + word.size();
}

bool read_seconds(std::string_view word, double& out)
{
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
    return error == std::errc() && end == word.data() + word.size() && out >= 0.0 && out < 1e9;
}

PlaybackEvent parse_line(const std::vector<std::string_view>& words)
{
    PlaybackEvent event;
    if (!read_seconds(words[0], event.seconds)) throw std::runtime_error("the time is not a number of seconds");
    if (words.size() < 2) throw std::runtime_error("no event after the time");
    const std::string_view name = words[1];
    auto count = [&](std::size_t arguments) {
        if (words.size() != 2 + arguments) {
            throw std::runtime_error(std::string(name) + " takes " + std::to_string(arguments) + " number(s)");
        }
    };
    if (name == "key_down" || name == "key_up") {
        count(1);
        event.kind = name == "key_down" ? PlaybackEvent::kKeyDown : PlaybackEvent::kKeyUp;
        if (!read_int(words[2], event.first) || event.first < 1 || event.first > 255 ||
            sdl::scancode_of(static_cast<std::uint8_t>(event.first)) == SDL_SCANCODE_UNKNOWN) {
            throw std::runtime_error("no key has the code " + std::string(words[2]));
        }
    } else if (name == "button_down" || name == "button_up") {
        count(1);
        event.kind = name == "button_down" ? PlaybackEvent::kButtonDown : PlaybackEvent::kButtonUp;
        if (!read_int(words[2], event.first) || event.first < 0 || event.first > 4) {
            throw std::runtime_error("the button must be 0 to 4, not " + std::string(words[2]));
        }
    } else if (name == "mouse") {
        count(2);
        event.kind = PlaybackEvent::kMouse;
        if (!read_int(words[2], event.first) || !read_int(words[3], event.second)) {
            throw std::runtime_error("mouse takes two whole numbers");
        }
    } else if (name == "char") {
        count(1);
        event.kind = PlaybackEvent::kChar;
        event.text = std::string(words[2]);
        if (event.text.size() >= sizeof(SDL_TextInputEvent{}.text)) throw std::runtime_error("char takes one character");
    } else {
        throw std::runtime_error("unknown event " + std::string(name));
    }
    return event;
}

// The text of a wait line ("wait <text>", leading blanks allowed), or nothing
// when the line is not one; throws when it has no text.
std::optional<std::string_view> wait_text(std::string_view line)
{
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::nullopt;
    line.remove_prefix(start);
    constexpr std::string_view kWord = "wait";
    if (!line.starts_with(kWord)) return std::nullopt;
    line.remove_prefix(kWord.size());
    if (!line.empty() && line.front() != ' ' && line.front() != '\t') return std::nullopt;
    if (!line.empty()) line.remove_prefix(1);
    if (line.empty()) throw std::runtime_error("wait takes the text of a debug output line");
    return line;
}

}  // namespace

std::vector<PlaybackEvent> parse_input_playback(std::string_view text, const std::string& name)
{
    std::vector<PlaybackEvent> events;
    std::size_t segment = 0;  // the first event after the last wait
    auto sort_segment = [&] {
        std::stable_sort(events.begin() + std::ptrdiff_t(segment), events.end(),
                         [](const PlaybackEvent& a, const PlaybackEvent& b) { return a.seconds < b.seconds; });
    };
    int line_number = 0;
    while (!text.empty()) {
        ++line_number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        try {
            if (const auto awaited = wait_text(line)) {
                sort_segment();
                events.push_back({0.0, PlaybackEvent::kWait, 0, 0, std::string(*awaited)});
                segment = events.size();
                continue;
            }
            const auto words = words_of(line);
            if (words.empty() || words[0].front() == '#') continue;
            events.push_back(parse_line(words));
        } catch (const std::runtime_error& error) {
            throw std::runtime_error(name + "(" + std::to_string(line_number) + "): " + error.what());
        }
    }
    sort_segment();
    return events;
}

void push_playback_event(const PlaybackEvent& event)
{
    static const Uint8 buttons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, SDL_BUTTON_X2};
    SDL_Event sdl;
    SDL_zero(sdl);
    switch (event.kind) {
    case PlaybackEvent::kKeyDown:
    case PlaybackEvent::kKeyUp:
        sdl.type = event.kind == PlaybackEvent::kKeyDown ? SDL_KEYDOWN : SDL_KEYUP;
        sdl.key.state = event.kind == PlaybackEvent::kKeyDown ? SDL_PRESSED : SDL_RELEASED;
        sdl.key.keysym.scancode = sdl::scancode_of(static_cast<std::uint8_t>(event.first));
        sdl.key.keysym.sym = SDL_GetKeyFromScancode(sdl.key.keysym.scancode);
        break;
    case PlaybackEvent::kButtonDown:
    case PlaybackEvent::kButtonUp:
        sdl.type = event.kind == PlaybackEvent::kButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        sdl.button.state = event.kind == PlaybackEvent::kButtonDown ? SDL_PRESSED : SDL_RELEASED;
        sdl.button.button = buttons[std::clamp(event.first, 0, 4)];
        sdl.button.clicks = 1;
        break;
    case PlaybackEvent::kMouse:
        sdl.type = SDL_MOUSEMOTION;
        sdl.motion.xrel = event.first;
        sdl.motion.yrel = event.second;
        break;
    case PlaybackEvent::kChar:
        sdl.type = SDL_TEXTINPUT;
        std::snprintf(sdl.text.text, sizeof sdl.text.text, "%s", event.text.c_str());
        break;
    case PlaybackEvent::kWait: return;
    }
    SDL_PushEvent(&sdl);
}

namespace {

// The events still to come, the pump hook that pushes them when due and the
// debug output listener that hears the lines the waits wait for.
class Playback {
public:
    explicit Playback(std::vector<PlaybackEvent> events) : events_(std::move(events))
    {
        for (const PlaybackEvent& event : events_)
            if (event.kind == PlaybackEvent::kWait) waits_.push_back(event.text);
        // The first wait hears the lines from here on, before the first menu.
        listener_ = win32::add_debug_output_listener([this](std::string_view text) { hear(text); });
        hook_ = win32::add_pump_hook([this] { push_due(); });
    }
    ~Playback()
    {
        win32::remove_debug_output_listener(listener_);
        win32::remove_pump_hook(hook_);
    }

private:
    // Any thread (the sound thread writes debug output too), one writer at a
    // time: a line with the text of the first wait not yet heard is that
    // wait's, even while events ahead of the wait are still to be played (the
    // line an event brings about may come before the next pass).
    void hear(std::string_view text)
    {
        const std::size_t heard = heard_.load();
        if (heard < waits_.size() && text.find(waits_[heard]) != std::string_view::npos) heard_.store(heard + 1);
    }

    void push_due()
    {
        if (win32::input_time_held()) return;
        std::int64_t now = 0;
        std::int64_t frequency = 1;
        win32::QueryPerformanceCounter(&now);
        win32::QueryPerformanceFrequency(&frequency);
        if (!started_) {
            started_ = true;
            start_ = now;
            inputless_at_start_ = win32::inputless_seconds();
        }
        const double elapsed = static_cast<double>(now - start_) / static_cast<double>(frequency) -
                               (win32::inputless_seconds() - inputless_at_start_);
        // A key or button changes at most once a pass: a release due in the pass
        // of its press (a slow frame) waits with everything after it for the
        // next pass, so that the program's next input update sees every press.
        changed_.reset();
        while (next_ < events_.size()) {
            const PlaybackEvent& event = events_[next_];
            if (event.kind == PlaybackEvent::kWait) {
                // The events after it count from the pass that has both heard
                // its line and played everything ahead of it.
                if (heard_.load() <= waits_passed_) break;
                ++waits_passed_;
                ++next_;
                segment_start_ = elapsed;
                continue;
            }
            if (event.seconds > elapsed - segment_start_) break;
            if (const int slot = switch_slot(event); slot >= 0) {
                if (changed_.test(std::size_t(slot))) break;
                changed_.set(std::size_t(slot));
            }
            push_playback_event(event);
            ++next_;
        }
        if (next_ == events_.size()) win32::remove_pump_hook(hook_);
    }

    // Keys take slots 0 to 255, buttons the five after them; other events none.
    static int switch_slot(const PlaybackEvent& event)
    {
        switch (event.kind) {
        case PlaybackEvent::kKeyDown:
        case PlaybackEvent::kKeyUp: return event.first;
        case PlaybackEvent::kButtonDown:
        case PlaybackEvent::kButtonUp: return 256 + std::clamp(event.first, 0, 4);
        default: return -1;
        }
    }

    const std::vector<PlaybackEvent> events_;
    std::vector<std::string> waits_;  // the waits' texts in order; read by the listener's thread too
    std::size_t next_ = 0;
    std::size_t waits_passed_ = 0;
    double segment_start_ = 0.0;  // the input time the events after the last wait count from
    std::bitset<261> changed_;    // the switches pushed in this pass
    bool started_ = false;
    std::int64_t start_ = 0;
    double inputless_at_start_ = 0.0;
    int hook_ = 0;
    int listener_ = 0;
    std::atomic<std::size_t> heard_{0};  // how many waits have heard their line
};

}  // namespace

void start_input_playback(const std::string& file)
{
    // Lives for the rest of the run, as the pump does.
    static std::unique_ptr<Playback> playback;
    std::ifstream in(win32::resolve_path(file), std::ios::binary);
    if (!in) {
        win32::OutputDebugStringA("Input playback: cannot read " + file + "\n");
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
        auto events = parse_input_playback(text.str(), file);
        playback.reset();
        playback = std::make_unique<Playback>(std::move(events));
    } catch (const std::runtime_error& error) {
        win32::OutputDebugStringA(std::string("Input playback: ") + error.what() + "\n");
    }
}

void start_input_playback_from_environment()
{
    static bool started = false;
    if (started) return;
    started = true;
    const char* file = std::getenv("CORVANE_INPUT_PLAYBACK");
    if (file && *file) start_input_playback(file);
}

}  // namespace dinput8
