// Meshes of imported building models: parts of triangles with their own
// normals, placed one by one or by matrices, read from the arrays the entity
// keeps or from a geometry text file (which also fills those arrays).
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/PositionAttitudeTransform>

#include "QnGeContext.h"
#include "QnGeMatrix.h"
#include "QnGePoint.h"
#include "QnGeVector.h"
#include "QnGsOsgMaterialTextureDraw.h"
#include "QnLumevarDraw.h"
#include "QnLumevarGeometry.h"
#include "WqArray.h"
#include "vyplat/Locale.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

namespace {

// The normal of the triangle, computed in single precision; a degenerate
// triangle keeps the zero vector.
osg::Vec3 flatNormal(const osg::Vec3& p0, const osg::Vec3& p1, const osg::Vec3& p2)
{
    // Corners that run counter-clockwise as seen by the viewer give a normal towards the viewer:
    // (0,0,0), (1,0,0), (0,1,0) yields (0,0,1).
    osg::Vec3 n = (p1 - p0) ^ (p2 - p0);
    const float length = n.length();
    // Corners on one line or in one point give length 0; dividing by it would put NaN into the
    // normal, and fileMesh would carry that on into the sums of the vertices concerned.
    if (length > 0.0f)
        n /= length;
    return n;
}

osg::Vec3d asVec(const QnGePoint& p) { return osg::Vec3d(p.x, p.y, p.z); }

// The geometry refers to the arrays and does not copy them, so a caller may fill them afterwards,
// as instancedPartMeshes does. Binding per vertex needs as many normals as vertices by the time it
// is drawn. The result has no owner until a ref_ptr or a geode takes it.
osg::Geometry* meshGeometry(osg::Vec3Array* vertices, osg::Vec3Array* normals)
{
    auto* geometry = new osg::Geometry;
    geometry->setVertexArray(vertices);
    geometry->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
    return geometry;
}

// A geode of its own for the geometry, with triangles over all its
// vertices when a count is given.
osg::ref_ptr<osg::Geode> partGeode(osg::Geometry* geometry, GLsizei triangleVertices = -1)
{
    // The default of -1 is for callers that add their own primitive sets, such as the indexed
    // meshes; without one the geometry would draw nothing.
    if (triangleVertices >= 0)
        geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, triangleVertices));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    return geode;
}

// A tab does not separate: it stays inside its token, and the token is then dropped because a tab
// is no number character.
bool isSeparator(char c) { return c == ' ' || c == ','; }

// There is no '+' here, so "1e+5" is dropped as a whole while "1e5" and "1e-5" are read.
bool isNumberCharacter(char c)
{
    return c == '-' || c == '.' || c == 'E' || c == 'e' || (c >= '0' && c <= '9');
}

// The two limits act differently: a longer token is dropped, whereas a longer line is cut and its
// first part still read.
constexpr size_t kMaxTokenLength = 99;
constexpr int kMaxLineLength = 1023;

// The numbers a record needs.
int numbersNeeded(int code)
{
    // These are minimums; further numbers on the line do no harm. Colour and texture records get 0
    // because the parser returns them without reading numbers, so they pass next() and the callers
    // let them go by.
    switch (code) {
    case QnLumevarGeometry::kTriangleRecord:
    case QnLumevarGeometry::kNormalRecord:
        return 9;
    case QnLumevarGeometry::kMatrixRowRecord:
        return 4;
    case QnLumevarGeometry::kVertexRecord:
    case QnLumevarGeometry::kFaceRecord:
        return 3;
    default:
        return 0;
    }
}

// Reads the records of a geometry text file one after the other.
class GeometryTextReader {
public:
    explicit GeometryTextReader(const wchar_t* path)
    {
        // With a null path the stream stays unopened and the first getline fails, so next()
        // reports the end at once, just as for a file that cannot be opened.
        if (path)
            m_in.open(vyplat::wideToUtf8(vyplat::forwardSlashes(path)));
    }

