/*
 * Links a drawable entity to its subtree in the OpenSceneGraph scene: it edits, measures and
 * exports that subtree, and reads its geometry back into the entity's graph info.
 * OsgNodeUserData::setRelObj joins the scene node, the drawable and the QnGsOsgNode, then
 * refreshes the node; most methods here give up early when the scene node is not set. The
 * read-backs share one InfoVisitor and the entity's graph info, so a new read clears what the last
 * one left, and they hold the document's mutex meanwhile. Normals are recomputed from the entity's
 * own point and index arrays, without the scene.
 */
#include "QnGsOsgNode.h"

#include <cmath>
#include <ctime>
#include <cwctype>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osgDB/Registry>
#include <osgDB/WriteFile>

#include "GuardedRead.h"
#include "EntityAppearance.h"
#include "InfoVisitor.h"
#include "NodeAppearance.h"
#include "QnDbEntity.h"
#include "QnDbExtents.h"
#include "QnEntityGraphInfo.h"
#include "QnGsOsgUtils.h"
#include "VyDbEntity.h"
#include "VyMeshBuild.h"
#include "VyRxClient.h"
#include "WqLogger.h"
#include "vyplat/Locale.h"
#include "vyplat/Text.h"

// The draw graph and the function that deletes it come from the same utils. With null utils
// neither is assigned here, and the destructor calls the deleter only when both are set.
QnGsOsgNode::QnGsOsgNode(QnGsOsgUtils* utils)
{
    if (utils) {
        m_drawGraphObject = utils->createDrawGraph();
        m_deleteDrawGraph = utils->GetDeleteDrawGraphInterFace();
    }
}

QnGsOsgNode::~QnGsOsgNode()
{
    m_selected = 0;
    if (m_deleteDrawGraph && m_drawGraphObject)
        m_deleteDrawGraph(m_drawGraphObject);
    // The scene group may outlive this object: its user data must not lead
    // to freed memory.
    if (m_sceneNode) {
        // The user data is detached only while it still names this node; if it has been given to
        // another node, that link must stay.
        if (auto* data = dynamic_cast<OsgNodeUserData*>(m_sceneNode->getUserData()))
            if (data->GetQnGsOsgNode() == this)
                data->detach();
    }
}

bool QnGsOsgNode::attachChild(osg::Node* child)
{
    osg::Group* group = m_sceneNode ? m_sceneNode->asGroup() : nullptr;
    if (!group || !child || group->containsNode(child))
        return false;
    // The child must not hold the group: the scene would loop.
    if (child == group)
        return false;
    // Each path runs from a root down to the group, so a child found on one is an ancestor of the
    // group. Adding it would make traversals recurse without end.
    for (const osg::NodePath& path : group->getParentalNodePaths())
        for (const osg::Node* above : path)
            if (above == child)
                return false;
    return group->addChild(child);
}

bool QnGsOsgNode::detachChild(osg::Node* child)
{
    osg::Group* group = m_sceneNode ? m_sceneNode->asGroup() : nullptr;
    if (!group || !child || !group->containsNode(child))
        return false;
    return group->removeChild(child);
}

int QnGsOsgNode::setGeometryChanged(int changed)
{
    m_geometryChanged = changed;
    return 0;
}

namespace {

// The box of every drawable below a node in world coordinates, gathered in
// double precision: an entity placed at survey coordinates by its own
// transform keeps small vertices below a large translation, and a box
// gathered in single precision after that translation (as the scene
// library's bounds visitor does) loses up to a quarter of a metre.
class WorldBoxVisitor : public osg::NodeVisitor {
public:
    // The stack starts with the caller's matrix, so back() is valid even for a drawable with no
    // transform above it.
    explicit WorldBoxVisitor(const osg::Matrixd& toWorld)
        : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN),
          m_matrices{toWorld}
    {
    }

    void apply(osg::Transform& transform) override
    {
        // Works on a copy of the top matrix: a relative transform is combined with it, one with an
        // absolute reference frame replaces it. The pop after the traversal restores the parent's
        // matrix for the siblings.
        osg::Matrixd matrix = m_matrices.back();
        transform.computeLocalToWorldMatrix(matrix, this);
        m_matrices.push_back(matrix);
        traverse(transform);
        m_matrices.pop_back();
    }

