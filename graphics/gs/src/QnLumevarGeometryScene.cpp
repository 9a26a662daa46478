// Nodes an entity shares with the rest of the scene: the block reference's
// placed copy of its block's scene node, and the shadowed demonstration
// scene of the shadow entity.
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>
#include <osgShadow/ShadowMap>
#include <osgShadow/ShadowedScene>

#include "QnDbEntity.h"
#include "QnGeMatrix.h"
#include "QnGsOsgNode.h"
#include "QnLumevarDraw.h"
#include "QnLumevarGeometry.h"
#include "VyDbBlockTable.h"
#include "VyDbOpen.h"

namespace {

// Traversal masks of the shadowed scene: what receives and what casts.
constexpr unsigned kReceivesShadow = 1;
constexpr unsigned kCastsShadow = 2;

osg::ShapeDrawable* boxShape(const osg::Vec3& centre, const osg::Vec3& lengths,
                             const osg::Vec4& colour)
{
    osg::ref_ptr<osg::TessellationHints> hints = new osg::TessellationHints;
    hints->setDetailRatio(2.0f);
    auto* drawable =
        new osg::ShapeDrawable(new osg::Box(centre, lengths.x(), lengths.y(), lengths.z()), hints);
    drawable->setColor(colour);
    return drawable;
}

// A base plate and 17 blocks standing on it, in world coordinates.
osg::ref_ptr<osg::Group> shadowTestScene()
{
    osg::ref_ptr<osg::Group> scene = new osg::Group;
    osg::ref_ptr<osg::Geode> base = new osg::Geode;
    osg::ShapeDrawable* plate = boxShape(osg::Vec3(150, 150, -0.05f), osg::Vec3(300, 300, 0.1f),
                                         osg::Vec4(0.5f, 0.5f, 0.7f, 1.0f));
    plate->setName("base box");
    base->addDrawable(plate);
    scene->addChild(base);

    struct Block {
        float x, y, z, lx, ly, lz;
    };
    const Block blocks[] = {
        {25, 275, 25, 25, 25, 50},   {75, 225, 25, 25, 25, 50},   {125, 175, 25, 25, 25, 50},
        {175, 125, 25, 25, 25, 50},  {225, 75, 25, 25, 25, 50},   {110, 275, 50, 25, 25, 100},
        {165, 225, 50, 25, 25, 100}, {215, 175, 50, 25, 25, 100}, {265, 125, 50, 25, 25, 100},
        {30, 190, 15, 25, 25, 30},   {80, 140, 15, 25, 25, 30},   {130, 90, 15, 25, 25, 30},
        {30, 90, 15, 25, 25, 30},    {35, 25, 6, 50, 25, 12},     {110, 25, 6, 50, 25, 12},
        {185, 25, 6, 50, 25, 12},    {260, 25, 6, 50, 25, 12},
    };
    osg::ref_ptr<osg::Geode> standing = new osg::Geode;
    for (const Block& b : blocks)
        standing->addDrawable(boxShape(osg::Vec3(b.x, b.y, b.z), osg::Vec3(b.lx, b.ly, b.lz),
                                       osg::Vec4(0.55f, 0.64f, 0.72f, 1.0f)));
    osg::ref_ptr<osg::MatrixTransform> held = new osg::MatrixTransform;
    held->addChild(standing);
    scene->addChild(held);
    osg::ref_ptr<osg::MatrixTransform> spare = new osg::MatrixTransform;
    spare->addChild(new osg::Geode);
    scene->addChild(spare);
    return scene;
}

} // namespace

int QnLumevarGeometry::shadowScene()
{
    if (!m_geode)
        return 0;
    osg::ref_ptr<osg::Group> group = new osg::Group;
    osg::ref_ptr<osgShadow::ShadowedScene> shadowed = new osgShadow::ShadowedScene;
    shadowed->getShadowSettings()->setReceivesShadowTraversalMask(kReceivesShadow);
    shadowed->getShadowSettings()->setCastsShadowTraversalMask(kCastsShadow);
    shadowed->setShadowTechnique(new osgShadow::ShadowMap);
    // The demonstration scene stands at world coordinates: below the scene
    // origin it moves back by the origin.
    const osg::Vec3d origin = m_draw ? m_draw->origin() : osg::Vec3d();
    osg::ref_ptr<osg::MatrixTransform> atWorld =
        new osg::MatrixTransform(osg::Matrixd::translate(-origin));
    atWorld->addChild(shadowTestScene());
    shadowed->addChild(atWorld);
    group->addChild(shadowed);
    return addNode(group.get());
}

int QnLumevarGeometry::blockReference(const QnGeMatrix& transform, const QnGePoint& /*position*/,
                                      const DbObjectId& blockRecord)
{
    if (!m_geode || !m_group)
        return 0;
    QnDbObject* record = nullptr;
    if (vydbOpenQnDbObject(record, blockRecord, WqDb::kForRead) != Ncad::eOk || !record)
        return 0;
    VyDbBlockTableRecord* block = VyDbBlockTableRecord::cast(record);
    auto* node = block ? dynamic_cast<QnGsOsgNode*>(block->gsNode()) : nullptr;
    const osg::ref_ptr<osg::Node> shared = node ? node->osgNode() : nullptr;
    // A reference inside the block it names would hold its own scene node:
    // refused, as is one whose group already hangs below that node (layer
    // groups are shared between blocks).
    const bool inside = m_entity && m_entity->ownerId() == blockRecord;
    record->close();
    if (!shared || inside)
        return 0;
    for (const osg::NodePath& path : m_group->getParentalNodePaths())
        for (osg::Node* above : path)
            if (above == shared.get())
                return 0;
    // Every reference to the block shares its one node, each under its own
    // transform (the block's vertices are relative to the scene origin).
    osg::ref_ptr<osg::MatrixTransform> placed =
        new osg::MatrixTransform(localMatrix(osg::Matrixd(static_cast<const double*>(transform))));
    placed->addChild(shared.get());
    return addNode(placed.get());
}
