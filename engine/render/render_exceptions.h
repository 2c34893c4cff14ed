#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qrn {

// A failure of the graphics layer itself (for example, it cannot be started).
class RenderAPIException : public std::runtime_error {
public:
    explicit RenderAPIException(const std::string& message) : std::runtime_error(message) {}
};

// A graphics call that failed with a result code. what() is the caller's
// message, a line feed, then the code's description; an unknown code reads
// "Unrecognized error code (<lower-case hex>)".
class D3DCallFailedException : public RenderAPIException {
public:
    D3DCallFailedException(const std::string& message, std::int32_t code);

    std::int32_t code() const noexcept { return code_; }

    // The description of a result code as what() shows it.
    static std::string describe(std::int32_t code);

private:
    std::int32_t code_;
};

// This device cannot do what was asked (no usable format, no cube maps, a
// program that does not link). Never leaves the rendering layer: it turns into
// "this resource or this render-method alternative is not available".
class CapabilityViolationException {};

}  // namespace qrn