    void apply(osg::Drawable& drawable) override
    {
        // All eight corners are transformed because a rotation can make any of them the extreme
        // one. The result encloses the drawable but can be larger than its tight box. Converting
        // to Vec3d before the product matters: a float near 4,000,000 moves in steps of 0.25.
        const osg::BoundingBox& local = drawable.getBoundingBox();
        if (!local.valid())
            return;
        for (unsigned i = 0; i < 8; ++i)
            box.expandBy(osg::Vec3d(local.corner(i)) * m_matrices.back());
    }

    osg::BoundingBoxd box;

private:
    std::vector<osg::Matrixd> m_matrices;
};

} // namespace

bool QnGsOsgNode::bounds(QnDbExtents& box)
{
    if (!m_sceneNode)
        return false;
    if (countGeometries(m_sceneNode.get()) == 0)
        return false;
    // The group's vertices are relative to the scene origin of the
    // transforms above it (and the group's own, when it is one): the box is
    // gathered in world coordinates below them.
    osg::Matrixd toWorld;
    // One matrix comes back for each parent path, and it includes the node's own transform. A node
    // reachable by several paths is measured along the first only.
    const osg::MatrixList worlds = m_sceneNode->getWorldMatrices();
    if (!worlds.empty())
        toWorld = worlds.front();
    WorldBoxVisitor visitor(toWorld);
    // The mask is normally tested in accept(), which is bypassed below, so a hidden node has to be
    // refused by hand.
    if (!visitor.validNodeMask(*m_sceneNode))
        return false;
    // Starts with traverse() and not accept(): toWorld already holds the node's own transform, and
    // visiting the node itself would apply it a second time. A bare drawable has no children to
    // traverse, so it is applied directly.
    if (osg::Drawable* drawable = m_sceneNode->asDrawable())
        visitor.apply(*drawable);
    else
        m_sceneNode->traverse(visitor);
    if (!visitor.box.valid())
        return false;
    osg::Vec3d lo = visitor.box._min, hi = visitor.box._max;
    bool tooLarge = false;
    // The comparisons are negated so that a NaN also counts as too large. One bad axis collapses
    // the whole box: a low x of -2e10 turns both corners into (0, 0, 0), and isValidExtends() then
    // decides the result.
    for (int k = 0; k < 3; ++k)
        if (!(lo[k] > -1e10) || !(hi[k] < 1e10))
            tooLarge = true;
    if (tooLarge)
        lo = hi = osg::Vec3d();
    box.set(QnGePoint(lo.x(), lo.y(), lo.z()), QnGePoint(hi.x(), hi.y(), hi.z()));
    return box.isValidExtends();
}

bool QnGsOsgNode::applyColor()
{
    if (!m_sceneNode)
        return false;
    setNodeColor(m_sceneNode.get(), m_color.red(), m_color.green(), m_color.blue(), 1);
    return true;
}

bool QnGsOsgNode::applyColorMaterial()
{
    if (!m_sceneNode)
        return false;
    const double rgb[3] = {double(m_color.red()), double(m_color.green()), double(m_color.blue())};
    applyNodeColorRgba(m_sceneNode.get(), rgb);
    return true;
}

bool QnGsOsgNode::exportNode(const wchar_t* path)
{
    if (!m_sceneNode || !path)
        return false;
    osg::Group* group = m_sceneNode->asGroup();
    osg::Node* first = group && group->getNumChildren() > 0 ? group->getChild(0) : nullptr;
    // The first child is left out of the export for visitors that respect node masks. Its own mask
    // is kept, since it need not be the default, and is put back after the write so that the child
    // shows again.
    const unsigned mask = first ? first->getNodeMask() : 0;
    if (first)
        first->setNodeMask(0);
    const std::string file = vyplat::wideToUtf8(path);
    // The writer of the path's kind is loaded as the registry loads it, the
    // 3DS one included: the guard loads that one apart first.
    lumevar::guardSceneGraphReads();
    const bool written =
        osgDB::writeNodeFile(*m_sceneNode, file, osgDB::Registry::instance()->getOptions());
    if (first)
        first->setNodeMask(mask);
    return written;
}

