#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The one application object: it owns the main window, the devices, the worlds
// and the main loop. The script objects and the text input reach it through
// instance() for the few services declared here. Main thread only.
class Application {
public:
    // Becomes the instance; throws std::logic_error when one exists already.
    Application();
    // Clears the instance.
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The application, or null before it is made and after it is gone.
    static Application* instance() noexcept;

    // Asks for the menu of that name; the switch happens at the start of the next pass.
    void request_menu(const std::string& name);
    // Asks for a game world with that map; it is built at the start of the next pass.
    void request_game(const std::string& name);
    // Plays the movie file at once and returns when it has ended or was cancelled.
    void play_movie(const std::string& file);
    // True when the window received the character `code` (0 to 255) in the current
    // pass; false for any other value.
    bool was_typed(std::int32_t code) const;
    // Sets the typed flag of `code`; values outside 0 to 255 are ignored.
    void set_typed(std::int32_t code, bool typed);
    // Clears every typed flag.
    void clear_typed();

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
