#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "engine/core/handle_table.h"

namespace qrn {

// A shared reference: an object pointer paired with a slot of the global
// HandleTable that holds the object's reference count. Copying adds a reference;
// destroying or overwriting releases one; the release that reaches zero deletes
// the object (after the table's lock is released, so destructors may copy and
// release handles freely).
//
// Every handle owns one reference on its slot whatever its pointer: a null
// handle holds a live slot of its own, and copying it shares that slot. The one
// exception is a handle that was moved from: it owns nothing and may only be
// destroyed or assigned to (copying it gives a fresh null handle).
template <class T>
class SmartHandle {
public:
    using element_type = T;

    // A null reference with a slot of its own.
    SmartHandle() : SmartHandle(nullptr) {}
    SmartHandle(std::nullptr_t) : pointer_(nullptr), handle_(table().allocate()) {}

    // Takes ownership of pointer; it is deleted even when no slot can be had.
    explicit SmartHandle(T* pointer) : pointer_(pointer)
    {
        try {
            handle_ = table().allocate();
        } catch (...) {
            delete pointer;
            throw;
        }
    }

    SmartHandle(const SmartHandle& other) : pointer_(other.pointer_), handle_(share(other.handle_)) {}
    SmartHandle(SmartHandle&& other) noexcept : pointer_(other.pointer_), handle_(other.handle_)
    {
        other.forget();
    }

    template <class U>
        requires std::convertible_to<U*, T*>
    SmartHandle(const SmartHandle<U>& other) : pointer_(other.pointer_), handle_(share(other.handle_))
    {
    }

    template <class U>
        requires std::convertible_to<U*, T*>
    SmartHandle(SmartHandle<U>&& other) noexcept : pointer_(other.pointer_), handle_(other.handle_)
    {
        other.forget();
    }

    ~SmartHandle() { drop(pointer_, handle_); }

    // Two handles sharing one slot (self-assignment included) change nothing.
    // Otherwise the source's reference is taken before the old one is released,
    // so the source may live inside the object that the assignment deletes.
    SmartHandle& operator=(const SmartHandle& other)
    {
        if (handle_ == other.handle_ && handle_ != kNoHandle) return *this;
        replace(other.pointer_, share(other.handle_));
        return *this;
    }

    SmartHandle& operator=(SmartHandle&& other) noexcept
    {
        if (this == &other) return *this;
        T* pointer = other.pointer_;
        const std::uint32_t handle = other.handle_;
        other.forget();
        replace(pointer, handle);
        return *this;
    }

    template <class U>
        requires std::convertible_to<U*, T*>
    SmartHandle& operator=(const SmartHandle<U>& other)
    {
        return *this = SmartHandle(other);
    }

    T* get() const noexcept { return pointer_; }
    T* operator->() const noexcept { return pointer_; }
    T& operator*() const noexcept { return *pointer_; }
    explicit operator bool() const noexcept { return pointer_ != nullptr; }

    // The slot index in the global table.
    std::uint32_t handle() const noexcept { return handle_; }

private:
    template <class U>
    friend class SmartHandle;
    template <class U, class V>
    friend SmartHandle<U> static_handle_cast(const SmartHandle<V>& source);

    static constexpr std::uint32_t kNoHandle = 0xFFFFFFFFu;

    SmartHandle(T* pointer, std::uint32_t handle) noexcept : pointer_(pointer), handle_(handle) {}

    static HandleTable& table() noexcept { return HandleTable::global(); }

    static std::uint32_t share(std::uint32_t handle)
    {
        if (handle == kNoHandle) return table().allocate();
        table().take_reference(handle);
        return handle;
    }

    static void drop(T* pointer, std::uint32_t handle) noexcept
    {
        if (handle != kNoHandle && table().drop_reference(handle)) delete pointer;
    }

    // Stores the new reference first, so the old object's destructor never sees
    // this handle pointing at it.
    void replace(T* pointer, std::uint32_t handle) noexcept
    {
        T* old_pointer = std::exchange(pointer_, pointer);
        const std::uint32_t old_handle = std::exchange(handle_, handle);
        drop(old_pointer, old_handle);
    }

    void forget() noexcept
    {
        pointer_ = nullptr;
        handle_ = kNoHandle;
    }

    T* pointer_;
    std::uint32_t handle_;
};

// A new reference of another static type sharing source's slot (a checked or
// known down-cast done by the caller beforehand).
template <class U, class V>
SmartHandle<U> static_handle_cast(const SmartHandle<V>& source)
{
    return SmartHandle<U>(static_cast<U*>(source.pointer_), SmartHandle<U>::share(source.handle_));
}

// Makes a T under a new handle.
template <class T, class... Args>
SmartHandle<T> make_handle(Args&&... args)
{
    return SmartHandle<T>(new T(std::forward<Args>(args)...));
}

template <class T>
void HandleTable::copy_reference(void* storage, const SmartHandle<T>& source)
{
    if (storage != nullptr) ::new (storage) SmartHandle<T>(source);
}

}  // namespace qrn