// Takes the name from the first grandchild of the scene node and tells whether it ends in .3ds in
// any letter case. The name is filled in even when the answer is false because of the extension,
// but stays untouched when the levels above are missing.
bool QnGsOsgNode::modelFileName(std::wstring& name)
{
    osg::Group* g0 = m_sceneNode ? m_sceneNode->asGroup() : nullptr;
    if (!g0 || g0->getNumChildren() == 0)
        return false;
    osg::Group* g1 = g0->getChild(0)->asGroup();
    if (!g1 || g1->getNumChildren() == 0)
        return false;
    osg::Group* g2 = g1->getChild(0)->asGroup();
    if (!g2)
        return false;
    name = vyplat::ansiToWide(g2->getName());
    const size_t dot = name.find_last_of(L'.');
    const size_t slash = name.find_last_of(L"/\\");
    // A dot before the last slash belongs to a folder: in "C:\a.b\m" the dot is at 4 and the slash
    // at 6, so there is no extension. "Chair.3DS" gives ".3ds" and passes.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && slash > dot))
        return false;
    std::wstring ext = name.substr(dot);
    for (wchar_t& c : ext)
        c = static_cast<wchar_t>(std::towlower(c));
    return ext == L".3ds";
}

// Handles two layouts: the transform as first child, known by its name, or one level further down,
// where any MatrixTransform is accepted whatever its name. Callers that need the named one must
// check it themselves.
static osg::MatrixTransform* entityTransformOf(osg::Node* sceneNode)
{
    osg::Group* g0 = sceneNode ? sceneNode->asGroup() : nullptr;
    if (!g0 || g0->getNumChildren() == 0)
        return nullptr;
    // A directly added entity carries its transform right below its group.
    if (g0->getChild(0)->getName() == "QnTransEntity")
        return dynamic_cast<osg::MatrixTransform*>(g0->getChild(0));
    osg::Group* g1 = g0->getChild(0)->asGroup();
    if (!g1 || g1->getNumChildren() == 0)
        return nullptr;
    return dynamic_cast<osg::MatrixTransform*>(g1->getChild(0));
}

// Only a transform named QnTransEntity is written; with another layout the call does nothing.
// m_look.pass is zeroed only when a matrix was really set, as in resetTransform().
void QnGsOsgNode::setEntityTransform(const QnGeMatrix& matrix)
{
    osg::MatrixTransform* transform = entityTransformOf(m_sceneNode.get());
    if (transform && transform->getName() == "QnTransEntity") {
        transform->setMatrix(sceneLocalMatrix(m_sceneNode.get(), matrix));
        m_look.pass = 0;
    }
}

// Unlike setEntityTransform(), this also resets an unnamed transform found at the second level.
void QnGsOsgNode::resetTransform()
{
    if (osg::MatrixTransform* transform = entityTransformOf(m_sceneNode.get())) {
        transform->setMatrix(osg::Matrixd::identity());
        m_look.pass = 0;
    }
}

// Binding comes first because graphInfo() asks the bound drawable. The result is null when that is
// not a VyDbEntity.
void* QnGsOsgNode::setDrawable(VyRxObject* object)
{
    bindDrawable(object);
    return graphInfo();
}

QnEntityGraphInfo* QnGsOsgNode::graphInfo() const
{
    // Asked of the entity at each read-back: an entity keeps its graph info
    // for its life, and a node whose entity is gone reads nothing back.
    VyDbEntity* entity = VyDbEntity::cast(m_drawable);
    return entity ? entity->GetEntityGeoInfo() : nullptr;
}

InfoVisitor& QnGsOsgNode::reader(QnEntityGraphInfo* info)
{
    // Made at the first read-back: most nodes are never read back.
    if (!m_reader)
        m_reader = std::make_unique<InfoVisitor>();
    // Set at each read, since the visitor is kept while the drawable may have been bound anew. The
    // collect flags live in the visitor too, so each caller resets it and sets every flag it
    // depends on.
    m_reader->setGraphInfo(info);
    return *m_reader;
}

namespace {

// The current document's mutex while the scene is read (frames of the
// render thread read it too); nothing to hold without a document.
class SceneReadLock {
public:
    // The mutex is remembered so that the destructor unlocks the very one locked here, even if
    // another document becomes current meanwhile.
    SceneReadLock() : m_mutex(acedGetCurrentMutex())
    {
        if (m_mutex)
            m_mutex->lock();
    }
    ~SceneReadLock()
    {
        if (m_mutex)
            m_mutex->unlock();
    }
    // A copy would unlock the same mutex a second time.
    SceneReadLock(const SceneReadLock&) = delete;
    SceneReadLock& operator=(const SceneReadLock&) = delete;

private:
    std::recursive_mutex* m_mutex;
};

// With an identity rotation and a translation of (100, 200, 0), the point (1, 2, 3) becomes (101,
// 202, 3).
QnGePoint placed(const QnGePoint& p, const QnGeMatrix& m)
{
    // Row vector times the matrix, translation in elements 12-14.
    const double* a = m;
    return QnGePoint(p.x * a[0] + p.y * a[4] + p.z * a[8] + a[12],
                     p.x * a[1] + p.y * a[5] + p.z * a[9] + a[13],
                     p.x * a[2] + p.y * a[6] + p.z * a[10] + a[14]);
}

} // namespace

