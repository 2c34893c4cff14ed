#include "tests/fakes/Shell/TestApplication.h"

#include "Source/Shell/render_window.h"

#include <stdexcept>

namespace {

Application* current = nullptr;
bool typing_lock_set = false;

}  // namespace

// The window's typing lock, kept for tests to read.
void set_typing_lock(bool locked) { typing_lock_set = locked; }

namespace test_application {

bool typing_lock() { return typing_lock_set; }

}  // namespace test_application

Application::Application() : state_(std::make_unique<State>())
{
    if (current != nullptr) throw std::logic_error("Application: an application exists already");
    current = this;
}

Application::~Application() { current = nullptr; }

Application* Application::instance() noexcept { return current; }

void Application::request_menu(const std::string& name) { state_->log.add("request_menu", name); }
void Application::request_game(const std::string& name) { state_->log.add("request_game", name); }

void Application::play_movie(const std::string& file)
{
    state_->log.add("play_movie", file);
    if (state_->on_movie) state_->on_movie(file);
}

bool Application::was_typed(std::int32_t code) const { return state_->typed.contains(code); }

std::string_view Application::typed_in_order() const { return state_->typed.in_order(); }

bool Application::typed_repeat(std::size_t index) const { return state_->typed.repeat_at(index); }

void Application::set_typed(std::int32_t code, bool typed, bool repeat) { state_->typed.set(code, typed, repeat); }

void Application::clear_typed() { state_->typed.clear(); }

// The real application's table: enciphered files read in tests as in the game.
const qrn::KeyTable& Application::decipher_table() const noexcept { return qrn::game_key_table(); }
