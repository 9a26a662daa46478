// One-line text records of the quadric solids.
#include "CGeoQuadricSurfacEnt.h"

#include "GeoPath.h"

#include "vyplat/System.h"
#include "vyplat/Text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace Vask {

namespace {

// A record line holds at most eight fields of ~330 characters each.
constexpr std::size_t kMaxRecordLine = 4096;

std::string nativePath(const CString& path)
{
    return vyplat::wideToUtf8(vyplat::forwardSlashes(path.str()));
}

// Writes the numbers as one line beside the target and renames it over the
// target only when the whole line was written.
bool writeRecord(const CString& path, std::initializer_list<double> values)
{
    const CString folder = folderOfPath(path);
    if (!folder.IsEmpty())
        createDirectories(folder);
    std::string text;
    std::size_t i = 0;
    for (double v : values) {
        char buf[400];
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 15);
        if (r.ec != std::errc() || !std::isfinite(v))
            return false; // a record holds finite numbers only
        text.append(buf, r.ptr);
        text += ++i < values.size() ? "," : "\r\n";
    }
    const std::string target = nativePath(path);
    const std::string temp = target + ".partial";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The fields of the file's first line: split at commas (runs of commas count
// as one), trimmed, each a whole finite number. False when the file cannot
// be read, the line is too long or a field is no number.
bool readRecord(const CString& path, std::vector<double>& values)
{
    values.clear();
    FILE* f = std::fopen(nativePath(path).c_str(), "rb");
    if (!f)
        return false;
    std::string line;
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') {
        if (line.size() >= kMaxRecordLine) {
            std::fclose(f);
            return false;
        }
        line.push_back(static_cast<char>(c));
    }
    std::fclose(f);
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ',')
            ++i;
        if (i >= line.size())
            break;
        std::size_t j = line.find(',', i);
        if (j == std::string::npos)
            j = line.size();
        std::size_t b = i, e = j;
        while (b < e && isBlank(line[b]))
            ++b;
        while (e > b && isBlank(line[e - 1]))
            --e;
        if (b < e) {
            double v = 0.0;
            if (!parseDouble(line.substr(b, e - b).c_str(), v) || !std::isfinite(v))
                return false;
            values.push_back(v);
        }
        i = j;
    }
    return true;
}

} // namespace

bool CGeoCone::exportFile(const CString& path) const
{
    return writeRecord(path, {m_origin.x, m_origin.y, m_origin.z, m_radius, m_height, m_axis.x,
                              m_axis.y, m_axis.z});
}

bool CGeoCone::fromFile(const CString& path)
{
    std::vector<double> v;
    if (!readRecord(path, v) || (v.size() != 5 && v.size() != 8))
        return false;
    m_origin.set(v[0], v[1], v[2]);
    m_radius = v[3];
    m_height = v[4];
    // The older record has no axis: such cones stand on +Z.
    m_axis = v.size() == 8 ? CGeoVector3d(v[5], v[6], v[7]) : CGeoVector3d(0.0, 0.0, 1.0);
    return true;
}

bool CGeoCuboid::exportFile(const CString& path) const
{
    return writeRecord(path, {m_origin.x, m_origin.y, m_origin.z, m_length, m_width, m_height});
}

bool CGeoCuboid::fromFile(const CString& path)
{
    std::vector<double> v;
    if (!readRecord(path, v) || v.size() != 6)
        return false;
    set(CGeoPoint3d(v[0], v[1], v[2]), v[3], v[4], v[5]);
    return true;
}

bool CGeoCylinder::exportFile(const CString& path) const
{
    return writeRecord(path, {m_origin.x, m_origin.y, m_origin.z, m_center2.x, m_center2.y,
                              m_center2.z, m_radius});
}

bool CGeoCylinder::fromFile(const CString& path)
{
    std::vector<double> v;
    if (!readRecord(path, v) || v.size() != 7)
        return false;
    set(CGeoPoint3d(v[0], v[1], v[2]), CGeoPoint3d(v[3], v[4], v[5]), v[6]);
    return true;
}

bool CGeoEllipsoid::exportFile(const CString& path) const
{
    return writeRecord(path, {m_origin.x, m_origin.y, m_origin.z, m_coefficients[0],
                              m_coefficients[1], m_coefficients[2], m_angle});
}

bool CGeoEllipsoid::fromFile(const CString& path)
{
    std::vector<double> v;
    if (!readRecord(path, v) || (v.size() != 6 && v.size() != 7))
        return false;
    CGeoEllipsoid::set(CGeoPoint3d(v[0], v[1], v[2]), v[3], v[4], v[5]);
    // The older record has no angle: the rotation stays as it is.
    if (v.size() == 7)
        CGeoEllipsoid::set(v[6]);
    return true;
}

bool CGeoSphere::exportFile(const CString& path) const
{
    return writeRecord(path, {m_origin.x, m_origin.y, m_origin.z, m_radius});
}

bool CGeoSphere::fromFile(const CString& path)
{
    std::vector<double> v;
    if (!readRecord(path, v) || v.size() != 4)
        return false;
    set(v[3], CGeoPoint3d(v[0], v[1], v[2]));
    return true;
}

} // namespace Vask
