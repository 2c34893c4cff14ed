#pragma once

#include <cstdint>

namespace d3d8 {

// The reference count of the back ends' objects: starts at one (the
// creator's reference); the last Release deletes the object.
template <class Interface>
class RefCounted : public Interface {
public:
    std::uint32_t AddRef() override { return ++references_; }
    std::uint32_t Release() override
    {
        const std::uint32_t left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    std::uint32_t references() const { return references_; }

private:
    std::uint32_t references_ = 1;
};

// Drops a reference held in a plain pointer and clears it.
template <class T>
void release(T*& object)
{
    if (object) object->Release();
    object = nullptr;
}

}  // namespace d3d8