    // The next record that holds the numbers it needs; false at the end.
    bool next(int& code, double values[QnLumevarGeometry::kMaxLineNumbers])
    {
        std::string line;
        while (m_in && std::getline(m_in, line)) {
            // Lines with Windows endings keep their '\r' after getline; it would stick to the last
            // token and make the parser drop that number.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.size() > size_t(kMaxLineLength))
                line.resize(size_t(kMaxLineLength));
            int count = 0;
            code = QnLumevarGeometry::parseGeometryTextLine(line.c_str(), values, &count);
            // Unknown lines and records with too few numbers are skipped, not reported. The values
            // array is not cleared between lines, so this check is also what keeps numbers of an
            // earlier record out of the ones a caller uses.
            if (code < 0 || count < numbersNeeded(code))
                continue;
            return true;
        }
        return false;
    }

private:
    std::ifstream m_in;
};

} // namespace

double QnLumevarGeometry::parseDecimal(const char* token)
{
    if (!token)
        return 0.0;
    // The longest leading part that forms a number: sign, digits, a point
    // with fraction digits, an exponent with its sign and digits.
    const char* p = token;
    if (*p == '-')
        ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    // Digits on either side of the point are enough: "5.", ".5" and "-.5" are numbers, while "-",
    // "." and "E5" give 0.
    bool any = p != digits;
    if (*p == '.') {
        const char* fraction = ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        any = any || p != fraction;
    }
    if (!any)
        return 0.0;
    const char* mantissaEnd = p;
    if (*p == 'E' || *p == 'e') {
        const char* q = p + 1;
        if (*q == '-')
            ++q;
        const char* exponent = q;
        while (*q >= '0' && *q <= '9')
            ++q;
        // An exponent without digits is given up and the mantissa kept: "2.5E-" is read as 2.5,
        // "2.5E-1" as 0.25.
        p = q != exponent ? q : mantissaEnd;
    }
    double value = 0.0;
    if (!vyplat::parseDouble(std::string(token, size_t(p - token)), value))
        return 0.0;
    return value;
}

int QnLumevarGeometry::parseGeometryTextLine(const char* line, double values[kMaxLineNumbers],
                                             int* count)
{
    // The count is set to 0 before any return, so it is valid for unknown lines and for records
    // read without numbers too.
    if (count)
        *count = 0;
    if (!line || !values)
        return -1;
    int code = -1;
    // The first letter alone decides, except for 't', where the second tells triangle from
    // texture. An empty line or one with a leading blank falls to the default and gives -1.
    switch (line[0]) {
    case 't':
        code = line[1] == 'r' ? kTriangleRecord : line[1] == 'e' ? kTextureRecord : -1;
        break;
    case 'n':
        code = kNormalRecord;
        break;
    case 'c':
        code = kColourRecord;
        break;
    case 'm':
        code = kMatrixRowRecord;
        break;
    case 'v':
        code = kVertexRecord;
        break;
    case 'f':
        code = kFaceRecord;
        break;
    default:
        return -1;
    }
    if (code < 0 || code == kColourRecord || code == kTextureRecord)
        return code;
    // The keyword runs to the first separator; every token after it starts
    // right after the separator that ended the previous one, whatever that
    // character is.
    const char* p = line;
    while (*p && !isSeparator(*p))
        ++p;
    int stored = 0;
    // Numbers beyond kMaxLineNumbers are ignored, which keeps the writes inside the values array.
    while (*p && stored < kMaxLineNumbers) {
        const char* start = ++p; // past the separator
        if (!*start)
            break;
        // The token takes its first character unchecked, so the second of two separators in a row
        // becomes part of it. In "v  1 2 3" with two blanks the first token is " 1", which is
        // dropped; 2 and 3 remain, too few for a vertex.
        const char* end = start + 1;
        while (*end && !isSeparator(*end))
            ++end;
        const size_t length = size_t(end - start);
        bool kept = length <= kMaxTokenLength;
        for (const char* c = start; kept && c != end; ++c)
            kept = isNumberCharacter(*c);
        // A dropped token leaves no gap, and the numbers after it move up: "v 1 x 2 3" stores 1,
        // 2, 3.
        if (kept)
            values[stored++] = parseDecimal(std::string(start, length).c_str());
        p = end;
    }
    if (count)
        *count = stored;
    return code;
}

