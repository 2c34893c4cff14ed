#pragma once

// Internals shared by the fake object and the fake device.

#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/d3d8/fake/fake_direct3d.h"

namespace d3d8::fake {

// Every fake object can name itself in the call record.
class FakeObject {
public:
    explicit FakeObject(std::string label) : label_(std::move(label)) {}
    virtual ~FakeObject() = default;
    const std::string& label() const { return label_; }

private:
    std::string label_;
};

std::string label_of(const void* object, const FakeObject* fake);

template <class T>
std::string arg_text(const T& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "1" : "0";
    } else if constexpr (std::is_floating_point_v<T>) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", double(value));
        return text;
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(value);
    } else if constexpr (std::is_pointer_v<T>) {
        using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
        if constexpr (std::is_same_v<Pointee, char>) {
            return value ? value : "null";
        } else if constexpr (std::is_polymorphic_v<Pointee>) {
            return label_of(value, dynamic_cast<const FakeObject*>(value));
        } else {
            return value ? "ptr" : "null";
        }
    } else {
        return std::string(value);
    }
}

template <class... Args>
std::string join(const Args&... args)
{
    std::string text;
    bool first = true;
    ((text += (first ? "" : ", ") + arg_text(args), first = false), ...);
    return text;
}

std::string describe(const D3DPRESENT_PARAMETERS& parameters);

IDirect3DDevice8* create_device(std::shared_ptr<FakeBackEnd> back_end, const D3DPRESENT_PARAMETERS& parameters);

}  // namespace d3d8::fake
