#pragma once

#include <string>

#include "engine/script/scriptable.h"

class Context;

// The scripts' "Keyboard" object: whether a character was typed in the current
// pass of the main loop.
class ScriptKeyboard final : public qrn::Scriptable {
public:
    // "key_down" after the base's "name".
    void bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) override;
    std::string name() const override { return "Keyboard"; }

private:
    // key_down(text): a one-character text tests that character's code; "RETURN",
    // "TAB" and "ESC" in any letter case test 13, 9 and 27; anything else is false.
    qrn::ValueHandle key_down(qrn::ValueList& arguments);
};

// The scripts' "Context" object: menu and game switches, movies, quitting, the
// script clock with a reference point, the mouse inversion and the "breaks" flag.
class ScriptGameContext final : public qrn::Scriptable {
public:
    // owner: the context that holds this object and the "breaks" flag.
    explicit ScriptGameContext(Context& owner) : owner_(owner) {}

    // "change_menu", "exit", "start_game", "play_movie", "time", "reset_time",
    // "rel_time", "mouse_inverted", "invert_mouse", then the property "breaks".
    void bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) override;
    std::string name() const override { return "Context"; }

    // Seconds of the script clock at the last reset_time (0 at first).
    float reference_time() const noexcept { return reference_time_; }

private:
    qrn::ValueHandle change_menu(qrn::ValueList& arguments);
    qrn::ValueHandle exit(qrn::ValueList& arguments);
    qrn::ValueHandle start_game(qrn::ValueList& arguments);
    qrn::ValueHandle play_movie(qrn::ValueList& arguments);
    qrn::ValueHandle time(qrn::ValueList& arguments);
    qrn::ValueHandle reset_time(qrn::ValueList& arguments);
    qrn::ValueHandle rel_time(qrn::ValueList& arguments);
    qrn::ValueHandle mouse_inverted(qrn::ValueList& arguments);
    qrn::ValueHandle invert_mouse(qrn::ValueList& arguments);
    qrn::ValueHandle breaks(const qrn::ValueHandle& value, const qrn::ValueHandle& self, bool set);

    Context& owner_;
    float reference_time_ = 0.0f;
};
