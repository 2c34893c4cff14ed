#pragma once

#include <cstdint>
#include <functional>

class Context;
class ScriptListBox;
namespace qrn {
class InputHub;
}

// The menu's list of key actions with their bindings, and the blocking capture
// that re-binds the action whose line the player selected: it waits for the
// first key, button or axis pressed, binds it (two keys for steering, one axis
// shared by the pedals), takes it away from every other action and refills the
// list. Main thread only.
class KeyCapture {
public:
    // The actions the list shows and the capture binds: 0 to 28.
    static constexpr std::int32_t kActionCount = 29;

    // What the capture does around its polls. pump runs before every update of
    // the hub (the platform's input events reach the input layer there); pause
    // runs between two polls and may not be empty. The defaults pump only the
    // input events and sleep one millisecond.
    struct Hooks {
        std::function<void()> pump;
        std::function<void()> pause;
    };
    static Hooks default_hooks();

    // Appends one line per action (id and value as below) to `list`: the
    // control's name and its first two bindings as "<device> - <object>". Throws
    // the context's error when the key actions were not made.
    static void fill(ScriptListBox& list, Context& context);

    // When `list` has a selected line (single selection only), unselects it,
    // unbinds that action, waits until an input counts as pressed, binds it,
    // refills the list at the same scroll position and returns a quarter of a
    // second later. Without a selected line it does nothing. There is no way out
    // of the wait but an input. Throws the context's error as fill does.
    static void run(ScriptListBox& list, Context& context, qrn::InputHub& hub, const Hooks& hooks);
};
