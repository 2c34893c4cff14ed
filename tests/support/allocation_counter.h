#pragma once

// Counts the heap allocations a test program makes while counting is on, for
// tests of paths that must not allocate. Include it in exactly one source file
// of the program: it replaces the global operator new and delete.
#include <cstdlib>
#include <new>

namespace corvane_test {

inline bool counting_allocations = false;
inline long allocations = 0;

}  // namespace corvane_test

void* operator new(std::size_t size)
{
    if (corvane_test::counting_allocations) ++corvane_test::allocations;
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// The standard library's no-throw form (taken by std::stable_sort's buffer,
// for one) must come from the same heap as the operator delete above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
