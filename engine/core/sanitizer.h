#pragma once

// QRN_ADDRESS_SANITIZER is 1 when the program is built with AddressSanitizer,
// under GCC (which defines __SANITIZE_ADDRESS__) or clang (which answers
// __has_feature instead). Code that recycles memory on its own turns that off
// then, so the sanitizer sees every block's lifetime.
#if defined(__SANITIZE_ADDRESS__)
#define QRN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QRN_ADDRESS_SANITIZER 1
#endif
#endif

#ifndef QRN_ADDRESS_SANITIZER
#define QRN_ADDRESS_SANITIZER 0
#endif