// Reads only vertices from the scene, moves them to world coordinates and lets the graph info
// build the mesh points. When it returns false, the caller's points are left as they were.
bool QnGsOsgNode::collectMesh(WqArray<QnGePoint>& points)
{
    QnEntityGraphInfo* info = graphInfo();
    if (!m_sceneNode || !info)
        return false;
    SceneReadLock lock;
    points.setLogicalLength(0);
    // A fresh read each time: the arrays of an earlier read would repeat.
    info->ResetGeoNum(0);
    info->ClearVerts();
    InfoVisitor& visitor = reader(info);
    visitor.reset();
    visitor.setCollectVertices(true);
    visitor.setCollectOutline(false);
    visitor.setCollectNormals(false);
    visitor.setCollectTextureCoords(false);
    m_sceneNode->accept(visitor);
    // The vertices are relative to the scene origin: each geometry's
    // placement takes them to world coordinates first.
    int start = 0;
    // All geometries share one vertex array, cut up by their counts: with counts 4 and 3 the first
    // owns vertices 0 to 3 and the second 4 to 6. The length checks stop the loops if the arrays
    // do not match.
    for (int n = 0; n < info->vertexCounts.length() && n < info->matrices.length(); ++n) {
        const QnGeMatrix m = info->matrices[n];
        for (int i = start; i < start + info->vertexCounts[n] && i < info->vertices.length(); ++i)
            info->vertices[i] = placed(info->vertices[i], m);
        start += info->vertexCounts[n];
        // The placement is now part of the vertices. Keeping the old matrix would let a later user
        // apply it twice.
        info->matrices[n] = QnGeMatrix();
    }
    // Must follow the loop above, so that the mesh is built from placed vertices.
    info->CreateMesh();
    info->GetMesh(points);
    return true;
}

// Hands out the entity's own graph info, not a copy: a later read-back overwrites it. Unlike
// collectMesh(), it does not apply the placements to the vertices. On failure out is not touched.
bool QnGsOsgNode::readGeometryInfo(QnEntityGraphInfo*& out, const wchar_t* prefix)
{
    QnEntityGraphInfo* info = graphInfo();
    if (!m_sceneNode || !info)
        return false;
    SceneReadLock lock;
    info->ResetICountGeomery();
    InfoVisitor& visitor = reader(info);
    visitor.reset();
    visitor.setCollectNormals(true);
    visitor.setCollectVertices(true);
    visitor.setCollectTextureCoords(true);
    visitor.setCollectOutline(false);
    visitor.setImagePathPrefix(prefix ? prefix : L"");
    info->ClearNormals();
    info->ClearVerts();
    info->ClearTextCoords();
    info->ResetGeoNum(0);
    info->Release();
    m_sceneNode->accept(visitor);
    out = info;
    return true;
}

// The scene is read only when flag is set. Otherwise out still receives the graph info with
// whatever an earlier read left, so true means that the info exists, not that an outline was read.
bool QnGsOsgNode::readOutlineInfo(QnEntityGraphInfo*& out, bool flag)
{
    QnEntityGraphInfo* info = graphInfo();
    if (flag && m_sceneNode && info) {
        SceneReadLock lock;
        info->ResetICountGeomery();
        InfoVisitor& visitor = reader(info);
        visitor.reset();
        visitor.setCollectOutline(true);
        visitor.setCollectVertices(true);
        visitor.setCollectTextureCoords(false);
        visitor.setCollectNormals(false);
        info->ClearVerts();
        info->ResetGeoNum(0);
        info->ClearOutLine();
        m_sceneNode->accept(visitor);
    }
    out = info;
    return info != nullptr;
}

void QnGsOsgNode::recalcNormals()
{
    VyDbEntity* entity = VyDbEntity::cast(m_drawable);
    if (!entity)
        return;
    const auto recalc = [](VyDbEntity* e) {
        RelcCalcNormal(*e->Get3dPtrArrayOriginal(), *e->GetGeFaceIndexArrayOriginal(),
                       *e->GetGeNormal3dPtrArray(), *e->GetGeFaceIndexArray(),
                       *e->GetGeNormaIndexArray());
    };
    // An entity with points of its own is recomputed alone; its sub-entities are looked at only
    // when it has none.
    if (!entity->Get3dPtrArrayOriginal()->isEmpty()) {
        recalc(entity);
        return;
    }
    WqArray<QnDbEntity*> subs;
    entity->GetSubEnts(&subs);
    for (int i = 0; i < subs.length(); ++i)
        if (VyDbEntity* sub = VyDbEntity::cast(subs[i]))
            recalc(sub);
}