osg::PositionAttitudeTransform*
QnLumevarGeometry::placedPart(osg::Node* child, const osg::Matrixd& world, const osg::Vec3d& base)
{
    // The part's vertices are relative to its base point; below the scene
    // origin the transform moves them to the base, applies the matrix and
    // subtracts the origin, all in double precision.
    if (m_draw)
        m_draw->fixOrigin(base * world);
    // The origin is read only after fixOrigin has seen the part's placed base point, since that
    // call may settle it; reading it earlier could place the part against a different origin.
    const osg::Vec3d origin = m_draw ? m_draw->origin() : osg::Vec3d();
    // Points are row vectors here, so the factors act from left to right. With base (1000,0,0), an
    // identity matrix and origin (990,0,0) the part is moved by (10,0,0), and its vertex (1,0,0)
    // appears at (11,0,0).
    const osg::Matrixd local =
        osg::Matrixd::translate(base) * world * osg::Matrixd::translate(-origin);
    // The transform is returned without an owner; the callers pass it straight to addPartNode,
    // which takes a reference.
    auto* transform = new osg::PositionAttitudeTransform;
    transform->setAttitude(local.getRotate());
    transform->setPosition(local.getTrans());
    transform->setScale(local.getScale());
    transform->addChild(child);
    return transform;
}

int QnLumevarGeometry::addPartNode(osg::Node* node)
{
    // The reference is taken before the checks, so a node that nobody else holds is freed when it
    // is refused instead of leaking.
    const osg::ref_ptr<osg::Node> keep = node;
    if (!m_group || !m_geode || !node)
        return 0;
    drawnGroup()->addChild(node);
    return 1;
}

int QnLumevarGeometry::indexedMeshWithNormals(const QnGePoint* vertices, int32_t vertexCount,
                                              const QnGeVector* normals, int32_t normalCount,
                                              const int32_t* indices, int32_t indexCount)
{
    // The normals are matched to the vertices by position, hence the demand for equal counts.
    if (!vertices || !normals || !indices || vertexCount <= 0 || indexCount <= 0 ||
        vertexCount != normalCount || !m_geode)
        return 0;
    osg::ref_ptr<osg::Vec3Array> points = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> perVertex = new osg::Vec3Array;
    for (int32_t i = 0; i < vertexCount; ++i) {
        points->push_back(toLocal(vertices[i]));
        perVertex->push_back(osg::Vec3(normals[i].x, normals[i].y, normals[i].z));
    }
    // 1-based indices; a triangle naming no vertex would draw past the
    // arrays and is left out, as is an incomplete last triple.
    osg::ref_ptr<osg::DrawElementsUInt> triangles = new osg::DrawElementsUInt(GL_TRIANGLES);
    for (int32_t i = 0; i + 2 < indexCount; i += 3) {
        // Widening to 64 bits before subtracting keeps the smallest 32-bit index from overflowing;
        // it becomes negative and is caught by the range check.
        const int64_t t[3] = {int64_t(indices[i]) - 1, int64_t(indices[i + 1]) - 1,
                              int64_t(indices[i + 2]) - 1};
        if (t[0] < 0 || t[1] < 0 || t[2] < 0 || t[0] >= vertexCount || t[1] >= vertexCount ||
            t[2] >= vertexCount)
            continue;
        for (int64_t v : t)
            triangles->push_back(unsigned(v));
    }
    osg::Geometry* geometry = meshGeometry(points.get(), perVertex.get());
    // When no triple is valid the list is empty, yet the node is still added and the result is
    // that of addPartNode.
    geometry->addPrimitiveSet(triangles.get());
    return addPartNode(partGeode(geometry).get());
}

