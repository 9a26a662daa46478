#pragma once
// Growable array of wide strings, as the framework's interfaces pass lists of
// text pieces (split fields, legend names).
#include "vyplat/CString.h"
#include "vyplat/Collections.h"

class CStringArray : public CArray<CString, const CString&> {
public:
    CStringArray() = default;
};
