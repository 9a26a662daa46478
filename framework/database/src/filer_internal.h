#pragma once
// Pieces the filers share.
#include <cstddef>
#include <string>

namespace vyfiler {

// Puts text into a caller's buffer of capacity units (terminator included):
// the whole text when it fits, else its first capacity-1 units; always
// terminated. Answers whether the whole text fitted; false, with nothing
// stored, when there is no buffer or no capacity.
template <typename Char>
bool storeInBuffer(const std::basic_string<Char>& text, Char* buffer, size_t capacity)
{
    if (!buffer || capacity == 0)
        return false;
    const size_t n = text.size() < capacity ? text.size() : capacity - 1;
    std::char_traits<Char>::copy(buffer, text.data(), n);
    buffer[n] = Char(0);
    return n == text.size();
}

} // namespace vyfiler
