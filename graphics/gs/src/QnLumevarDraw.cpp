#include "QnLumevarDraw.h"

#include <cmath>

#include "QnGiTraits.h"
#include "QnLumevarGeometry.h"

QnLumevarDraw::QnLumevarDraw()
{
    m_geometry = new QnLumevarGeometry(this);
    m_traits = new QnGiNonEntityTraits;
    m_traits->setLumevarGeometry(m_geometry);
}

QnLumevarDraw::~QnLumevarDraw()
{
    delete m_geometry;
    delete m_traits;
}

QnGiGeometry* QnLumevarDraw::geometry() const { return m_geometry; }

QnGiSubEntityTraits* QnLumevarDraw::subEntityTraits() const { return m_traits; }

QnGiWorldGeometry* QnLumevarDraw::worldGeometry() const { return m_geometry; }

void QnLumevarDraw::fixOrigin(const osg::Vec3d& near)
{
    if (m_hasOrigin)
        return;
    m_origin = osg::Vec3d(std::round(near.x()), std::round(near.y()), std::round(near.z()));
    m_hasOrigin = true;
}

int QnLumevarDraw::nextLightNumber()
{
    if (m_nextLight > 7)
        return -1;
    return m_nextLight++;
}

QnLumevarDraw* QnLumevarDraw::create() { return new QnLumevarDraw; }
