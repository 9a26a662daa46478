#pragma once
// Stream steps every shape class shares (library internal).
#include "FormwellExtras.h"
#include "QnDbFiler.h"
#include "QnDbMemoryFiler.h"
#include "QnGePoint.h"
#include "QnGeVector.h"
#include "VyShapeSymbol.h"
#include "WqArray.h"

namespace formwell {

// Reads the shape-symbol part, then the class's Int16 version. Answers the
// base part's status, the filer's, or Ncad::eMakeMeProxy for a version above
// `current`; `version` is valid when the answer is Ncad::eOk.
inline Ncad::ErrorStatus readShapeHead(VyShapeSymbol* self, QnDbFiler* filer, int16_t current,
                                       int16_t& version)
{
    dropRecordExtras(self);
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

// Opens the object for read, writes the shape-symbol part and the class's
// Int16 version; the base part's status when it failed.
inline Ncad::ErrorStatus writeShapeHead(const VyShapeSymbol* self, QnDbFiler* filer,
                                        int16_t version)
{
    self->assertReadEnabled();
    const Ncad::ErrorStatus es = self->VyShapeSymbol::fileOutFields(filer);
    if (es != Ncad::eOk)
        return es;
    filer->writeInt16(version);
    return Ncad::eOk;
}

// Opens the object for write and reads the shape-symbol part and the
// version (readShapeHead). True when the class's own fields follow (a version
// from 1 to `current`); otherwise false with the status to answer in `es`.
inline bool beginOwnFields(VyShapeSymbol* self, QnDbFiler* filer, int16_t current, int16_t& version,
                           Ncad::ErrorStatus& es)
{
    self->assertWriteEnabled();
    version = 0;
    es = readShapeHead(self, filer, current, version);
    return es == Ncad::eOk && version > 0;
}

// A setter that opens the entity for write before it stores.
template <class C, class M, class V> void setMarked(C* self, M C::*member, const V& value)
{
    self->assertWriteEnabled(1, 1);
    self->*member = value;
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
    dropRecordExtras(self);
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

// A vector filed as three doubles (x, y, z). The filer's own vector type is
// not used for this: the memory filer, through which every record passes,
// transfers nothing for it.
inline void writeVectorDoubles(QnDbFiler* filer, const QnGeVector& v)
{
    filer->writeDouble(v.x);
    filer->writeDouble(v.y);
    filer->writeDouble(v.z);
}

inline void readVectorDoubles(QnDbFiler* filer, QnGeVector& v)
{
    double x = 0.0, y = 0.0, z = 0.0;
    filer->readDouble(&x);
    filer->readDouble(&y);
    filer->readDouble(&z);
    v.set(x, y, z);
}

// A vector of a record version that filed it through the filer's vector
// type: the memory filer carried nothing, so it reads back as `fallback`
// (a filer that does carry vectors gives the stored one).
inline void readOldVector(QnDbFiler* filer, QnGeVector& v, const QnGeVector& fallback)
{
    v = fallback;
    filer->readVector3d(&v);
}

// Point lists with 16-bit counts (at most 65,535 points; the setters keep
// lists within that).
inline void writePoints16(QnDbFiler* filer, const WqArray<QnGePoint>& points)
{
    const int n = points.length() > 65535 ? 65535 : points.length();
    filer->writeUInt16(static_cast<uint16_t>(n));
    for (int i = 0; i < n; ++i)
        filer->writePoint3d(points[i]);
}

// A null slot is filed as the point before it (the origin for the first).
template <class A> void writePointPtrs16(QnDbFiler* filer, const A& points)
{
    const int n = points.length() > 65535 ? 65535 : points.length();
    filer->writeUInt16(static_cast<uint16_t>(n));
    QnGePoint last;
    for (int i = 0; i < n; ++i) {
        if (points[i])
            last = *points[i];
        filer->writePoint3d(last);
    }
}

// Reads a count and the points; false (with the filer's status set) when
// the record cannot hold them.
inline bool readPoints16(QnDbFiler* filer, WqArray<QnGePoint>& out)
{
    uint16_t n = 0;
    if (filer->readUInt16(&n) != Ncad::eOk || !filer->checkCount(n, 24, 65535))
        return false;
    out.setLogicalLength(n);
    for (uint16_t i = 0; i < n; ++i)
        if (filer->readPoint3d(&out[i]) != Ncad::eOk)
            return false;
    return true;
}

} // namespace formwell
