/*
 * Walks a scene graph and copies the triangles, points, outlines, texture coordinates, normals and
 * texture pictures of its geometries into a QnEntityGraphInfo, as far as the switches ask for
 * them. A geode's placement is worked out from its parents first, then each geometry in it gets a
 * running number that ties its entries to its pictures. The lists are flat and grow across geodes,
 * with counts taken against running totals kept in the info. Numbering goes on from walk to walk
 * until reset.
 */
#include "InfoVisitor.h"

#include <cmath>
#include <cstring>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/PositionAttitudeTransform>
#include <osg/Texture2D>
#include <osg/TriangleIndexFunctor>
#include <osgDB/FileNameUtils>
#include <osgDB/WriteFile>

#include "GuardedRead.h"
#include "QnEntityGraphInfo.h"
#include "VyMeshBuild.h"
#include "vyplat/Text.h"

namespace {

// Collects the corners of every non-degenerate triangle.
struct IndexCollector {
    WqArray<int32_t>* target = nullptr;
    void operator()(unsigned a, unsigned b, unsigned c)
    {
        // Strips repeat an index to join pieces, giving triples such as 4, 4, 5. Only equal
        // indices are dropped; different vertices at one place still pass.
        if (a == b || b == c || a == c)
            return;
        target->append(static_cast<int32_t>(a));
        target->append(static_cast<int32_t>(b));
        target->append(static_cast<int32_t>(c));
    }
};

// The sixteen numbers go over in memory order without transposing, so a translation stays in
// elements 12 to 14.
QnGeMatrix toGeMatrix(const osg::Matrixd& m)
{
    QnGeMatrix out;
    double* d = out;
    for (int i = 0; i < 16; ++i)
        d[i] = m.ptr()[i];
    return out;
}

// Switched-off children are counted too, since the walk takes all children, and a geode under two
// parents counts once for each. Geometries without a primitive set are left out.
class GeometryCounter : public osg::NodeVisitor {
public:
    GeometryCounter() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Geode& geode) override
    {
        for (unsigned i = 0; i < geode.getNumDrawables(); ++i) {
            const osg::Geometry* g =
                geode.getDrawable(i) ? geode.getDrawable(i)->asGeometry() : nullptr;
            if (g && g->getNumPrimitiveSets() > 0)
                ++count;
        }
        traverse(geode);
    }
    int count = 0;
};

} // namespace

int countGeometries(osg::Node* node)
{
    if (!node)
        return 0;
    GeometryCounter counter;
    node->accept(counter);
    return counter.count;
}

InfoVisitor::InfoVisitor() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}

void InfoVisitor::reset()
{
    m_number = 0;
    m_written.clear();
    if (m_info)
        m_info->ResetICountGeomery();
}

bool InfoVisitor::setImagePathPrefix(const std::wstring& prefix)
{
    if (prefix.size() > kMaxPrefixChars) {
        m_prefix.clear();
        return false;
    }
    m_prefix = prefix;
    m_written.clear();
    return true;
}

// Only the first path to the root counts, so a node hanging in several places gets one placement;
// without transforms on that path it is the identity.
osg::Matrixd InfoVisitor::placementOf(const osg::Node& node) const
{
    osg::Matrixd placement;
    const osg::NodePathList paths = node.getParentalNodePaths();
    if (paths.empty())
        return placement;
    // Leaf first: a vertex goes through the nearest transform first.
    const osg::NodePath& path = paths.front();
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const osg::Node* n = *it;
        if (m_skipEntityTransform && n->getName() == "QnTransEntity")
            continue;
        if (const auto* t = dynamic_cast<const osg::MatrixTransform*>(n)) {
            // postMult appends the outer transform: with a shift by 1 in x below a scaling by 2,
            // the origin goes to 1 and then to 2.
            placement.postMult(t->getMatrix());
        } else if (const auto* p = dynamic_cast<const osg::PositionAttitudeTransform*>(n)) {
            osg::Matrixd local;
            p->computeLocalToWorldMatrix(local, nullptr);
            placement.postMult(local);
        }
    }
    return placement;
}

