#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/script/callback_values.h"
#include "engine/script/safe_value.h"
#include "engine/script/script_context.h"

namespace qrn {

using ScopeHandle = SmartHandle<ScriptContext>;

// A native method bound to one object: `ValueHandle T::method(ValueList& arguments)`.
template <class T>
class CallbackProc final : public CallbackValue::CallProc {
public:
    using Method = ValueHandle (T::*)(ValueList& arguments);

    CallbackProc(T* object, Method method) : object_(object), method_(method) {}
    ValueHandle call(ValueList& arguments) override { return (object_->*method_)(arguments); }

private:
    T* object_;  // not owned: the object's guards keep scripts from calling it once it is gone
    Method method_;
};

// A native property bound to one object:
// `ValueHandle T::accessor(const ValueHandle& value, const ValueHandle& self, bool set)`,
// which answers the current value when set is false and stores value when it is true.
template <class T>
class VarCallbackProc final : public VarCallbackValue::VarProc {
public:
    using Accessor = ValueHandle (T::*)(const ValueHandle& value, const ValueHandle& self, bool set);

    VarCallbackProc(T* object, Accessor accessor) : object_(object), accessor_(accessor) {}
    ValueHandle call(const ValueHandle& value, const ValueHandle& self, bool set) override
    {
        return (object_->*accessor_)(value, self, set);
    }

private:
    T* object_;
    Accessor accessor_;
};

// A new bound method value (unguarded: objects hand their members out through
// Scriptable::declare_members only).
template <class T>
ValueHandle make_callback_value(T* object, typename CallbackProc<T>::Method method)
{
    return CallbackValue::create(make_handle<CallbackProc<T>>(object, method));
}

// A new bound property value (unguarded, as above).
template <class T>
ValueHandle make_property_value(T* object, typename VarCallbackProc<T>::Accessor accessor)
{
    return VarCallbackValue::create(make_handle<VarCallbackProc<T>>(object, accessor));
}

// The script members an object lists: (name, value) pairs in declaration order.
// Names may repeat here; declaring them into one scope refuses the repetition.
class MemberList {
public:
    using Member = std::pair<std::string, ValueHandle>;

    void add(std::string name, ValueHandle value) { members_.emplace_back(std::move(name), std::move(value)); }

    // Lists object's native method, `ValueHandle T::function(ValueList& arguments)`.
    template <class T>
    void method(std::string name, T* object, typename CallbackProc<T>::Method function)
    {
        add(std::move(name), make_callback_value(object, function));
    }

    // Lists object's native property,
    // `ValueHandle T::accessor(const ValueHandle& value, const ValueHandle& self, bool set)`.
    template <class T>
    void property(std::string name, T* object, typename VarCallbackProc<T>::Accessor accessor)
    {
        add(std::move(name), make_property_value(object, accessor));
    }

