#pragma once

// The hubs befriend TestAccess so that their fakes and tests reach the
// private state object that a fake defines in place of the real one.
struct TestAccess {
    template <class T>
    static typename T::State& state(T& object)
    {
        return *object.state_;
    }
    template <class T>
    static const typename T::State& state(const T& object)
    {
        return *object.state_;
    }
};
