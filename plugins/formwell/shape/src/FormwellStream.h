#pragma once
// Stream steps every shape class shares (library internal).
#include "QnDbFiler.h"
#include "QnDbMemoryFiler.h"
#include "VyShapeSymbol.h"

namespace formwell {

// Reads the shape-symbol part, then the class's Int16 version. Answers the
// base part's status, the filer's, or Ncad::eMakeMeProxy for a version above
// `current`; `version` is valid when the answer is Ncad::eOk.
inline Ncad::ErrorStatus readShapeHead(VyShapeSymbol* self, QnDbFiler* filer, int16_t current,
                                       int16_t& version)
{
    const Ncad::ErrorStatus es = self->VyShapeSymbol::fileInFields(filer);
    if (es != Ncad::eOk)
        return es;
    version = 0;
    if (filer->readInt16(&version) != Ncad::eOk)
        return filer->filerStatus();
    if (version > current)
        return Ncad::eMakeMeProxy;
    return Ncad::eOk;
}

// Reads the class's Int16 version first, then the shape-symbol part (the
// order of spheres, cones and site markers). A version above `current` gives
// Ncad::eMakeMeProxy and version 0 Ncad::eBadVersion, both before the base
// part is read. `version` is valid when the answer is Ncad::eOk; a negative
// one means the record holds the base part only.
inline Ncad::ErrorStatus readVersionFirst(VyShapeSymbol* self, QnDbFiler* filer, int16_t current,
                                          int16_t& version)
{
    version = 0;
    if (filer->readInt16(&version) != Ncad::eOk)
        return filer->filerStatus();
    if (version > current)
        return Ncad::eMakeMeProxy;
    if (version == 0)
        return Ncad::eBadVersion;
    return self->VyShapeSymbol::fileInFields(filer);
}

// The shape-symbol part has no copy of its own: it travels through its
// stream, which carries every filed field with the geometry arrays.
inline void copyShapePart(VyShapeSymbol* to, const VyShapeSymbol& from)
{
    QnDbFileMemFiler filer;
    from.VyShapeSymbol::fileOutFields(&filer);
    filer.seek(0, 0);
    to->VyShapeSymbol::fileInFields(&filer);
}

} // namespace formwell
