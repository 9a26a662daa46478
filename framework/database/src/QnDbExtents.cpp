/*
 * Keeps an axis-aligned box as two corners plus a stored centre. Corners are taken as given and
 * not sorted, so callers pass the smaller one first. Boxes can be merged, compared for overlap and
 * tested for a usable size.
 */
#include "QnDbExtents.h"

#include <cmath>

// The default is a unit box, not an empty one: adding (5,5,5) gives 0 to 5 on each axis.
QnDbExtents::QnDbExtents() : m_min(0.0, 0.0, 0.0), m_max(1.0, 1.0, 1.0) { updateCenter(); }

QnDbExtents::QnDbExtents(const QnGePoint& minPoint, const QnGePoint& maxPoint)
    : m_min(minPoint),
      m_max(maxPoint)
{
    updateCenter();
}

QnDbExtents::QnDbExtents(const QnDbExtents& other) : m_min(other.m_min), m_max(other.m_max)
{
    updateCenter();
}

QnDbExtents& QnDbExtents::operator=(const QnDbExtents& other)
{
    m_min = other.m_min;
    m_max = other.m_max;
    m_center = other.m_center;
    return *this;
}

QnDbExtents::~QnDbExtents() = default;

void QnDbExtents::updateCenter()
{
    m_center.set((m_min.x + m_max.x) / 2.0, (m_min.y + m_max.y) / 2.0, (m_min.z + m_max.z) / 2.0);
}

Ncad::ErrorStatus QnDbExtents::set(const QnGePoint& minPoint, const QnGePoint& maxPoint)
{
    m_min = minPoint;
    m_max = maxPoint;
    updateCenter();
    return Ncad::eOk;
}

void QnDbExtents::addPoint(const QnGePoint& p)
{
    if (p.x < m_min.x)
        m_min.x = p.x;
    else if (p.x > m_max.x)
        m_max.x = p.x;
    if (p.y < m_min.y)
        m_min.y = p.y;
    else if (p.y > m_max.y)
        m_max.y = p.y;
    if (p.z < m_min.z)
        m_min.z = p.z;
    else if (p.z > m_max.z)
        m_max.z = p.z;
}

void QnDbExtents::addExt(const QnDbExtents& other)
{
    addPoint(other.m_min);
    addPoint(other.m_max);
    // The centre is worked out once, after both corners have been taken in.
    updateCenter();
}

// Touching counts as overlap: 0 to 1 and 1 to 2 on one axis still meet.
Ncad::ErrorStatus QnDbExtents::compare(const QnDbExtents& o) const
{
    // Written so that any NaN coordinate makes a comparison fail: apart.
    const bool overlap = o.m_max.x >= m_min.x && m_max.x >= o.m_min.x && o.m_max.y >= m_min.y &&
                         m_max.y >= o.m_min.y && o.m_max.z >= m_min.z && m_max.z >= o.m_min.z;
    return overlap ? Ncad::eBoxesOverlap : Ncad::eBoxesApart;
}

bool QnDbExtents::isValidExtends() const
{
    const double dx = m_max.x - m_min.x;
    const double dy = m_max.y - m_min.y;
    const double dz = m_max.z - m_min.z;
    // A box of real volume inside the working range; the maximum must lie
    // beyond the minimum on every axis (not below it anywhere).
    if (m_min.x > -1e10 && m_min.y > -1e10 && m_min.z > -1e10 && m_max.x < 1e10 && m_max.y < 1e10 &&
        m_max.z < 1e10 && std::fabs(dz) >= 1e-4 && dx > 0.0 && dy > 0.0 && dz > 0.0)
        return true;
    // Boxes flat on one axis.
    if (std::fabs(dz) < 1e-10 && dx > 0.0 && dy > 0.0)
        return true;
    if (std::fabs(dy) < 1e-10 && dx > 0.0 && dz > 0.0)
        return true;
    if (std::fabs(dx) < 1e-10 && dy > 0.0 && dz > 0.0)
        return true;
    // Points, lines and inverted boxes end here, and so do very thin ones: with dx and dy at 1, a
    // dz of 1e-5 is too small for the volume test and too large for the flat one.
    return false;
}
