// Writing and reading helpers shared by the kernel's mesh file operations
// (kernel internal).
#pragma once

#include "CGeoMatrix3d.h"
#include "CGeoTriangleTopology.h"
#include "CGeoContext.h"
#include "GeoPath.h"

#include "vyplat/CString.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace Vask {
namespace meshfile {

// Output buffered in memory and written through a replacing file: the
// target changes only when everything was written.
class FileWriter {
public:
    explicit FileWriter(const CString& path) : m_path(path)
    {
        const CString folder = folderOfPath(path);
        if (!folder.IsEmpty())
            createDirectories(folder);
        m_file = std::make_unique<vyplat::ReplacingFile>(path.str());
        m_ok = m_file->file() != nullptr;
        m_buf.reserve(kChunk + 256);
    }
    bool ok() const { return m_ok; }
    void put(const char* s, size_t n)
    {
        m_buf.append(s, n);
        if (m_buf.size() >= kChunk)
            flush();
    }
    void put(const char* s) { put(s, std::strlen(s)); }
    void line(const char* s)
    {
        put(s);
        put("\r\n", 2);
    }
    // "%.15f"
    void fixed15(double v)
    {
        char b[400];
        const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 15);
        if (r.ec == std::errc())
            put(b, static_cast<size_t>(r.ptr - b));
        else
            m_ok = false;
    }
    void integer(long long v)
    {
        char b[32];
        const auto r = std::to_chars(b, b + sizeof b, v);
        put(b, static_cast<size_t>(r.ptr - b));
    }
    void triple(const CGeoPoint3d& p, char sep)
    {
        fixed15(p.x);
        put(&sep, 1);
        fixed15(p.y);
        put(&sep, 1);
        fixed15(p.z);
    }
    bool commit()
    {
        flush();
        if (!m_ok) {
            m_file->discard();
            return false;
        }
        return m_file->commit();
    }

private:
    static constexpr size_t kChunk = 1 << 20;
    void flush()
    {
        if (m_ok && !m_buf.empty() &&
            std::fwrite(m_buf.data(), 1, m_buf.size(), m_file->file()) != m_buf.size())
            m_ok = false;
        m_buf.clear();
    }

    CString m_path;
    std::unique_ptr<vyplat::ReplacingFile> m_file;
    std::string m_buf;
    bool m_ok = false;
};

inline void putU32(char* p, uint32_t v)
{
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>((v >> 8) & 0xFF);
    p[2] = static_cast<char>((v >> 16) & 0xFF);
    p[3] = static_cast<char>((v >> 24) & 0xFF);
}

inline void putFloat(char* p, double v)
{
    const float f = static_cast<float>(v);
    uint32_t u;
    std::memcpy(&u, &f, 4);
    putU32(p, u);
}

inline bool beyondIdentity(const CGeoMatrix3d& m)
{
    const CGeoMatrix3d id;
    const double tol = CGeoContext::gTol.equalPoint();
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j)
            if (std::fabs(m(i, j) - id(i, j)) > tol)
                return true;
    return false;
}

// The topology in world place: through the stored matrix when it moves.
inline CGeoTriangleTopology placedTopology(CGeoTriangleTopology topo, const CGeoMatrix3d& m)
{
    if (beyondIdentity(m))
        topo.transformBy(m);
    return topo;
}

// The message of a mesh built from index lists some of which named one point
// twice and were left out.
inline CString droppedFacesText(size_t count)
{
    return CString(L"已舍弃 " + std::to_wstring(count) + L" 个角点重复的三角形。");
}

inline bool fileExists(const CString& path)
{
    return vyplat::pathKind(path.str()) == vyplat::PathKind::File;
}

inline bool readText(const CString& path, std::string& text)
{
    if (!fileExists(path))
        return false;
    FILE* f = std::fopen(vyplat::toFsPath(path.str()).c_str(), "rb");
    if (f == nullptr)
        return false;
    text.clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return !failed;
}

// A topology file: the point count, the points, the list count and each
// list's first `corners` indexes, numbers separated by `sep`. Answers the
// writer's commit.
inline bool writeTopologyFile(const CString& path, const CGeoTriangleTopology& topo, char sep,
                              unsigned corners)
{
    FileWriter w(path);
    if (!w.ok())
        return false;
    const std::vector<CGeoPoint3d>& pts = topo.points();
    w.integer(static_cast<long long>(pts.size()));
    w.put("\r\n");
    for (const CGeoPoint3d& p : pts) {
        w.triple(p, sep);
        w.put("\r\n");
    }
    w.integer(static_cast<long long>(topo.indexSize()));
    w.put("\r\n");
    for (const std::vector<int>& l : topo.indexs()) {
        for (unsigned k = 0; k < corners; ++k) {
            if (k > 0)
                w.put(&sep, 1);
            w.integer(k < l.size() ? l[k] : 0);
        }
        w.put("\r\n");
    }
    return w.commit();
}

// One 3dFace record: the three corners and the first again, then a blank line.
inline void write3dFace(FileWriter& w, const CGeoPoint3d& a, const CGeoPoint3d& b,
                        const CGeoPoint3d& c)
{
    w.line("3dFace");
    for (const CGeoPoint3d* p : {&a, &b, &c, &a}) {
        w.triple(*p, ',');
        w.put("\r\n");
    }
    w.put("\r\n");
}

} // namespace meshfile
} // namespace Vask
