/*
 * Owns one geometry object, one texture drawer and one traits object and ties them together for
 * drawing. It also keeps the scene origin, which is fixed once, and hands out light numbers.
 */
#include "QnLumevarDraw.h"

#include <cmath>

#include "QnGiTraits.h"
#include "QnGsOsgMaterialTextureDraw.h"
#include "QnLumevarGeometry.h"

QnLumevarDraw::QnLumevarDraw()
{
    m_geometry = new QnLumevarGeometry(this);
    m_textureDraw = new QnGsOsgMaterialTextureDraw;
    m_traits = new QnGiNonEntityTraits;
    m_traits->setLumevarGeometry(m_geometry);
}

QnLumevarDraw::~QnLumevarDraw()
{
    delete m_geometry;
    delete m_textureDraw;
    delete m_traits;
}

QnGsOsgMaterialTextureDraw* QnLumevarDraw::materialTextureDraw() const
{
    m_textureDraw->setSceneOrigin(m_origin);
    return m_textureDraw;
}

QnGiGeometry* QnLumevarDraw::geometry() const { return m_geometry; }

QnGiSubEntityTraits* QnLumevarDraw::subEntityTraits() const { return m_traits; }

QnGiWorldGeometry* QnLumevarDraw::worldGeometry() const { return m_geometry; }

void QnLumevarDraw::fixOrigin(const osg::Vec3d& near)
{
    if (m_hasOrigin)
        return;
    // The first point wins: (1000.4, 2.6, 0) gives the origin (1000, 3, 0), and later calls change
    // nothing.
    m_origin = osg::Vec3d(std::round(near.x()), std::round(near.y()), std::round(near.z()));
    m_hasOrigin = true;
}

int QnLumevarDraw::nextLightNumber()
{
    // OpenGL promises at least eight fixed-function lights, numbered 0 to 7.
    if (m_nextLight > 7)
        return -1;
    return m_nextLight++;
}

QnLumevarDraw* QnLumevarDraw::create() { return new QnLumevarDraw; }
