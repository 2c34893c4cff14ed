#pragma once

#include <array>
#include <functional>
#include <string>

#include "Source/Shell/application.h"
#include "Source/Shell/typed_characters.h"
#include "tests/fakes/support/CallLog.h"
#include "tests/fakes/support/TestAccess.h"

// The recording test application: the link fake of the application's services.
// It records every request and movie, and answers the typed-character test from
// the characters the test sets per pass. Movies "play" by running on_movie when set.

struct Application::State {
    CallLog log;
    TypedCharacters typed;  // set by the test per pass, in typing order
    std::function<void(const std::string&)> on_movie;
};

namespace test_application {

inline Application::State& state(Application& application) { return TestAccess::state(application); }
// The last value given to set_typing_lock (the window's, which the fake stands in for).
bool typing_lock();

}  // namespace test_application
