#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/script/scriptable.h"

// The scripts' "RemoteCall" object: it holds the global scopes of the scripts it
// was added to, and lets one script call a function defined in the others:
// RemoteCall.all.f(...) calls f in every attached script that defines it (no
// result), RemoteCall.one.f(...) calls the one definition and answers its
// result. Functions are looked up in each global scope itself, never in an
// enclosing one. Main thread only.
class ScriptRemoteCall final : public qrn::Scriptable {
public:
    enum class Handler { all, one };

    ScriptRemoteCall() = default;
    // Releases every attached scope.
    ~ScriptRemoteCall() override = default;

    // "all" and "one" after the base's "name"; new values at every bind.
    void bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) override;
    // Appends the importing script's global scope (the parent of member_scope).
    void attach(const qrn::ScopeHandle& member_scope) override;
    // Removes every entry of that global scope, order of the rest kept.
    void detach(const qrn::ScopeHandle& global_scope) override;
    std::string name() const override { return "RemoteCall"; }

    // Releases every attached scope.
    void clear_contexts() { scopes_.clear(); }
    std::size_t attached_count() const noexcept { return scopes_.size(); }

    // Calls `function` in every attached scope that defines it, in attachment
    // order (a scope attached twice is called twice); answers Void. What a called
    // function throws ends the walk and passes on.
    qrn::ValueHandle call_all(const std::string& function, qrn::ValueList& arguments);
    // Calls the one definition of `function` and answers its result. Throws
    // std::runtime_error "RemoteCall: One and only one instance of function being
    // called is allowed, not several" (or "..., not zero") before calling anything.
    qrn::ValueHandle call_one(const std::string& function, qrn::ValueList& arguments);

private:
    std::vector<qrn::ScopeHandle> scopes_;
};
