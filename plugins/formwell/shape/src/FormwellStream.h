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
