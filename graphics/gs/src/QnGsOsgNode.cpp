#include "QnGsOsgNode.h"

#include <cmath>
#include <cwctype>

#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osgDB/Registry>
#include <osgDB/WriteFile>

#include "EntityAppearance.h"
#include "NodeAppearance.h"
#include "QnDbEntity.h"
#include "QnDbExtents.h"
#include "QnGsOsgUtils.h"
#include "VyDbEntity.h"
#include "vyplat/Text.h"

namespace {

class GeometryCounter : public osg::NodeVisitor {
public:
    GeometryCounter() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Drawable& drawable) override
    {
        if (drawable.asGeometry())
            ++count;
    }
    int count = 0;
};

} // namespace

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
        if (auto* data = dynamic_cast<OsgNodeUserData*>(m_sceneNode->getUserData()))
            if (data->GetQnGsOsgNode() == this)
                data->detach();
    }
}

int QnGsOsgNode::setGeometryChanged(int changed)
{
    m_geometryChanged = changed;
    return 0;
}

bool QnGsOsgNode::bounds(QnDbExtents& box)
{
    if (!m_sceneNode)
        return false;
    GeometryCounter counter;
    m_sceneNode->accept(counter);
    if (counter.count == 0)
        return false;
    osg::ComputeBoundsVisitor visitor;
    m_sceneNode->accept(visitor);
    const osg::BoundingBox& local = visitor.getBoundingBox();
    if (!local.valid())
        return false;
    // The group's vertices are relative to the scene origin of the
    // transforms above it: bring the box back to world coordinates in
    // double precision.
    osg::Matrixd toWorld;
    const osg::MatrixList worlds = m_sceneNode->getWorldMatrices();
    if (!worlds.empty())
        toWorld = worlds.front();
    osg::Vec3d lo(1e300, 1e300, 1e300), hi(-1e300, -1e300, -1e300);
    for (unsigned i = 0; i < 8; ++i) {
        const osg::Vec3d c = osg::Vec3d(local.corner(i)) * toWorld;
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    bool tooLarge = false;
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
    const unsigned mask = first ? first->getNodeMask() : 0;
    if (first)
        first->setNodeMask(0);
    const std::string file = vyplat::wideToUtf8(path);
    const bool written =
        osgDB::writeNodeFile(*m_sceneNode, file, osgDB::Registry::instance()->getOptions());
    if (first)
        first->setNodeMask(mask);
    return written;
}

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
    if (dot == std::wstring::npos || (slash != std::wstring::npos && slash > dot))
        return false;
    std::wstring ext = name.substr(dot);
    for (wchar_t& c : ext)
        c = static_cast<wchar_t>(std::towlower(c));
    return ext == L".3ds";
}

static osg::MatrixTransform* entityTransformOf(osg::Node* sceneNode)
{
    osg::Group* g0 = sceneNode ? sceneNode->asGroup() : nullptr;
    if (!g0 || g0->getNumChildren() == 0)
        return nullptr;
    osg::Group* g1 = g0->getChild(0)->asGroup();
    if (!g1 || g1->getNumChildren() == 0)
        return nullptr;
    return dynamic_cast<osg::MatrixTransform*>(g1->getChild(0));
}

void QnGsOsgNode::setEntityTransform(const QnGeMatrix& matrix)
{
    osg::MatrixTransform* transform = entityTransformOf(m_sceneNode.get());
    if (transform && transform->getName() == "QnTransEntity")
        transform->setMatrix(sceneLocalMatrix(m_sceneNode.get(), matrix));
}

void QnGsOsgNode::resetTransform()
{
    if (osg::MatrixTransform* transform = entityTransformOf(m_sceneNode.get()))
        transform->setMatrix(osg::Matrixd::identity());
}

void* QnGsOsgNode::setDrawable(VyRxObject* object)
{
    m_drawable = object;
    if (VyDbEntity* entity = VyDbEntity::cast(object))
        return entity->GetEntityGeoInfo();
    return nullptr;
}

void QnGsOsgNode::updateOsgNode() { ::updateOsgNode(this); }

void QnGsOsgNode::syncHighlight() { ::syncHighlight(this, QnDbEntity::cast(m_drawable)); }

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

int findEntityGeometry(osg::Geometry*& geometry, osg::Node* sceneNode, int index)
{
    osg::Group* g0 = sceneNode ? sceneNode->asGroup() : nullptr;
    if (!g0 || g0->getNumChildren() == 0)
        return 0;
    osg::Group* g1 = g0->getChild(0)->asGroup();
    if (!g1)
        return 0;
    if (g1->getNumChildren() != 1) {
        geometry = nullptr;
        return 1;
    }
    osg::Geode* geode = g1->getChild(0)->asGeode();
    if (!geode || geode->getNumDrawables() == 0)
        return 0;
    geometry = index >= 0 && static_cast<unsigned>(index) < geode->getNumDrawables()
                   ? geode->getDrawable(static_cast<unsigned>(index))->asGeometry()
                   : nullptr;
    return 1;
}

// ---- OsgNodeUserData ---------------------------------------------------------

OsgNodeUserData::OsgNodeUserData(QnGsOsgNode* node) : m_node(node) {}

OsgNodeUserData::OsgNodeUserData(const OsgNodeUserData& other)
    : osg::Referenced(),
      m_node(other.m_node)
{
}

OsgNodeUserData& OsgNodeUserData::operator=(const OsgNodeUserData& other)
{
    m_node = other.m_node;
    return *this;
}

OsgNodeUserData::~OsgNodeUserData() = default;

void OsgNodeUserData::setRelObj(osg::Node* sceneNode, QnGiDrawable* drawable)
{
    if (!m_node)
        return;
    if (sceneNode)
        sceneNode->setUserData(this);
    if (drawable) {
        drawable->setGsNode(m_node);
        m_node->setDrawable(drawable);
    }
    m_node->setSceneNode(sceneNode);
    m_node->updateOsgNode();
}

void OsgNodeUserData::updateOsgNode()
{
    if (m_node)
        m_node->updateOsgNode();
}

void OsgNodeUserData::updateDbEntity()
{
    if (m_node)
        m_node->syncHighlight();
}

void OsgNodeUserData::SetObjState(int selected)
{
    if (m_node)
        m_node->setSelected(selected);
}