int QnLumevarGeometry::meshWithNormals(const QnGePoint* vertices, int32_t vertexCount,
                                       int32_t* partCounts, int32_t& partCount,
                                       const QnGeVector* /*normals*/)
{
    // An empty mesh counts as done and returns 1, even without a geode and without an entry in
    // partCounts.
    if (!vertices || vertexCount <= 0)
        return 1;
    if (!m_geode)
        return 0;
    // partCount is both the position to write and the running total, so repeated calls append. The
    // caller must leave room for one more entry; a negative count switches the recording off.
    if (partCounts && partCount >= 0)
        partCounts[partCount++] = vertexCount;
    osg::ref_ptr<osg::Vec3Array> points = new osg::Vec3Array;
    for (int32_t i = 0; i < vertexCount; ++i)
        points->push_back(toLocal(vertices[i]));
    // Each complete triangle gets its flat normal at its three corners; a
    // last incomplete triangle keeps zero normals.
    osg::ref_ptr<osg::Vec3Array> perVertex = new osg::Vec3Array(size_t(vertexCount));
    // With 7 vertices t takes 0 and 1, covering vertices 0 to 5; vertex 6 keeps its zero normal,
    // and GL_TRIANGLES leaves it undrawn.
    for (int32_t t = 0; 3 * t + 2 < vertexCount; ++t) {
        const osg::Vec3 n =
            flatNormal((*points)[3 * t], (*points)[3 * t + 1], (*points)[3 * t + 2]);
        for (int k = 0; k < 3; ++k)
            (*perVertex)[size_t(3 * t + k)] = n;
    }
    return addPartNode(partGeode(meshGeometry(points.get(), perVertex.get()), vertexCount).get());
}

int QnLumevarGeometry::partMeshes(const QnGePoint* vertices, const QnGeVector* normals,
                                  const int32_t* partVertexCounts, int32_t partCount)
{
    if (partCount < 0 || (partCount > 0 && (!vertices || !normals || !partVertexCounts)))
        return 0;
    // All counts are checked before the first node is added, so a bad one refuses the whole call
    // and does not leave some parts in the scene.
    for (int32_t k = 0; k < partCount; ++k)
        if (partVertexCounts[k] < 0)
            return 0;
    if (!m_geode)
        return 0;
    // The running start is 64 bits wide because the counts together may exceed the range of
    // int32_t.
    int64_t start = 0;
    for (int32_t k = 0; k < partCount; ++k) {
        const int32_t count = partVertexCounts[k];
        osg::ref_ptr<osg::Vec3Array> points = new osg::Vec3Array;
        osg::ref_ptr<osg::Vec3Array> perVertex = new osg::Vec3Array;
        for (int32_t i = 0; i < count; ++i) {
            const QnGeVector& n = normals[start + i];
            points->push_back(toLocal(vertices[start + i]));
            perVertex->push_back(osg::Vec3(n.x, n.y, n.z));
        }
        addPartNode(partGeode(meshGeometry(points.get(), perVertex.get()), count).get());
        start += count;
    }
    // The result tells that the input was accepted; what addPartNode returned for single parts is
    // not passed on.
    return 1;
}