namespace {

// Each number has exactly three decimals, so the key is unambiguous without separators: (1, 2, 3)
// gives "1.0002.0003.000". Coordinates 1.0000 and 1.0004 share a key; 1.0004 and 1.0006 do not.
std::string vertexKey(const QnGePoint& p)
{
    return vyplat::c_format("%.3f%.3f%.3f", p.x, p.y, p.z);
}

// The array must own its elements: each is deleted, so none may also be held by another array that
// frees it.
template <class T, class R> void freeAll(WqArray<T*, R>& array)
{
    for (int i = 0; i < array.length(); ++i)
        delete array[i];
    array.setLogicalLength(0);
}

} // namespace

// Recomputes normals and leaves two index sets for the same faces. normalTriangles keeps the
// indices of the split vertices, while triangles is pointed back to the entity's own vertices. If
// split corner 7 lies where own vertex 2 does, the first keeps 7 and the second gets 2. The old
// contents of the three output arrays are deleted.
void RelcCalcNormal(VyDbPointPtrArray& vertices, VyDbIndexPtrArray& mergeInput,
                    VyDbPointPtrArray& normals, VyDbIndexPtrArray& triangles,
                    VyDbIndexPtrArray& normalTriangles)
{
    // The mesh functions take plain pointer arrays; the points stay owned
    // by the entity's arrays.
    WqArray<QnGePoint*> own;
    for (int i = 0; i < vertices.length(); ++i)
        own.append(vertices[i]);
    // The clock values pair up around four steps: merging, splitting with the hand-over, building
    // the key map and rewriting the indices. They are logged together at the end.
    const std::clock_t t0 = std::clock();
    WqArray<tagGeIndex3*> merged;
    MerageVertsOsg2NoNewArr(&own, &mergeInput, merged);
    const std::clock_t t1 = std::clock();

    const std::clock_t t2 = std::clock();
    WqArray<QnGePoint*> newNormals, newVertices;
    WqArray<QnGePoint2d*> noCoords;
    WqArray<tagGeIndex3*> split;
    CopyFrom3dsOsg2(own, merged, noCoords, newNormals, newVertices, split);
    // The old normals are deleted before the new pointers are appended. From here the output array
    // owns the new objects, and the same goes for the triangles below.
    freeAll(normals);
    for (int i = 0; i < newNormals.length(); ++i)
        normals.append(newNormals[i]);
    freeAll(triangles);
    for (int i = 0; i < split.length(); ++i)
        triangles.append(split[i]);
    const std::clock_t t3 = std::clock();

    // Own vertices by their coordinates to 3 decimals; the first one wins.
    const std::clock_t t4 = std::clock();
    std::unordered_map<std::string, int32_t> byKey;
    for (int i = 0; i < vertices.length(); ++i)
        if (vertices[i])
            byKey.emplace(vertexKey(*vertices[i]), i);
    const std::clock_t t5 = std::clock();

    const std::clock_t t6 = std::clock();
    freeAll(normalTriangles);
    WqLogger* logger = WqLogger::getSysLogger();
    for (int i = 0; i < triangles.length(); ++i) {
        tagGeIndex3* t = triangles[i];
        // Copied before the corners are rewritten, as the copy must keep the split indices. It has
        // to be a separate object because both arrays delete their elements.
        normalTriangles.append(new tagGeIndex3(*t));
        for (int32_t* corner : {&t->a, &t->b, &t->c}) {
            if (*corner < 0 || *corner >= newVertices.length() || !newVertices[*corner])
                continue;
            const QnGePoint& p = *newVertices[*corner];
            const auto found = byKey.find(vertexKey(p));
            if (found != byKey.end()) {
                *corner = found->second;
            } else if (logger && logger->isEnabledFor(WqLogger::kError)) {
                logger->log(WqLogger::kError, __FILE__, __LINE__, "QnGsOsgNode::RelcCalcNormal",
                            "新增点[%.3f][%.3f][%.3f]，有问题.", p.x, p.y, p.z);
            }
        }
    }
    const std::clock_t t7 = std::clock();
    if (logger && logger->isEnabledFor(WqLogger::kError)) {
        const auto seconds = [](std::clock_t a, std::clock_t b) {
            return double(b - a) / CLOCKS_PER_SEC;
        };
        logger->log(WqLogger::kError, __FILE__, __LINE__, "QnGsOsgNode::RelcCalcNormal",
                    "%.6f秒,%.6f秒,%.6f秒,%.6f", seconds(t0, t1), seconds(t2, t3), seconds(t4, t5),
                    seconds(t6, t7));
    }
    // Only the working arrays are freed. The new normals and split triangles now belong to the
    // output arrays, and own merely borrowed the entity's points.
    freeAll(merged);
    freeAll(newVertices);
}

