#pragma once

#include "engine/core/exceptions.h"

namespace qrn {

// Base of the classes of which at most one object exists at a time (the input hub,
// the game world, the connection manager, the server). Deriving as
// `class Hub : public Singleton<Hub>` makes the constructor register the new object
// as the instance and the destructor clear the registration, so instance() is null
// before the object is made and after it is gone; users test it for null.
template <class T>
class Singleton {
public:
    // The one object, or null when none exists.
    static T* instance() noexcept { return instance_ ? static_cast<T*>(instance_) : nullptr; }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    // Throws AssertionException when an instance exists already; that one stays registered.
    Singleton()
    {
        QRN_ASSERT(instance_ == nullptr);
        instance_ = this;
    }
    ~Singleton() { instance_ = nullptr; }

private:
    // Kept as the base pointer and cast on reading, when the object is complete.
    static inline Singleton* instance_ = nullptr;
};

}  // namespace qrn
