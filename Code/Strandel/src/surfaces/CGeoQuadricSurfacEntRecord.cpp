// One-line text records of the quadric solids.
#include "CGeoQuadricSurfacEnt.h"

#include "GeoRecordLines.h"

#include <vector>

namespace Vask {

namespace {

// The records end their line as a text file written on Windows does.
constexpr const char* kEol = "\r\n";

} // namespace

// Writes eight numbers: origin, radius, height, axis. fromFile() takes them by position, so the
// order has to stay the same in both.
bool CGeoCone::exportFile(const CString& path) const
{
    return record::writeLine(
        path,
        {m_origin.x, m_origin.y, m_origin.z, m_radius, m_height, m_axis.x, m_axis.y, m_axis.z},
        kEol);
}

bool CGeoCone::fromFile(const CString& path)
{
    // The numbers go into v first, so an unreadable file or a wrong count leaves the cone as it
    // was. The count has to be checked before v is indexed.
    std::vector<double> v;
    if (!record::readFirstLine(path, v) || (v.size() != 5 && v.size() != 8))
        return false;
    m_origin.set(v[0], v[1], v[2]);
    m_radius = v[3];
    m_height = v[4];
    // The older record has no axis: such cones stand on +Z.
    m_axis = v.size() == 8 ? CGeoVector3d(v[5], v[6], v[7]) : CGeoVector3d(0.0, 0.0, 1.0);
    return true;
}

// Length, width and height follow the origin in the order in which fromFile() passes them to
// set().
bool CGeoCuboid::exportFile(const CString& path) const
{
    return record::writeLine(
        path, {m_origin.x, m_origin.y, m_origin.z, m_length, m_width, m_height}, kEol);
}

bool CGeoCuboid::fromFile(const CString& path)
{
    std::vector<double> v;
    if (!record::readFirstLine(path, v) || v.size() != 6)
        return false;
    set(CGeoPoint3d(v[0], v[1], v[2]), v[3], v[4], v[5]);
    return true;
}

// Both end centres are written, not an axis and a height.
bool CGeoCylinder::exportFile(const CString& path) const
{
    return record::writeLine(
        path, {m_origin.x, m_origin.y, m_origin.z, m_center2.x, m_center2.y, m_center2.z, m_radius},
        kEol);
}

bool CGeoCylinder::fromFile(const CString& path)
{
    std::vector<double> v;
    if (!record::readFirstLine(path, v) || v.size() != 7)
        return false;
    set(CGeoPoint3d(v[0], v[1], v[2]), CGeoPoint3d(v[3], v[4], v[5]), v[6]);
    return true;
}

// The angle comes last, so the first six numbers match the older record that fromFile() still
// accepts.
bool CGeoEllipsoid::exportFile(const CString& path) const
{
    return record::writeLine(path,
                             {m_origin.x, m_origin.y, m_origin.z, m_coefficients[0],
                              m_coefficients[1], m_coefficients[2], m_angle},
                             kEol);
}

bool CGeoEllipsoid::fromFile(const CString& path)
{
    std::vector<double> v;
    if (!record::readFirstLine(path, v) || (v.size() != 6 && v.size() != 7))
        return false;
    // The qualified name binds to the ellipsoid's own set() even when the object is of a derived
    // class.
    CGeoEllipsoid::set(CGeoPoint3d(v[0], v[1], v[2]), v[3], v[4], v[5]);
    // The older record has no angle: the rotation stays as it is.
    if (v.size() == 7)
        CGeoEllipsoid::set(v[6]);
    return true;
}

bool CGeoSphere::exportFile(const CString& path) const
{
    return record::writeLine(path, {m_origin.x, m_origin.y, m_origin.z, m_radius}, kEol);
}

// The radius is last in the record but first in the call to set().
bool CGeoSphere::fromFile(const CString& path)
{
    std::vector<double> v;
    if (!record::readFirstLine(path, v) || v.size() != 4)
        return false;
    set(v[3], CGeoPoint3d(v[0], v[1], v[2]));
    return true;
}

} // namespace Vask
