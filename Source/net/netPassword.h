#pragma once

#include <cstddef>

namespace net {

// The length of the session password handed to the transport, in UTF-16
// units with the terminator; host and client cut it alike.
inline constexpr size_t kPasswordUnits = 511;

}  // namespace net
