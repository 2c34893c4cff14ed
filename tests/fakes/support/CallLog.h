#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/math/vector3.h"

// The list in which a fake records every call made to it: the operation's
// name and its arguments as text, in call order. Tests read and compare it.
struct Call {
    std::string name;
    std::vector<std::string> args;

    friend bool operator==(const Call&, const Call&) = default;
};

namespace call_arg {

inline std::string text(const std::string& value) { return value; }
inline std::string text(std::string_view value) { return std::string(value); }
inline std::string text(const char* value) { return value != nullptr ? value : "(null)"; }
inline std::string text(bool value) { return value ? "true" : "false"; }
inline std::string text(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}
inline std::string text(double value) { return text(static_cast<float>(value)); }
inline std::string text(const qrn::Vector3& v)
{
    std::string out;
    out.append("(").append(text(v.x)).append(", ").append(text(v.y)).append(", ").append(text(v.z)).append(")");
    return out;
}
template <class T>
requires std::is_integral_v<T> std::string text(T value) { return std::to_string(value); }
template <class T>
std::string text(T* pointer)
{
    if (pointer == nullptr) return "null";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", static_cast<const void*>(pointer));
    return buffer;
}

}  // namespace call_arg

class CallLog {
public:
    // Off, add records nothing and builds no text: for benchmarks, where the
    // fake's log is not the work measured.
    bool recording = true;

    template <class... Args>
    void add(std::string_view name, const Args&... args)
    {
        if (!recording) return;
        calls_.push_back(Call{std::string(name), {call_arg::text(args)...}});
    }

    const std::vector<Call>& calls() const { return calls_; }
    // The calls of one operation, in order.
    std::vector<Call> named(std::string_view name) const
    {
        std::vector<Call> result;
        for (const Call& call : calls_)
            if (call.name == name) result.push_back(call);
        return result;
    }
    std::size_t count(std::string_view name) const { return named(name).size(); }
    // The names alone, in call order.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const Call& call : calls_) result.push_back(call.name);
        return result;
    }
    void clear() { calls_.clear(); }

private:
    std::vector<Call> calls_;
};
