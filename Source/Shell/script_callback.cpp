#include "Source/Shell/script_callback.h"

#include <utility>

#include "Source/Shell/script_clock.h"
#include "engine/core/exceptions.h"
#include "engine/script/constant_values.h"
#include "engine/script/script.h"
#include "engine/script/script_arguments.h"

void ScriptCallback::bind(const qrn::ScopeHandle& scope, qrn::MemberList& members)
{
    Scriptable::bind(scope, members);
    members.method("add_callback", this, &ScriptCallback::add_callback);
    members.method("clear", this, &ScriptCallback::clear_member);
}

qrn::ValueHandle ScriptCallback::add_callback(qrn::ValueList& arguments)
{
    if (arguments.size() != 3) throw qrn::ScriptError("add_callback takes three parameters");
    const qrn::String* function = qrn::string_argument(arguments, 0);
    if (!function) throw qrn::ScriptError("add_callback takes a string as first argument");
    const qrn::String* argument = qrn::string_argument(arguments, 1);
    if (!argument) throw qrn::ScriptError("add_callback takes a string as second argument");
    const qrn::NumberValue* delay = qrn::number_argument(arguments, 2);
    if (!delay) throw qrn::ScriptError("add_callback takes number as third argument");
    schedule(function->text(), argument->text(), delay->float_value());
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptCallback::clear_member(qrn::ValueList&)
{
    clear();
    return qrn::Void::instance();
}

void ScriptCallback::schedule(const std::string& function, const std::string& argument, float delay)
{
    calls_.push_back({function, argument, script_clock::now() + delay});
}

void ScriptCallback::clear()
{
    cleared_ = true;
    calls_.clear();
}

void ScriptCallback::set_context(qrn::Script* script)
{
    clear();
    script_ = script;
}

void ScriptCallback::process()
{
    if (script_ == nullptr) return;
    cleared_ = false;
    // By index, the end tested afresh: a called function may append calls (visited
    // in this pass), clear the queue or attach another script. The due call is
    // moved out of the queue before it runs, so nothing it does can free it.
    for (std::size_t i = 0; i < calls_.size();) {
        if (script_clock::now() < calls_[i].due) {
            ++i;
            continue;
        }
        TimedCall call = std::move(calls_[i]);
        calls_.erase(calls_.begin() + static_cast<std::ptrdiff_t>(i));
        const qrn::ScopeHandle scope = script_->context();
        const qrn::ValueHandle found = scope ? scope->lookup(call.function, false) : qrn::ValueHandle();
        if (found) {
            qrn::ValueList arguments{qrn::String::create(std::move(call.argument))};
            found->call(arguments, found);
        }
        // Set by clear and by set_context, so a detached script also ends the pass.
        if (cleared_) {
            cleared_ = false;
            return;
        }
    }
}
