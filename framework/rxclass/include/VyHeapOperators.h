#pragma once
// VyHeapOperators: a further base class for framework objects that are
// allocated on the process-wide malloc heap.  Allocation failure answers null
// (nothing is thrown), so a new-expression of such a class gives null instead
// of constructing.  Blocks allocated through these operators are released
// through them, by any library of the process.

#include <cstddef>

#include "VyRxExport.h"

class VYRX_API VyHeapOperators {
public:
    static void* operator new(size_t size) noexcept;
    static void* operator new(size_t size, const char* file, int line) noexcept;
    static void* operator new[](size_t size) noexcept;
    static void* operator new[](size_t size, const char* file, int line) noexcept;

    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, const char* file, int line) noexcept;
    static void operator delete[](void* p) noexcept;
    static void operator delete[](void* p, const char* file, int line) noexcept;

    VyHeapOperators() = default;
    VyHeapOperators(const VyHeapOperators&) = default;
    VyHeapOperators& operator=(const VyHeapOperators&) { return *this; }
    VyHeapOperators& operator=(VyHeapOperators&&) { return *this; }

private:
    static void* allocRawMem(size_t size) noexcept;
    static void* allocRawMem(size_t size, const char* file, int line) noexcept;
    static void freeRawMem(void* p) noexcept;
    static void freeRawMem(void* p, const char* file, int line) noexcept;
};