int QnLumevarGeometry::instancedPartMeshes(const QnGePoint* vertices, const QnGeVector* normals,
                                           const int32_t* partCounts, int32_t partCount,
                                           const QnGeMatrix* partMatrices)
{
    if (partCount < 0 || (partCount > 0 && (!vertices || !normals || !partCounts || !partMatrices)))
        return 0;
    for (int32_t k = 0; k < partCount; ++k)
        if (partCounts[k] < 0)
            return 0;
    if (!m_geode)
        return 0;
    if (partCount == 0)
        return 1;
    // If every matrix equals the first, all parts can hang under one transform as a single
    // geometry, which spares a node per part. A single part takes this way too.
    bool shared = true;
    for (int32_t k = 1; k < partCount && shared; ++k)
        shared = partMatrices[k] == partMatrices[0];

    // Vertices [first, first + count) as one geometry relative to the first
    // of them, with one triangle list per part.
    auto build = [&](int64_t first, int32_t fromPart, int32_t toPart, osg::Vec3d& base) {
        // Subtracting the base in double precision before the cast to float keeps small details of
        // far-off models: near 500000 neighbouring float values lie about 0.03 apart.
        base = asVec(vertices[first]);
        osg::ref_ptr<osg::Vec3Array> points = new osg::Vec3Array;
        osg::ref_ptr<osg::Vec3Array> perVertex = new osg::Vec3Array;
        osg::ref_ptr<osg::Geometry> geometry = meshGeometry(points.get(), perVertex.get());
        int64_t at = first;
        for (int32_t k = fromPart; k < toPart; ++k) {
            // The draw starts count from the geometry's own first vertex. Parts of 3 and 6
            // vertices built together give the ranges (0, 3) and (3, 6).
            geometry->addPrimitiveSet(
                new osg::DrawArrays(GL_TRIANGLES, GLint(at - first), partCounts[k]));
            for (int32_t i = 0; i < partCounts[k]; ++i, ++at) {
                points->push_back(osg::Vec3(asVec(vertices[at]) - base));
                perVertex->push_back(osg::Vec3(normals[at].x, normals[at].y, normals[at].z));
            }
        }
        return partGeode(geometry.get());
    };

    if (shared) {
        osg::Vec3d base;
        osg::ref_ptr<osg::Geode> geode = build(0, 0, partCount, base);
        const osg::Matrixd world(static_cast<const double*>(partMatrices[0]));
        return addPartNode(placedPart(geode.get(), world, base));
    }
    int64_t first = 0;
    for (int32_t k = 0; k < partCount; ++k) {
        // An empty part has no first vertex to serve as its base; for one at the end,
        // vertices[first] would lie past the last vertex. Skipping it leaves first correct, as it
        // would add 0.
        if (partCounts[k] == 0)
            continue;
        osg::Vec3d base;
        osg::ref_ptr<osg::Geode> geode = build(first, k, k + 1, base);
        const osg::Matrixd world(static_cast<const double*>(partMatrices[k]));
        addPartNode(placedPart(geode.get(), world, base));
        first += partCounts[k];
    }
    return 1;
}

int QnLumevarGeometry::texturedMeshFromFile(const wchar_t* path, QnGePoint* vertices,
                                            QnGeVector* normals, int32_t* indices, int32_t capacity)
{
    // Everything is collected before a mesh is built, so faces may stand in the file ahead of the
    // vertices they name.
    std::vector<osg::Vec3d> read;
    std::vector<int64_t> faces;
    GeometryTextReader reader(path);
    int code = 0;
    double values[kMaxLineNumbers] = {};
    while (reader.next(code, values)) {
        if (code == kVertexRecord)
            read.emplace_back(values[0], values[1], values[2]);
        else if (code == kFaceRecord)
            for (int k = 0; k < 3; ++k)
                faces.push_back(int64_t(std::trunc(values[k])));
    }
    // The entity's arrays take what fits in them.
    const size_t room = capacity > 0 ? size_t(capacity) : 0;
    // The capacity limits each array by its own number of elements, and for the indices that means
    // single indices, not triangles. The mesh below is built from all that was read, however small
    // the arrays are.
    for (size_t i = 0; vertices && i < read.size() && i < room; ++i)
        vertices[i] = QnGePoint(read[i].x(), read[i].y(), read[i].z());
    for (size_t i = 0; indices && i < faces.size() && i < room; ++i)
        indices[i] = int32_t(faces[i]);
    osg::Geometry* mesh =
        faces.empty() || read.empty() ? nullptr : fileMesh(read, faces, normals, room);
    textureFileMesh(read, faces, mesh);
    return 1;
}

