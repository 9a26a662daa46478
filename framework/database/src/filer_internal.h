#pragma once
// Pieces the filers share.
#include <cstddef>
#include <cstdint>
#include <string>

#include "NcadErrorStatus.h"
#include "QnDbFiler.h"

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

// Reads the Int16 version that opens a stream. Answers the filer's status
// when the read fails, zeroStatus for version 0, 301 for a version above
// newest, and 0 otherwise (the version is then in `version`).
inline Ncad::ErrorStatus readStreamVersion(QnDbFiler* filer, int16_t& version, int16_t newest,
                                           Ncad::ErrorStatus zeroStatus)
{
    version = 0;
    filer->readInt16(&version);
    const Ncad::ErrorStatus es = filer->filerStatus();
    if (es != Ncad::eOk)
        return es;
    if (version == 0)
        return zeroStatus;
    if (version > newest)
        return Ncad::eMakeMeProxy;
    return Ncad::eOk;
}

} // namespace vyfiler
