#pragma once

#include <cstdint>
#include <map>

// One state of an owner's state machine: entered when it becomes current,
// updated while it is current, left before another becomes current.
template <class Owner> class State {
public:
    virtual ~State() = default;
    virtual void enter() {}
    virtual void update() {}
    virtual void exit() {}
};

// The states of an owner by id (not owned) and the current one.
template <class Owner> class StateMachine {
public:
    explicit StateMachine(Owner& owner) : owner_(&owner) {}
    virtual ~StateMachine() = default;
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    // Registers state under id, replacing what was there.
    void add_state(std::int32_t id, State<Owner>* state) { states_[id] = state; }
    // Makes the state of id current and enters it, leaving nothing.
    void start(std::int32_t id)
    {
        current_id_ = id;
        current_ = states_.at(id);
        current_->enter();
    }
    // Leaves the current state, makes the one of id current and enters it.
    // An id never registered throws std::out_of_range and changes nothing.
    void change_state(std::int32_t id)
    {
        State<Owner>* next = states_.at(id);
        if (current_ != nullptr) current_->exit();
        current_ = next;
        current_id_ = id;
        current_->enter();
    }
    State<Owner>* current() const { return current_; }
    // -1 before start.
    std::int32_t current_id() const { return current_id_; }
    Owner& owner() const { return *owner_; }
    // Drops every registration (the states are not owned).
    void clear() { states_.clear(); }

private:
    std::map<std::int32_t, State<Owner>*> states_;
    Owner* owner_;
    State<Owner>* current_ = nullptr;
    std::int32_t current_id_ = -1;
};