osg::Geometry* QnLumevarGeometry::fileMesh(const std::vector<osg::Vec3d>& read,
                                           const std::vector<int64_t>& faces, QnGeVector* normals,
                                           size_t room)
{
    if (!m_geode)
        return nullptr;
    const osg::Vec3d base = read.front();
    if (m_draw)
        m_draw->fixOrigin(base);
    // As in placedPart, fixOrigin comes first, here with the file's first vertex. The points are
    // then stored relative to the scene origin, so this mesh needs no transform of its own.
    const osg::Vec3d origin = m_draw ? m_draw->origin() : osg::Vec3d();
    osg::ref_ptr<osg::Vec3Array> points = new osg::Vec3Array;
    for (const osg::Vec3d& v : read)
        points->push_back(osg::Vec3(v - origin));
    // Each face adds a unit normal, so large and small faces weigh the same. A vertex shared by
    // faces with normals (0,0,1) and (1,0,0) gets the mean (0.5,0,0.5) and, at unit length, about
    // (0.71,0,0.71).
    std::vector<osg::Vec3> sums(read.size());
    std::vector<int> used(read.size(), 0);
    osg::ref_ptr<osg::DrawElementsUInt> triangles = new osg::DrawElementsUInt(GL_TRIANGLES);
    const int64_t n = int64_t(read.size());
    for (size_t i = 0; i + 2 < faces.size(); i += 3) {
        const int64_t a = faces[i] - 1, b = faces[i + 1] - 1, c = faces[i + 2] - 1;
        // A face naming no vertex of the file is left out.
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n)
            continue;
        triangles->push_back(unsigned(a));
        triangles->push_back(unsigned(b));
        triangles->push_back(unsigned(c));
        const osg::Vec3 normal = flatNormal((*points)[a], (*points)[b], (*points)[c]);
        for (int64_t v : {a, b, c}) {
            sums[size_t(v)] += normal;
            ++used[size_t(v)];
        }
    }
    osg::ref_ptr<osg::Vec3Array> perVertex = new osg::Vec3Array;
    for (size_t i = 0; i < read.size(); ++i) {
        // The mean of the faces' normals, made unit length; a vertex that no
        // face uses keeps the zero vector.
        osg::Vec3 mean = used[i] > 0 ? sums[i] / float(used[i]) : osg::Vec3();
        const float length = mean.length();
        if (length > 0.0f)
            mean /= length;
        perVertex->push_back(mean);
        // The entity's normals line up with its vertices, one for each vertex of the file up to
        // the capacity, including zero vectors for unused ones.
        if (normals && i < room)
            normals[i] = QnGeVector(mean.x(), mean.y(), mean.z());
    }
    // This test comes after the loop above so that the entity's normals are filled even when no
    // face was usable.
    if (triangles->empty())
        return nullptr;
    osg::Geometry* geometry = meshGeometry(points.get(), perVertex.get());
    geometry->addPrimitiveSet(triangles.get());
    addPartNode(partGeode(geometry).get());
    return geometry;
}

void QnLumevarGeometry::textureFileMesh(const std::vector<osg::Vec3d>& read,
                                        const std::vector<int64_t>& faces, osg::Geometry* mesh)
{
    // Texture unit 0 of the entity's material maps its picture in each
    // triangle's own plane, ten pictures per picture size; whatever the
    // unit already holds stays. The file's points are mapped as they were
    // read, whether a mesh came of them or not.
    QnDbTextureUnit* unit = nullptr;
    if (!m_textureDraw->textureUnitAt(0, unit) || !unit)
        return;
    WqArray<QnGePoint> points;
    for (const osg::Vec3d& v : read)
        points.append(QnGePoint(v.x(), v.y(), v.z()));
    WqArray<int> list;
    // The indices are passed on as the file has them, counted from 1 and including those of faces
    // that fileMesh leaves out.
    for (int64_t index : faces)
        list.append(int(index));
    m_textureDraw->applyIndexListTexture(points, list, kFileMeshTextureScale, mesh);
}

