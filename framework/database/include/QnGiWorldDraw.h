#pragma once
// The draw context an entity receives in subWorldDraw. The framework
// declares it with pure operations only; the graphics module implements it.
#include "OrvandelixExport.h"
#include "VyRxObject.h"

class QnGiGeometry;
class QnGiSubEntityTraits;
class QnGiWorldGeometry;

class ORVANDELIX_API QnGiCommonDraw : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(QnGiCommonDraw);
    ~QnGiCommonDraw() override;

    // The geometry object of the draw context.
    virtual QnGiGeometry* geometry() const = 0;
    // The traits object (in the graphics module a QnGiNonEntityTraits).
    virtual QnGiSubEntityTraits* subEntityTraits() const = 0;

protected:
    QnGiCommonDraw();
};

class ORVANDELIX_API QnGiWorldDraw : public QnGiCommonDraw {
public:
    VYRX_DECLARE_MEMBERS(QnGiWorldDraw);
    ~QnGiWorldDraw() override;

    // The world-geometry object every subWorldDraw draws through.
    virtual QnGiWorldGeometry* worldGeometry() const = 0;

protected:
    QnGiWorldDraw();
};