void InfoVisitor::apply(osg::Geode& geode)
{
    if (!m_info) {
        traverse(geode);
        return;
    }
    QnEntityGraphInfo& info = *m_info;
    const QnGeMatrix placement = toGeMatrix(placementOf(geode));
    for (unsigned d = 0; d < geode.getNumDrawables(); ++d) {
        osg::Geometry* geometry =
            geode.getDrawable(d) ? geode.getDrawable(d)->asGeometry() : nullptr;
        if (!geometry)
            continue;
        ++info.subNumGeo;
        const int number = ++m_number;
        // With vertices switched off no triangle test is made, so a geometry of lines keeps its
        // number and counts in subNumGeo as well.
        if (m_vertices) {
            osg::TriangleIndexFunctor<IndexCollector> triangles;
            triangles.target = &info.indices;
            geometry->accept(triangles);
            // The temp number is the index total before this drawable: with 6 indices kept and 9
            // now, 3 were added. A drawable without triangles adds none, so the total needs no
            // repair.
            const int added = info.indices.length() - info.GetTempIndexNum();
            if (added < 1) {
                // Lines or points only: this drawable leaves no trace.
                --info.subNumGeo;
                --m_number;
                continue;
            }
            info.indexCounts.append(added);
            info.SetTempIndexNum(info.indices.length());
            // The indices are stored as the geometry holds them, counted from its own first
            // vertex; vertexCounts is needed to find that vertex in the flat list. Any other
            // vertex type appends a count of 0, which keeps the lists in step.
            if (const auto* v = dynamic_cast<const osg::Vec3Array*>(geometry->getVertexArray()))
                for (const osg::Vec3& p : *v)
                    info.vertices.append(QnGePoint(p.x(), p.y(), p.z()));
            info.vertexCounts.append(info.vertices.length() - info.GetTempArrayNum());
            info.SetTempArrayNum(info.vertices.length());
            info.matrices.append(placement);
        }
        if (m_outline && m_vertices) {
            WqArray<QnGePoint> points, welded, lines;
            WqArray<int32_t> corners, weldedCorners;
            WqArray<QnGePoint2d*> noCoords, noCoordsOut;
            info.GetGeoPointsArrbyNum(number, points);
            info.GetGeoVertexIndexListbyNum(number, corners);
            // A geometry without points adds no outline entry at all, so the outline lists can be
            // shorter than vertexCounts and are not indexed by geometry number.
            if (!points.isEmpty()) {
                MerageVertsByIntArr(points, corners, noCoords, weldedCorners, welded, noCoordsOut);
                getOutLineArithmetic(20.0, welded, weldedCorners, lines);
                for (int i = 0; i < noCoordsOut.length(); ++i)
                    delete noCoordsOut[i];
                info.outlinePoints.append(lines);
                info.outlineCounts.append(info.outlinePoints.length() -
                                          info.GetTempOutLineIndexNum());
                info.SetTempOutLineIndexNum(info.outlinePoints.length());
                info.outlineMatrices.append(placement);
            }
        }
        if (m_textureCoords) {
            if (const auto* t = dynamic_cast<const osg::Vec2Array*>(geometry->getTexCoordArray(0)))
                for (const osg::Vec2& uv : *t) {
                    // NaN and infinite coordinates become 0, each component on its own: (NaN, 0.5)
                    // is kept as (0, 0.5).
                    const auto clean = [](float v) { return std::isfinite(v) ? double(v) : 0.0; };
                    info.textureCoords.append(QnGePoint2d(clean(uv.x()), clean(uv.y())));
                }
            writeTextureImages(*geometry, number);
        }
        if (m_normals) {
            if (const auto* n = dynamic_cast<const osg::Vec3Array*>(geometry->getNormalArray()))
                for (const osg::Vec3& v : *n)
                    info.normals.append(QnGePoint(v.x(), v.y(), v.z()));
        }
    }
    traverse(geode);
}

void InfoVisitor::writeTextureImages(const osg::Geometry& geometry, int number)
{
    const osg::StateSet* state = geometry.getStateSet();
    if (m_prefix.empty() || !state)
        return;
    for (unsigned unit = 0; unit < state->getNumTextureAttributeLists(); ++unit) {
        const auto* texture = dynamic_cast<const osg::Texture2D*>(
            state->getTextureAttribute(unit, osg::StateAttribute::TEXTURE));
        const osg::Image* image = texture ? texture->getImage() : nullptr;
        if (!image)
            continue;
        // Only the image's own name goes under the prefix.
        std::string name = osgDB::getSimpleFileName(image->getFileName());
        if (name.empty())
            name = "texture" + std::to_string(number) + "_" + std::to_string(unit) + ".png";
        std::wstring path = m_prefix + vyplat::utf8ToWide(name);
        // Pictures of one name from two folders: the later one goes to
        // "name_<geometry number>" (counting on while that is taken too),
        // not over the first one's file.
        const std::wstring stem = vyplat::utf8ToWide(osgDB::getNameLessExtension(name));
        const std::wstring dot =
            osgDB::getFileExtensionIncludingDot(name).empty()
                ? std::wstring()
                : vyplat::utf8ToWide(osgDB::getFileExtensionIncludingDot(name));
        // Say geometry 7 brings a second wood.png: it gets wood_7.png, or wood_8.png if another
        // image holds that. The same image under its own path ends the loop at once and is not
        // written again.
        for (int k = number; m_written.count(path) && m_written[path] != image; ++k)
            path = m_prefix + stem + L"_" + std::to_wstring(k) + dot;
        const bool written = m_written.count(path) > 0;
        m_written[path] = image;
        // Only the first picture of a geometry, in unit order, has its path kept; the extra
        // character is the closing zero.
        if (!m_info->imageNames.count(number)) {
            auto* text = new wchar_t[path.size() + 1];
            std::wmemcpy(text, path.c_str(), path.size() + 1);
            m_info->imageNames[number] = text;
        }
        // The writer goes by the extension of a name a model gave: the
        // registry may load any plug-in for it, the 3DS one apart first.
        if (!written) {
            lumevar::guardSceneGraphReads();
            osgDB::writeImageFile(*image, vyplat::wideToUtf8(path));
        }
    }
}