int QnLumevarGeometry::instancedMeshFromFile(const wchar_t* path, QnGePoint* vertices,
                                             QnGeVector* normals, int32_t* parts,
                                             QnGeMatrix* matrices, int32_t capacity)
{
    // What the file gives, kept for the entity's arrays (as far as they
    // reach) and placed part by part.
    size_t vertexCount = 0;
    // Both totals count on past the capacity, so the result and the placed parts do not depend on
    // how much the entity's arrays can hold.
    size_t partCount = 0;
    const size_t room = capacity > 0 ? size_t(capacity) : 0;
    std::vector<osg::Vec3d> part;
    QnGeMatrix current;
    double run[16] = {};
    int runLength = 0;

    // Ends the part collected so far: stores its size, matrix, vertices and normals where they
    // fit, places it with the current matrix and empties it. With nothing collected it does
    // nothing, so calling it at every matrix row is harmless.
    auto closePart = [&]() {
        if (part.empty())
            return;
        if (parts && partCount < room)
            parts[partCount] = int32_t(part.size());
        if (matrices && partCount < room)
            matrices[partCount] = current;
        ++partCount;
        const osg::Vec3d base = part.front();
        osg::ref_ptr<osg::Vec3Array> points = new osg::Vec3Array;
        osg::ref_ptr<osg::Vec3Array> perVertex = new osg::Vec3Array;
        for (size_t i = 0; i < part.size(); ++i) {
            if (vertices && vertexCount + i < room)
                vertices[vertexCount + i] = QnGePoint(part[i].x(), part[i].y(), part[i].z());
            points->push_back(osg::Vec3(part[i] - base));
            // Triangles arrive with three corners at a time, so the part's size is a multiple of 3
            // and every vertex receives a normal. At i = 5 the corners 3, 4 and 5 share one.
            if (i % 3 == 2) {
                const osg::Vec3 n = flatNormal((*points)[i - 2], (*points)[i - 1], (*points)[i]);
                for (size_t k = 0; k < 3; ++k) {
                    perVertex->push_back(n);
                    if (normals && vertexCount + i - 2 + k < room)
                        normals[vertexCount + i - 2 + k] = QnGeVector(n.x(), n.y(), n.z());
                }
            }
        }
        // Advanced only after the loop, which uses it as the offset of this part in the entity's
        // arrays.
        vertexCount += part.size();
        osg::ref_ptr<osg::Geode> geode =
            partGeode(meshGeometry(points.get(), perVertex.get()), GLsizei(part.size()));
        addPartNode(
            placedPart(geode.get(), osg::Matrixd(static_cast<const double*>(current)), base));
        part.clear();
    };

    GeometryTextReader reader(path);
    int code = 0;
    double values[kMaxLineNumbers] = {};
    while (reader.next(code, values)) {
        if (code == kTriangleRecord) {
            for (int k = 0; k < 3; ++k)
                part.emplace_back(values[3 * k], values[3 * k + 1], values[3 * k + 2]);
        } else if (code == kMatrixRowRecord) {
            // Must come before the row is taken in, since the triangles collected so far belong to
            // the matrix still in force. Only the first row of a matrix finds a part to close,
            // unless triangles stand between the rows.
            closePart();
            for (int k = 0; k < 4; ++k)
                run[runLength++] = values[k];
            // Four rows of 4 numbers make a matrix; until the fourth has been read the previous
            // one stays in force, and a run left incomplete at the end of the file is never used.
            if (runLength == 16) {
                current = QnGeMatrix(run, 4, QnGeContext::gMatrixForm);
                runLength = 0;
            }
        }
    }
    // No matrix row follows the last part, so it has to be closed here or it would be lost.
    closePart();
    return vertexCount > 0 && partCount > 0 ? 1 : 0;
}
