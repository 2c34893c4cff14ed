#pragma once

#include <string>
#include <vector>

#include "engine/script/scriptable.h"

namespace qrn {
class Script;
}

// The scripts' "Callback" object: a script asks for one of its own functions to
// be called later with a text argument. Calls are looked up by name in the
// script attached last (set_context) when they fall due; the running world calls
// process once per frame. Delays count on the script clock. Main thread only.
class ScriptCallback final : public qrn::Scriptable {
public:
    ScriptCallback() = default;
    ~ScriptCallback() override = default;

    // "add_callback" and "clear" after the base's "name".
    void bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) override;
    std::string name() const override { return "Callback"; }

    // Queues a call of `function` with `argument`, due `delay` seconds of the script
    // clock from now (a negative delay is due at once).
    void schedule(const std::string& function, const std::string& argument, float delay);
    // Drops every queued call and ends a running process pass after its current call.
    void clear();
    // Drops every queued call, then attaches `script` (not owned; null detaches).
    // The script must stay alive while attached.
    void set_context(qrn::Script* script);
    // Calls every due call, in the order added, once each; calls added meanwhile are
    // visited in the same pass. Nothing happens without an attached script. A call
    // that clears the queue ends the pass. What a called function throws passes to
    // the caller; that call is gone, the others stay queued.
    void process();

    std::size_t queued_count() const noexcept { return calls_.size(); }
    qrn::Script* context() const noexcept { return script_; }

private:
    struct TimedCall {
        std::string function;
        std::string argument;
        float due;
    };

    qrn::ValueHandle add_callback(qrn::ValueList& arguments);
    qrn::ValueHandle clear_member(qrn::ValueList& arguments);

    std::vector<TimedCall> calls_;
    qrn::Script* script_ = nullptr;
    bool cleared_ = false;
};
