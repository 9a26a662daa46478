// The framework heap operators: every block comes from the process-wide
// malloc heap, so any library may release what another allocated.

#include <cstdlib>

#include "VyHeapOperators.h"

// A size of 0 is raised to 1, because malloc(0) may return null and a caller would take that for a
// lack of memory.
void* VyHeapOperators::allocRawMem(size_t size) noexcept { return std::malloc(size ? size : 1); }
// The file and line are dropped; the block is the same as from the short form.
void* VyHeapOperators::allocRawMem(size_t size, const char*, int) noexcept
{
    return allocRawMem(size);
}
void VyHeapOperators::freeRawMem(void* p) noexcept { std::free(p); }
void VyHeapOperators::freeRawMem(void* p, const char*, int) noexcept { std::free(p); }

// Being noexcept, this reports failure by returning null. The new expression then skips the
// constructor and yields null, so callers must test the result.
void* VyHeapOperators::operator new(size_t size) noexcept { return allocRawMem(size); }
void* VyHeapOperators::operator new(size_t size, const char* file, int line) noexcept
{
    return allocRawMem(size, file, line);
}
void* VyHeapOperators::operator new[](size_t size) noexcept { return allocRawMem(size); }
void* VyHeapOperators::operator new[](size_t size, const char* file, int line) noexcept
{
    return allocRawMem(size, file, line);
}

void VyHeapOperators::operator delete(void* p) noexcept
{
    if (p)
        freeRawMem(p);
}
// This form pairs with the new that takes a file and line: the language calls it when a
// constructor throws in such an expression.
void VyHeapOperators::operator delete(void* p, const char* file, int line) noexcept
{
    if (p)
        freeRawMem(p, file, line);
}
void VyHeapOperators::operator delete[](void* p) noexcept
{
    if (p)
        freeRawMem(p);
}
void VyHeapOperators::operator delete[](void* p, const char* file, int line) noexcept
{
    if (p)
        freeRawMem(p, file, line);
}
