// The triangle mesh's files: ASCII and binary STL, 3dFace, topology and
// triangle-list files.
#include "CGeoMeshTrangular3d.h"

#include "GeoMeshFile.h"
#include "GeoPath.h"

#include "vyplat/Paths.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace Vask {

namespace {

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

void putU32(char* p, uint32_t v)
{
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>((v >> 8) & 0xFF);
    p[2] = static_cast<char>((v >> 16) & 0xFF);
    p[3] = static_cast<char>((v >> 24) & 0xFF);
}

void putFloat(char* p, double v)
{
    const float f = static_cast<float>(v);
    uint32_t u;
    std::memcpy(&u, &f, 4);
    putU32(p, u);
}

bool beyondIdentity(const CGeoMatrix3d& m)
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
CGeoTriangleTopology placedTopology(CGeoTriangleTopology topo, const CGeoMatrix3d& m)
{
    if (beyondIdentity(m))
        topo.transformBy(m);
    return topo;
}

bool fileExists(const CString& path)
{
    struct stat st {};
    return ::stat(vyplat::toFsPath(path.str()).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool readText(const CString& path, std::string& text)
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

} // namespace

bool CGeoMeshTrangular3d::exportFile(const CString& path) const
{
    FileWriter w(path);
    if (!w.ok())
        return false;
    w.line("solid Strandel2.1");
    for (const CGeoTriangleFace& f : m_faces) {
        w.put("  facet normal ");
        w.triple(CGeoPoint3d(f.normal().x, f.normal().y, f.normal().z), ' ');
        w.put("\r\n     outer loop\r\n");
        for (unsigned k = 0; k < 3; ++k) {
            w.put("      vertex ");
            w.triple(f[k], ' ');
            w.put("\r\n");
        }
        w.put("     endloop\r\n  endfacet\r\n");
    }
    w.line("endsolid");
    return w.commit();
}

bool CGeoMeshTrangular3d::exportBinaryFile(const CString& path, uint32_t colour) const
{
    if (m_faces.size() > 0xFFFFFFFFull)
        return false;
    FileWriter w(path);
    if (!w.ok())
        return false;
    char header[84] = {};
    std::memcpy(header, binaryStlSignature(), kBinaryStlSignatureSize);
    putU32(header + 30, colour);
    // "算法库2, 1, 9, 173" in GBK, then zeros up to the count.
    static const unsigned char kVersion[18] = {0xcb, 0xe3, 0xb7, 0xa8, 0xbf, 0xe2,
                                               0x32, 0x2c, 0x20, 0x31, 0x2c, 0x20,
                                               0x39, 0x2c, 0x20, 0x31, 0x37, 0x33};
    std::memcpy(header + 34, kVersion, sizeof kVersion);
    putU32(header + 80, static_cast<uint32_t>(m_faces.size()));
    w.put(header, sizeof header);
    char rec[50] = {};
    for (const CGeoTriangleFace& f : m_faces) {
        putFloat(rec, f.normal().x);
        putFloat(rec + 4, f.normal().y);
        putFloat(rec + 8, f.normal().z);
        for (unsigned k = 0; k < 3; ++k) {
            putFloat(rec + 12 + 12 * k, f[k].x);
            putFloat(rec + 16 + 12 * k, f[k].y);
            putFloat(rec + 20 + 12 * k, f[k].z);
        }
        w.put(rec, sizeof rec);
    }
    return w.commit();
}

bool CGeoMeshTrangular3d::export3dFaceFile(const CString& path) const
{
    const CGeoTriangleTopology topo = placedTopology(topology(), m_matrix);
    FileWriter w(path);
    if (!w.ok())
        return false;
    const std::vector<CGeoPoint3d>& pts = topo.points();
    for (const std::vector<int>& l : topo.indexs()) {
        if (l.size() != 3)
            continue;
        w.line("3dFace");
        for (unsigned k = 0; k < 4; ++k) {
            w.triple(pts[static_cast<size_t>(l[k % 3])], ',');
            w.put("\r\n");
        }
        w.put("\r\n");
    }
    return w.commit();
}

bool CGeoMeshTrangular3d::export3dTopoFile(const CString& path) const
{
    const CGeoTriangleTopology topo = placedTopology(topology(), m_matrix);
    FileWriter w(path);
    if (!w.ok())
        return false;
    const std::vector<CGeoPoint3d>& pts = topo.points();
    w.integer(static_cast<long long>(pts.size()));
    w.put("\r\n");
    for (const CGeoPoint3d& p : pts) {
        w.triple(p, ',');
        w.put("\r\n");
    }
    w.integer(static_cast<long long>(topo.indexSize()));
    w.put("\r\n");
    for (const std::vector<int>& l : topo.indexs()) {
        w.integer(l[0]);
        w.put(",");
        w.integer(l[1]);
        w.put(",");
        w.integer(l[2]);
        w.put("\r\n");
    }
    return w.commit();
}

bool CGeoMeshTrangular3d::fromStlFile(const CString& path)
{
    if (!fileExists(path))
        return false;
    std::vector<CGeoPoint3d> pts;
    std::vector<CGeoVector3d> normals;
    uint32_t colour = 0;
    if (!readStlFile(path, pts, normals, colour) || pts.size() < 3)
        return false;
    const size_t n = pts.size() / 3;
    std::vector<CGeoTriangleFace> faces(n);
    const bool useNormals = normals.size() == n;
    const double tol = CGeoContext::gTol.equalVector();
    for (size_t i = 0; i < n; ++i) {
        faces[i] = CGeoTriangleFace(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]);
        if (useNormals && !((faces[i].normal() - normals[i]).length() < tol)) {
            const CGeoVector3d corners[3] = {normals[i], normals[i], normals[i]};
            faces[i].setAllNormals(corners, normals[i]);
        }
    }
    return set(std::move(faces), true);
}

bool CGeoMeshTrangular3d::fromStlFile(const CString& path, uint32_t& colour)
{
    if (!fileExists(path))
        return false;
    std::vector<CGeoPoint3d> pts;
    std::vector<CGeoVector3d> normals;
    uint32_t read = colour;
    if (!readStlFile(path, pts, normals, read) || pts.size() < 3)
        return false;
    std::vector<CGeoTriangleFace> faces(pts.size() / 3);
    for (size_t i = 0; i < faces.size(); ++i)
        faces[i] = CGeoTriangle3d(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]);
    if (!set(std::move(faces), true))
        return false;
    colour = read;
    return true;
}

bool CGeoMeshTrangular3d::fromTxtFile(const CString& path)
{
    std::string text;
    std::vector<CGeoPoint3d> pts;
    if (!readText(path, text) || !readTriangleListText(text, pts))
        return false;
    std::vector<CGeoTriangle3d> tris;
    for (size_t i = 0; i + 2 < pts.size(); i += 3)
        tris.emplace_back(pts[i], pts[i + 1], pts[i + 2]);
    return set(tris, true);
}

bool CGeoMeshTrangular3d::fromTopoFile(const CString& path)
{
    std::string text;
    std::vector<CGeoPoint3d> pts;
    if (!readText(path, text) || !readTopologyText(text, pts))
        return false;
    std::vector<CGeoTriangle3d> tris;
    for (size_t i = 0; i + 2 < pts.size(); i += 3)
        tris.emplace_back(pts[i], pts[i + 1], pts[i + 2]);
    return set(tris, true);
}

} // namespace Vask
