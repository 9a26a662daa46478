#pragma once
// The draw context every entity's subWorldDraw receives: hands out the world
// geometry and the sub-entity traits, and keeps the scene origin that the
// geometry's vertices are relative to. Owned by its graphics model; not
// copyable (it owns what it hands out).
#include <osg/Vec3d>

#include "LumevarExport.h"
#include "QnGiWorldDraw.h"

class QnGiNonEntityTraits;
class QnLumevarGeometry;

class LUMEVAR_API QnLumevarDraw : public QnGiWorldDraw {
public:
    QnLumevarDraw();
    ~QnLumevarDraw() override;
    QnLumevarDraw(const QnLumevarDraw&) = delete;
    QnLumevarDraw& operator=(const QnLumevarDraw&) = delete;

    QnGiGeometry* geometry() const override;
    QnGiSubEntityTraits* subEntityTraits() const override;
    QnGiWorldGeometry* worldGeometry() const override;
    QnLumevarGeometry* lumevarGeometry() const { return m_geometry; }

    // The scene origin: fixed by the first point drawn (whole metres) and
    // kept for the life of the context.
    bool hasOrigin() const { return m_hasOrigin; }
    const osg::Vec3d& origin() const { return m_origin; }
    void fixOrigin(const osg::Vec3d& near);

    static QnLumevarDraw* create();

private:
    QnLumevarGeometry* m_geometry = nullptr;
    QnGiNonEntityTraits* m_traits = nullptr;
    osg::Vec3d m_origin;
    bool m_hasOrigin = false;
};
