// Conversions of whole arrays between plain geometry records, framework
// points and polylines: empty the destination, answer false for an empty
// source, else fill the destination element by element in source order.
#include "QnGeExt.h"

#include "OwnedArray.h"

namespace {

// Empties an array of values. Elements past the logical length stay alive
// in the storage, so polylines among them are cleared now rather than
// holding their point records until they are reused.
template <class T, class R> void emptyDestination(WqArray<T, R>& dst)
{
    for (int i = 0; i < dst.length(); ++i)
        dst[i] = T();
    dst.setLogicalLength(0);
}

// Empties an array of pointers, deleting what it points to.
template <class T, class R> void emptyDestination(WqArray<T*, R>& dst) { freeElements(dst); }

// The three steps every conversion runs; fill(i) gives element i. A
// destination that cannot take n elements is left empty and answers false.
template <class Src, class Dst, class Fill> bool convert(const Src& src, Dst& dst, Fill fill)
{
    emptyDestination(dst);
    const int n = src.length();
    if (n == 0)
        return false;
    dst.setLogicalLength(n);
    if (dst.length() != n) {
        dst.setLogicalLength(0);
        return false;
    }
    for (int i = 0; i < n; ++i)
        fill(i);
    return true;
}

} // namespace

bool QnGeExt::WqGeDataPLine3dArray2WqGePolyline3dArray(const CGeDataPLine3DArray& src,
                                                       QnGePolyline3dArray& dst)
{
    return convert(src, dst, [&](int i) { dst[i] = src[i]; });
}

bool QnGeExt::WqGePolyline3dArray2WqGeDataPLine3dArray(const QnGePolyline3dArray& src,
                                                       CGeDataPLine3DArray& dst)
{
    return convert(src, dst, [&](int i) { dst[i] = src[i]; });
}

bool QnGeExt::WqGePolyline3dPtrArray2WqGePolyline3dArray(const QnGePolyline3dPtrArray& src,
                                                         QnGePolyline3dArray& dst)
{
    return convert(src, dst, [&](int i) {
        if (src[i])
            dst[i] = *src[i];
        else
            dst[i] = QnGePolyline3d();
    });
}

bool QnGeExt::WqGePolyline3dArray2WqGePolyline3dPtrArray(const QnGePolyline3dArray& src,
                                                         QnGePolyline3dPtrArray& dst)
{
    return convert(src, dst, [&](int i) { dst[i] = new QnGePolyline3d(src[i]); });
}

bool QnGeExt::WqGeDataPoint3dArray2WqGePoint3dArray(const CGeDataPoint3DArray& src,
                                                    QnGePoint3dArray& dst)
{
    return convert(src, dst, [&](int i) { dst[i] = QnGePoint(src[i].x, src[i].y, src[i].z); });
}

bool QnGeExt::WqGePoint3dArray2WqGeDataPoint3dArray(const QnGePoint3dArray& src,
                                                    CGeDataPoint3DArray& dst)
{
    return convert(src, dst, [&](int i) { dst[i] = CGeDataPoint3D{src[i].x, src[i].y, src[i].z}; });
}

bool QnGeExt::WqGeDataPoint3dPtrArray2WqGePoint3dPtrArray(const CGeDataPoint3DPtrArray& src,
                                                          QnGePoint3dPtrArray& dst)
{
    return convert(src, dst, [&](int i) {
        const CGeDataPoint3D* p = src[i];
        dst[i] = p ? new QnGePoint(p->x, p->y, p->z) : nullptr;
    });
}

bool QnGeExt::WqGePoint3dPtrArray2WqGePoint3dArray(const QnGePoint3dPtrArray& src,
                                                   QnGePoint3dArray& dst)
{
    return convert(src, dst, [&](int i) {
        // Assignment copies w too (the copy constructor would reset it).
        if (src[i])
            dst[i] = *src[i];
        else
            dst[i] = QnGePoint();
    });
}

bool QnGeExt::WqGePoint3dArray2WqGePoint3dPtrArray(const QnGePoint3dArray& src,
                                                   QnGePoint3dPtrArray& dst)
{
    return convert(src, dst, [&](int i) {
        QnGePoint* copy = new QnGePoint;
        *copy = src[i]; // all four components
        dst[i] = copy;
    });
}