// The leading :: selects the free function; the plain name would find this member instead.
void QnGsOsgNode::updateOsgNode() { ::updateOsgNode(this); }

void QnGsOsgNode::syncHighlight() { ::syncHighlight(this, QnDbEntity::cast(m_drawable)); }

// The node's selection decides and the entity follows. When both already agree it returns before
// modified(), so repeated calls do not report a change.
void syncHighlight(QnGsOsgNode* node, QnDbEntity* entity)
{
    if (!node || !entity)
        return;
    const bool highlighted = entity->isHighlight() != 0;
    if (node->selected() != 0 && !highlighted)
        entity->highlight(0);
    else if (node->selected() == 0 && highlighted)
        entity->unhighlight(0);
    else
        return;
    entity->modified(entity);
}

// Returns 1 when the expected levels exist and 0 when they do not, in which case geometry is left
// unchanged. A result of 1 can still come with a null geometry, so callers must test both.
int findEntityGeometry(osg::Geometry*& geometry, osg::Node* sceneNode, int index)
{
    osg::Group* g0 = sceneNode ? sceneNode->asGroup() : nullptr;
    if (!g0 || g0->getNumChildren() == 0)
        return 0;
    osg::Group* g1 = g0->getChild(0)->asGroup();
    if (!g1)
        return 0;
    // Anything but exactly one child at this level, none included, counts as found but without a
    // single geometry.
    if (g1->getNumChildren() != 1) {
        geometry = nullptr;
        return 1;
    }
    osg::Geode* geode = g1->getChild(0)->asGeode();
    if (!geode || geode->getNumDrawables() == 0)
        return 0;
    // An index out of range, or a drawable that is not a Geometry, gives null.
    geometry = index >= 0 && static_cast<unsigned>(index) < geode->getNumDrawables()
                   ? geode->getDrawable(static_cast<unsigned>(index))->asGeometry()
                   : nullptr;
    return 1;
}

// ---- OsgNodeUserData ---------------------------------------------------------

OsgNodeUserData::OsgNodeUserData(QnGsOsgNode* node) : m_node(node) {}

// The base is default-constructed on purpose: a copy starts with its own reference count, which
// must not be taken from the other object.
OsgNodeUserData::OsgNodeUserData(const OsgNodeUserData& other)
    : osg::Referenced(),
      m_node(other.m_node)
{
}

// Only the node pointer is assigned; the reference count stays with this object, whose holders
// have not changed.
OsgNodeUserData& OsgNodeUserData::operator=(const OsgNodeUserData& other)
{
    m_node = other.m_node;
    return *this;
}

OsgNodeUserData::~OsgNodeUserData() = default;

// Joins the three objects in a fixed order: user data, drawable, scene node, and last the refresh,
// which needs the links in place. A null drawable keeps the earlier binding. The scene node holds
// a counted reference to this object, so it must live on the heap.
void OsgNodeUserData::setRelObj(osg::Node* sceneNode, QnGiDrawable* drawable)
{
    if (!m_node)
        return;
    // Bound again (a later pass of a hand-over), the node keeps it as it is.
    if (sceneNode && sceneNode->getUserData() != this)
        sceneNode->setUserData(this);
    if (drawable) {
        drawable->setGsNode(m_node);
        m_node->bindDrawable(drawable);
    }
    m_node->setSceneNode(sceneNode);
    m_node->updateOsgNode();
}

void OsgNodeUserData::updateOsgNode()
{
    if (m_node)
        m_node->updateOsgNode();
}

// Brings the entity's highlight in line with the node's selection; it does nothing once the node
// is gone.
void OsgNodeUserData::updateDbEntity()
{
    if (m_node)
        m_node->syncHighlight();
}

// Passes the state to the node only. The entity's highlight is compared with it when
// updateDbEntity() is called.
void OsgNodeUserData::SetObjState(int selected)
{
    if (m_node)
        m_node->setSelected(selected);
}