    std::vector<Member>::iterator begin() noexcept { return members_.begin(); }
    std::vector<Member>::iterator end() noexcept { return members_.end(); }
    std::size_t size() const noexcept { return members_.size(); }

private:
    std::vector<Member> members_;
};

// Whatever contributes script members: a native object, or an interface that a
// script declares. Never deleted through this base.
class Interface {
public:
    // Appends this source's members to members. scope is the member scope they
    // will be declared in; most sources ignore it. The base adds nothing.
    virtual void bind(const ScopeHandle& scope, MemberList& members);

protected:
    Interface() = default;
    ~Interface() = default;
    Interface(const Interface&) = default;
    Interface& operator=(const Interface&) = default;
};

// The base of every native object that scripts can see.
//
// Exposing a class to scripts takes three steps:
//
//   class Radar : public qrn::Scriptable {
//   public:
//       std::string name() const override { return "Radar"; }
//       void bind(const qrn::ScopeHandle& scope, qrn::MemberList& members) override
//       {
//           Scriptable::bind(scope, members);  // the member "name"
//           members.method("add_blip", this, &Radar::add_blip);
//           members.property("range", this, &Radar::range);
//       }
//   private:
//       qrn::ValueHandle add_blip(qrn::ValueList& arguments);  // checks its arguments itself
//       qrn::ValueHandle range(const qrn::ValueHandle& value, const qrn::ValueHandle& self, bool set);
//   };
//
// 1. Derive from Scriptable and answer name(): the word scripts import the
//    object by (a singleton's fixed word, or the object's own name).
// 2. List the members in bind, after the base's: one line per method or
//    property, script names in lower case with underscores.
// 3. Write each method over its argument list, reading arguments with the
//    helpers of script_arguments.h and throwing qrn::ScriptError with a text that
//    names the method when they do not fit; return qrn::Void::instance() when there
//    is nothing to return. A property accessor stores value when set is true
//    (answering Void) and answers the current value when it is false.
//
// Then register the object with a Script before loading it (the script imports
// it by name), or hand it to a running script: declare_members into a new member
// scope without parent, then create_value with that scope. attach, detach and
// cast are for the few classes that need them.
//
// Every value handed out for the object is guarded: the destructor cuts the
// guards off, after which scripts get "Object has been destroyed" from them, so
// objects and scripts may go in either order.
class Scriptable : public Interface {
public:
    Scriptable() = default;
    Scriptable(const Scriptable&) = delete;
    Scriptable& operator=(const Scriptable&) = delete;
    virtual ~Scriptable();

    // The base lists "name", which answers name() and ignores its arguments.
    void bind(const ScopeHandle& scope, MemberList& members) override;

    // Called once per import by a Script, after the object's members have been
    // declared in member_scope (whose parent is the script's global scope): the
    // place to look up script methods the object will call. Does nothing by default.
    virtual void attach(const ScopeHandle& member_scope);

    // Called by a Script's destructor, with its global scope, for every import of
    // this object while the object lives. Must not throw. Does nothing by default.
    virtual void detach(const ScopeHandle& global_scope);

    // The object's script name: what a script imports and what "name" answers.
    virtual std::string name() const = 0;

    // This object as the class of class_id, or null; the base answers null.
    virtual void* cast(std::uint32_t class_id);

    // Declares the members that source lists (source.bind) into member_scope,
    // each behind a guard recorded on this object. A name the scope holds already
    // throws std::runtime_error "Identifier <name> already exists in local
    // context"; the members before it stay declared.
    void declare_members(Interface& source, const ScopeHandle& member_scope);

    // A new guarded value that stands for this object in scripts, with members
    // looked up in member_scope. Forgets unused guards first (below).
    ValueHandle create_value(const ScopeHandle& member_scope);

    // Forgets the guards that nothing but this object holds any more (those of
    // scripts and values that are gone), so an object imported by script after
    // script, or handed to scripts again and again, does not accumulate them. A
    // Script calls it when it detaches the object.
    void release_unused_values();

    // The guards this object has handed out and still records.
    std::size_t referring_value_count() const noexcept { return referring_values_.size(); }

private:
    ValueHandle name_member(ValueList& arguments);

    std::vector<SmartHandle<SafeValue>> referring_values_;
};

// The script view of a native object: the object and its member scope. Scripts
// reach it only through the object's guard.
class ScriptableValue final : public Value {
public:
    static constexpr std::uint32_t type_id = 0x76ce27d6;

    ScriptableValue(Scriptable* object, ScopeHandle member_scope)
        : object_(object), member_scope_(std::move(member_scope))
    {
    }

    bool is_a(std::uint32_t id) const override { return id == type_id || Value::is_a(id); }

    // A member declared in the member scope (that scope only), else the built-in
    // members of every value.
    ValueHandle member(const std::string& name, const ValueHandle& self) override;
    ValueHandle value(const ValueHandle& self) override { return self; }

    Scriptable* object() const noexcept { return object_; }
    const ScopeHandle& member_scope() const noexcept { return member_scope_; }

private:
    Scriptable* object_;  // not owned
    ScopeHandle member_scope_;
};

// The live native object behind a script value (an object's guard), or null when
// the value stands for no object or its object has been destroyed.
Scriptable* scriptable_of(const ValueHandle& value);

}  // namespace qrn
