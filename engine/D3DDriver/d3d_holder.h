#pragma once

#include <utility>

namespace qrn {

// Holds one reference to a Direct3D object and gives it back when cleared or
// destroyed. receive() clears the holder and lends its slot to a Create or Get
// call that hands out a new reference.
template <class Interface>
class D3DHolder {
public:
    D3DHolder() = default;
    // Takes over a reference the caller owns.
    explicit D3DHolder(Interface* object) : object_(object) {}
    ~D3DHolder() { clear(); }

    D3DHolder(const D3DHolder&) = delete;
    D3DHolder& operator=(const D3DHolder&) = delete;
    D3DHolder(D3DHolder&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    D3DHolder& operator=(D3DHolder&& other) noexcept
    {
        if (this != &other) {
            clear();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }

    void clear()
    {
        if (Interface* object = std::exchange(object_, nullptr)) object->Release();
    }

    Interface** receive()
    {
        clear();
        return &object_;
    }

    Interface* get() const noexcept { return object_; }
    Interface* operator->() const noexcept { return object_; }
    Interface& operator*() const noexcept { return *object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    Interface* object_ = nullptr;
};

}  // namespace qrn
