#include "Source/Shell/script_remote_call.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/script/constant_values.h"

namespace {

// RemoteCall.all / RemoteCall.one: any member name becomes a callable function
// of that name.
class MemberClass final : public qrn::Value {
public:
    static constexpr std::uint32_t type_id = 0x4E2A91C3;

    MemberClass(ScriptRemoteCall* owner, ScriptRemoteCall::Handler handler) : owner_(owner), handler_(handler) {}

    bool is_a(std::uint32_t id) const override { return id == type_id || Value::is_a(id); }
    qrn::ValueHandle member(const std::string& name, const qrn::ValueHandle& self) override;
    qrn::ValueHandle value(const qrn::ValueHandle& self) override { return self; }

private:
    ScriptRemoteCall* owner_;  // not owned: the context's object, alive while scripts run
    ScriptRemoteCall::Handler handler_;
};

// RemoteCall.all.f / RemoteCall.one.f: calling it runs the handler for f.
class FunctionClass final : public qrn::Value {
public:
    static constexpr std::uint32_t type_id = 0x4E2A91C4;

    FunctionClass(std::string function, ScriptRemoteCall* owner, ScriptRemoteCall::Handler handler)
        : function_(std::move(function)), owner_(owner), handler_(handler)
    {
    }

    bool is_a(std::uint32_t id) const override { return id == type_id || Value::is_a(id); }
    qrn::ValueHandle call(qrn::ValueList& arguments, const qrn::ValueHandle&) override
    {
        return handler_ == ScriptRemoteCall::Handler::all ? owner_->call_all(function_, arguments)
                                                          : owner_->call_one(function_, arguments);
    }
    qrn::ValueHandle value(const qrn::ValueHandle& self) override { return self; }

private:
    std::string function_;
    ScriptRemoteCall* owner_;
    ScriptRemoteCall::Handler handler_;
};

qrn::ValueHandle MemberClass::member(const std::string& name, const qrn::ValueHandle&)
{
    return qrn::ValueHandle(new FunctionClass(name, owner_, handler_));
}

}  // namespace

void ScriptRemoteCall::bind(const qrn::ScopeHandle& scope, qrn::MemberList& members)
{
    Scriptable::bind(scope, members);
    members.add("all", qrn::ValueHandle(new MemberClass(this, Handler::all)));
    members.add("one", qrn::ValueHandle(new MemberClass(this, Handler::one)));
}

void ScriptRemoteCall::attach(const qrn::ScopeHandle& member_scope)
{
    if (!member_scope) return;
    scopes_.push_back(member_scope->parent() ? member_scope->parent() : member_scope);
}

void ScriptRemoteCall::detach(const qrn::ScopeHandle& global_scope)
{
    std::erase_if(scopes_, [&](const qrn::ScopeHandle& held) { return held.get() == global_scope.get(); });
}

qrn::ValueHandle ScriptRemoteCall::call_all(const std::string& function, qrn::ValueList& arguments)
{
    // A copy: a called function may make scripts come and go, which attaches
    // and detaches scopes while the walk runs.
    const std::vector<qrn::ScopeHandle> scopes = scopes_;
    for (const qrn::ScopeHandle& scope : scopes) {
        const qrn::ValueHandle found = scope->lookup(function, false);
        if (found) found->call(arguments, found);
    }
    return qrn::Void::instance();
}

qrn::ValueHandle ScriptRemoteCall::call_one(const std::string& function, qrn::ValueList& arguments)
{
    qrn::ValueHandle found;
    for (const qrn::ScopeHandle& scope : scopes_) {
        qrn::ValueHandle here = scope->lookup(function, false);
        if (!here) continue;
        if (found)
            throw std::runtime_error(
                "RemoteCall: One and only one instance of function being called is allowed, not several");
        found = std::move(here);
    }
    if (!found)
        throw std::runtime_error("RemoteCall: One and only one instance of function being called is allowed, not zero");
    return found->call(arguments, found);
}
